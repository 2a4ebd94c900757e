// The monthly Search Console archive of a site, loaded into one crawl: one
// page_month row per page with its clicks and impressions month by month,
// and the months loaded in gsc_months.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/files.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/site.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "search_console.h"
#include "sources/client/source_store.h"

namespace zelto::gsc {

namespace fs = std::filesystem;

namespace {

bool truthy(const Json& o, const char* k) {
  auto v = o.find(k);
  return v != o.end() && sources::is_set(*v);
}

// Clicks or impressions as a whole number: empty values count 0, fractions
// are cut toward zero, a text of digits counts as its number.
long long whole(const Json& v, const std::string& file) {
  // Null and false give 0, true gives 1, 12.9 gives 12, -3.7 gives -3 and " 42 " gives 42. Text
  // such as "1.5" or "+5" matches neither digit form and ends in the error below.
  if (v.is_null() || (v.is_boolean() && !v.get<bool>())) return 0;
  if (v.is_boolean()) return 1;
  if (v.is_number()) return static_cast<long long>(std::trunc(v.get<double>()));
  if (v.is_string()) {
    std::string s = strip(v.get<std::string>());
    if (s.empty()) return 0;
    if (s.find_first_not_of("0123456789") == std::string::npos ||
        (s[0] == '-' && s.size() > 1 &&
         s.find_first_not_of("0123456789", 1) == std::string::npos)) {
      return std::stoll(s);
    }
  }
  throw Error("The Search Console archive month " + file +
              " holds a count that is not a whole number; remove the file and archive that "
              "month again.");
}

}  // namespace

// Tries the names from folder_names first, then the www form, then the host as given; the first
// that is a directory wins. An empty path means the site has no archive, which archive_months
// treats as no months.
fs::path archive_folder(const std::string& host) {
  fs::path root = fs::path(paths::data_dir()) / "gsc";
  std::vector<std::string> names = folder_names(host);
  std::string h = lower(host);
  if (h.starts_with("www.")) h = h.substr(4);
  names.insert(names.end(), {"www." + h, host});
  for (const std::string& name : names) {
    // Each name must be one direct child of the gsc folder; an empty name or a dot would match
    // that folder itself, and ".." or a slash would lead elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      continue;
    std::error_code ec;
    if (fs::is_directory(root / name, ec)) return root / name;
  }
  return {};
}

// Every month file is read and checked before the first insert, and nothing is committed here;
// that is left to the caller. With no archive folder the old rows still go and gsc_months becomes
// an empty list.
void archive_months(sql::Db& db, const std::string& host) {
  db.execute("DELETE FROM source_rows WHERE source='gsc' AND kind='page_month'");
  static const Regex month_file(R"(\d{4}-\d{2}\.json)");
  std::vector<std::string> names;
  fs::path folder = archive_folder(host);
  std::error_code ec;
  if (!folder.empty()) {
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      std::string n = e.path().filename().string();
      if (month_file.fullmatch(n)) names.push_back(n);
    }
  }
  // Directory order is unspecified; zero-padded names sort by date, so 2023-12.json comes before
  // 2024-01.json and gsc_months follows that order.
  std::sort(names.begin(), names.end());
  Json months = Json::array();
  Json pages = Json::object();  // page -> {month: [clicks, impressions]}, first seen first
  for (const auto& name : names) {
    std::string text;
    // A file that cannot be read, is not UTF-8 or does not parse is passed over silently, while
    // valid JSON of the wrong shape stops the load with an error.
    if (!try_read_file(folder / name, text) || !is_valid_utf8(text)) continue;
    Json d = try_parse_json(text);
    if (d.is_discarded()) continue;
    if (!d.is_object()) {
      throw Error("The Search Console archive month " + name +
                  " is not a month record; remove the file and archive that month again.");
    }
    if (truthy(d, "empty") || !truthy(d, "complete")) continue;
    if (!d.contains("month") || !d["month"].is_string()) {
      throw Error("The Search Console archive month " + name +
                  " names no month; remove the file and archive that month again.");
    }
    std::string label = d["month"];
    // Listed before its pages are looked at, so a complete month without pages still counts as
    // loaded.
    months.push_back(label);
    const Json& list = d.value("pages", Json());
    if (list.is_null()) continue;
    for (const auto& entry : list) {
      if (!entry.is_array()) {
        throw Error("The Search Console archive month " + name +
                    " holds a page that is not a list; remove the file and archive that month "
                    "again.");
      }
      if (entry.size() < 3) continue;
      std::string page = entry[0].is_string() ? entry[0].get<std::string>() : dumps(entry[0]);
      // A page listed twice in one month keeps its last counts; they are not summed. After two
      // months a page may hold {"2024-04":[3,40],"2024-05":[5,61]}; a month that did not list it
      // has no entry.
      pages[page][label] = Json::array({whole(entry[1], name), whole(entry[2], name)});
    }
  }
  for (const auto& [page, data] : pages.items()) {
    db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES('gsc', 'page_month', ?, ?)",
               {page, dumps(data)});
  }
  sources::setting(db, "gsc_months", dumps(months));
}

}  // namespace zelto::gsc
