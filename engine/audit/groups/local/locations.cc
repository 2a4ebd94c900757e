// Which pages of the crawl present one place of the business: the folders
// the user names in decisions.json, else pages with a tel: link and a map
// that are not the site's footer; every page with LocalBusiness typing too.
#include <algorithm>
#include <cmath>

#include "core/files.h"
#include "core/text.h"
#include "core/url_split.h"
#include "local.h"

namespace zelto::checks::local {

namespace {

const std::string FOLDERS = "the folders of decisions.json (location_pages)";
const std::string TEL_AND_MAP =
    "LocalBusiness markup, or a tel: link with a map that is not the site's footer";

std::vector<std::string> usable_prefixes(const Json& folders) {
  std::vector<std::string> out;
  for (const auto& e : folders) {
    if (!e.is_string()) continue;
    const std::string& s = e.get_ref<const std::string&>();
    if (strip(s).empty()) continue;
    out.push_back(s.starts_with("/") ? s : "/" + s);
  }
  return out;
}

std::string path_of_url(const std::string& u) {
  try {
    return url_split(u).path;
  } catch (const Error&) {
    return "";
  }
}

}  // namespace

Json decisions(Crawl& c) {
  std::string text;
  // A byte-order mark is no JSON text, as the user wrote the file.
  if (!try_read_file(c.run() / "decisions.json", text) || !is_valid_utf8(text) ||
      text.starts_with("\xEF\xBB\xBF")) {
    return Json::object();
  }
  try {
    return loads(text);
  } catch (const std::exception&) {
    return Json::object();
  }
}

Locations location_pages(Crawl& c, const FactsMap& F, const Pages& pages) {
  Json D = decisions(c);
  std::optional<Json> folders;
  if (const Json& lp = member(D, "location_pages"); lp.is_array()) folders = lp;
  // The pages in ascending order, each once (a short sorted list rather
  // than a tree of every location page).
  Pages out;
  auto sorted = [&out] {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    out.shrink_to_fit();
    return std::move(out);
  };
  for (const auto& u : pages) {
    const PageView p = F.at(u);
    if (!p.lb.empty() || p.micro) out.push_back(u);
  }
  if (folders && !folders->empty()) {
    std::vector<std::string> prefixes = usable_prefixes(*folders);
    for (const auto& [u, r] : c.resp()) {
      if (prefixes.empty() || !c.internal(u)) continue;
      std::string path = path_of_url(u);
      bool under = std::any_of(prefixes.begin(), prefixes.end(),
                               [&](const std::string& pre) { return path.starts_with(pre); });
      if (under && (c.html().count(u) || r.status.value_or(0) >= 300)) out.push_back(u);
    }
    return {sorted(), FOLDERS, folders};
  }
  std::map<std::vector<std::string>, int> count;
  for (const auto& u : pages) {
    const PageView p = F.at(u);
    if (!p.tels.empty() && p.map) ++count[p.tels];
  }
  double floor = FOOTER_SHARE * static_cast<double>(std::max<std::size_t>(pages.size(), 1));
  for (const auto& u : pages) {
    const PageView p = F.at(u);
    if (p.tels.empty() || !p.map) continue;
    int n = count[p.tels];
    bool footer = n >= FOOTER_PAGES && static_cast<double>(n) >= floor;
    if (!footer) out.push_back(u);
  }
  return {sorted(), TEL_AND_MAP, std::nullopt};
}

}  // namespace zelto::checks::local
