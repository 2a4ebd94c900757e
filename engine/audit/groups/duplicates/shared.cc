// Repeated H2 headings (DU-001) and titles, descriptions and H1s shared by
// several pages (DU-004 to DU-007).
#include <algorithm>
#include <unordered_map>

#include "core/text.h"
#include "duplicates.h"

namespace zelto::checks::duplicates {

namespace {

constexpr std::size_t kHeadingLength = 60;
constexpr std::size_t kValueLength = 80;

std::string cut(const std::string& s, std::size_t n) {
  std::u32string w = to_u32(s);
  if (w.size() <= n) return s;
  return from_u32(std::u32string_view(w).substr(0, n));
}

}  // namespace

Final du001(const FactsTable& F, const std::vector<std::string>& idx) {
  // Heading -> the number of pages it is on. A page's headings are counted
  // together, so the last page counted tells a repeat on the same page.
  struct OnPages {
    std::size_t pages = 0;
    const std::string* last = nullptr;
  };
  std::unordered_map<std::string, OnPages> index;
  std::vector<std::pair<std::string, std::vector<std::string>>> pages;
  for (const auto& u : idx) {
    const Facts& f = F.at(u);
    if (!f.has_doc) continue;
    std::vector<std::string> keys;
    for (const auto& t : f.h2) keys.push_back(lower(t));
    for (const auto& k : keys) {
      OnPages& on = index[k];
      if (on.last != &u) ++on.pages;
      on.last = &u;
    }
    pages.emplace_back(u, std::move(keys));
  }
  Final out{{},
            static_cast<std::int64_t>(pages.size()),
            static_cast<std::int64_t>(idx.size() - pages.size()),
            "raw HTML"};
  for (const auto& [u, keys] : pages) {
    std::map<std::string, int> count;
    for (const auto& k : keys) ++count[k];
    std::string evidence;
    for (const auto& k : keys) {
      if (count[k] > 1) {
        evidence = "H2 \"" + cut(k, kHeadingLength) + "\" twice on the page";
        break;
      }
    }
    if (evidence.empty()) {
      for (const auto& k : keys) {
        std::size_t n = index[k].pages;
        if (n > 1) {
          evidence = "H2 \"" + cut(k, kHeadingLength) + "\" also on " + std::to_string(n - 1) +
                     " other HTML page" + (n == 2 ? "" : "s");
          break;
        }
      }
    }
    if (!evidence.empty()) out.findings.push_back({u, evidence, std::nullopt});
  }
  return out;  // pages are met in address order, one finding each
}

Final shared(const FactsTable& F, const std::vector<std::string>& idx,
             const std::set<std::string>& later_page, std::string (*key)(const Facts&),
             const std::string& label) {
  std::unordered_map<std::string, std::size_t> at;
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const auto& u : idx) {
    if (later_page.count(u)) continue;
    std::string v = key(F.at(u));
    if (v.empty()) continue;
    auto [it, fresh] = at.emplace(v, groups.size());
    if (fresh) groups.push_back({v, {}});
    groups[it->second].second.push_back(u);
  }
  Final out{{},
            static_cast<std::int64_t>(idx.size() - later_page.size()),
            0,
            "raw HTML (page 2 onwards of a paginated series left out)"};
  for (const auto& [v, us] : groups) {
    if (us.size() < 2) continue;
    std::string e =
        label + " shared by " + std::to_string(us.size()) + " HTML pages: " + cut(v, kValueLength);
    for (const auto& u : us) out.findings.push_back({u, e, std::nullopt});
  }
  return out;
}

}  // namespace zelto::checks::duplicates
