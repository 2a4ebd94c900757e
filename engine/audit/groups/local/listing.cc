// The business profile the Listings Check keeps for the site, held against
// the page's LocalBusiness markup.
#include "core/files.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "local.h"

namespace zelto::checks::local {

namespace {

const Regex NOT_FOLDER_CHAR(R"([^a-z0-9._-])");

std::string text_field(const Json& o, std::string_view key) {
  const Json& v = member(o, key);
  if (v.is_null()) return "";
  return v.is_string() ? v.get<std::string>() : text_of(v);
}

bool subset(const std::set<std::string>& a, const std::set<std::string>& b) {
  for (const auto& w : a) {
    if (!b.count(w)) return false;
  }
  return true;
}

}  // namespace

// The data folder every module uses (ZELTO_DATA, else the program's folder
// in the platform data folder), so the window's Listings Check and the
// audit agree on where the file is.
std::filesystem::path data_dir() {
  return paths::data_dir();
}

std::string site_folder(std::string_view start) {
  return NOT_FOLDER_CHAR.sub("", bare_host(start));
}

std::optional<Json> listings(Crawl& c) {
  // Where the Listings Check keeps the site's records: under its key, or
  // the host alone where an earlier version kept them.
  const std::filesystem::path folder =
      site_folder_in(data_dir() / "local", c.start(), site_folder(c.start()));
  if (folder.empty()) return std::nullopt;
  std::string text;
  if (!try_read_file(folder / "listings.json", text) || !is_valid_utf8(text)) {
    return std::nullopt;
  }
  try {
    Json j = loads(text);
    // A file that breaks the writer's shape counts as no file.
    if (!j.is_object()) return std::nullopt;
    const Json& locs = member(j, "locations");
    if (!locs.is_null() && !locs.is_array()) return std::nullopt;
    return j;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::pair<std::string, std::string>> nap_differences(const NodeFacts& f, const Json& p,
                                                                 const std::string& site) {
  std::vector<std::pair<std::string, std::string>> out;
  std::string phone = text_field(p, "phone"), address = text_field(p, "address"),
              title = text_field(p, "title"), url = text_field(p, "url");
  if (!f.phone.empty() && !phone.empty() && !same_phone(f.phone, phone)) {
    out.emplace_back("phone", "phone: markup " + f.phone + ", profile " + phone);
  }
  if (!f.street.empty() && !address.empty() &&
      !subset(street_words(f.street), street_words(address))) {
    out.emplace_back("address", "address: markup " + f.street + ", profile " + address);
  }
  if (!f.name.empty() && !title.empty()) {
    std::string a = flat(f.name), b = flat(title);
    if (a != b && a.find(b) == std::string::npos && b.find(a) == std::string::npos) {
      out.emplace_back("name", "name: markup " + f.name + ", profile " + title);
    }
  }
  if (!url.empty()) {
    std::string h = bare_host(url);
    if (!h.empty() && h != site) {
      out.emplace_back("website", "website: the profile links to " + url);
    }
  }
  return out;
}

}  // namespace zelto::checks::local
