/*
 * Finds the folder a site's imports are kept in and reads back what lies there. A site's spelling
 * is first looked up among the existing folders, and otherwise turned into a folder name by
 * site_key. The listing reads each import's description, passes over those it cannot use and sorts
 * the rest by when they were kept. Two further helpers read a crawl's start address from its
 * database and take the host out of an address.
 */
#include "store.h"

#include <algorithm>

#include "core/files.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "core/url_split.h"
#include "dataimport.h"
#include "folders/paths/paths.h"

namespace zelto::dataimport {

namespace {

constexpr std::string_view kImports = "imports";
constexpr std::string_view kMeta = "meta.json";

bool key_character(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// A missing or non-numeric time counts as 0, so such an import sorts before those with a positive
// time.
double added_of(const Json& meta) {
  auto at = meta.find("added");
  return at != meta.end() && at->is_number() ? at->get<double>() : 0;
}

}  // namespace

std::int64_t seq_of(const Json& meta) {
  auto at = meta.find("seq");
  return at != meta.end() && at->is_number_integer() ? at->get<std::int64_t>() : 0;
}

std::string site_key(const std::string& host) {
  std::string h = lower(host);
  if (h.starts_with("www.")) h.erase(0, 4);
  std::u32string out;
  for (char32_t c : to_u32(h)) out.push_back(key_character(c) ? c : U'_');
  return from_u32(out);
}

fs::path kept_dir(const std::string& site) {
  fs::path imports = fs::path(paths::data_dir()) / kImports;
  // A site's imports under its key; an earlier version kept them under the
  // host alone, port set aside.
  fs::path dir = site_folder_in(imports, site, site_key(site_host(site)));
  if (!dir.empty()) return dir;
  std::string key = site_key(site);
  if (key == "." || key == "..") {
    throw Error("The site \"" + site +
                "\" has no name Zelto can keep imports under; open a crawl of a web site and "
                "import the report there.");
  }
  return key.empty() ? imports : imports / key;
}

Json kept(const std::string& host) {
  return kept_in(kept_dir(host));
}

Json kept_in(const fs::path& dir) {
  Json out = Json::array();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting by name first lets the stable sort below settle full
  // ties the same way each time.
  std::sort(names.begin(), names.end());
  std::vector<Json> metas;
  for (const std::string& name : names) {
    if (name.starts_with('.')) continue;  // an import still being written
    std::string text;
    if (!fs::is_regular_file(dir / name / kMeta, ec)) continue;
    try {
      if (!try_read_file(dir / name / kMeta, text)) continue;
    } catch (const FileError&) {
      continue;  // no permission: not listed
    }
    try {
      Json meta = loads(text);
      if (meta.is_object()) metas.push_back(std::move(meta));
    } catch (const ParseError&) {
      // a description cut short or edited by hand: not a kept import
    }
  }
  // By when each was kept: its second, then its place among the site's
  // imports (an earlier version's, without one, first in its second).
  std::stable_sort(metas.begin(), metas.end(), [](const Json& a, const Json& b) {
    return std::pair(added_of(a), seq_of(a)) < std::pair(added_of(b), seq_of(b));
  });
  for (Json& meta : metas) out.push_back(std::move(meta));
  return out;
}

// A folder that cannot be opened gives no entries, and so nullopt.
std::optional<fs::path> kept_copy(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().starts_with("file")) return entry.path();
  }
  return std::nullopt;
}

// Opened read-only and without creating, so asking never changes a crawl or leaves a new database
// behind. Without a "start" setting the result is empty.
std::string run_start(const std::string& run) {
  sql::Db db(fs::path(run) / "crawl.sqlite", {.read_only = true, .create = false});
  std::string start;
  for (const sql::Row& row : db.query("SELECT key, value FROM settings")) {
    if (row[0].as_text() == "start") start = row[1].as_text();
  }
  return start;
}

std::string site_host(const std::string& address) {
  const bool scheme = address.find("//") != std::string::npos;
  return lower(netloc_host(url_split(scheme ? address : "https://" + address).netloc));
}

}  // namespace zelto::dataimport
