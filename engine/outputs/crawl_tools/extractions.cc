// Saved extractions: a site's list of named extractions, kept in the data
// folder as extractions/<site key>.json (written to a temporary file and
// renamed into place), run over a crawl's stored HTML with the values kept
// in the crawl database's table `extractions` (one row per name and URL;
// up to five values joined by " · "). The crawl job runs a site's list
// again at the end of each crawl.
#include <set>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "core/sqlite.h"
#include "crawl_tools.h"
#include "folders/runs/runs.h"
#include "search_pages.h"

namespace zelto::crawltools {

namespace {

constexpr std::size_t kMaxExtractors = 50;
constexpr std::size_t kMaxName = 100;
constexpr const char* kFolder = "extractions";
// No key guards a name and URL pair: checked_list refuses repeated names, and store_values empties
// the table before each refill.
constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS extractions(name TEXT, url TEXT, value TEXT, count INT)";

std::string folded(const std::string& s) {
  std::string out = s;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The file is named by the run's host, not by the run, so crawls of the same site share one list.
fs::path list_file(const fs::path& data, const fs::path& run_dir) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run_dir.filename().string() +
                "\" on this computer; open a stored crawl.");
  }
  std::string site = runs::host_of_run(run_dir);
  if (site.empty()) throw Error("The crawl names no site, so its extractions cannot be kept.");
  return safe_child(data / kFolder, site + ".json", "site key");
}

// A missing file, or content that is not a JSON array, reads as an empty list, so a site with
// nothing saved needs no special case.
Json read_list(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return Json::array();
  Json list = try_parse_json(text);
  return list.is_array() ? list : Json::array();
}

// The list as the page sent it, each entry checked and compiled once.
Json checked_list(const std::string& input) {
  Json list = try_parse_json(input);
  // Takes a bare array as well as an object holding it under "extractors", the shape answer()
  // returns.
  if (list.is_object() && list.contains("extractors")) list = list["extractors"];
  if (!list.is_array()) {
    throw Error(
        "The saved extractions are not a JSON list; send [{\"name\", \"kind\", \"expr\"}].");
  }
  if (list.size() > kMaxExtractors) {
    throw Error("A site keeps at most " + std::to_string(kMaxExtractors) +
                " saved extractions; remove some first.");
  }
  Json out = Json::array();
  std::set<std::string> names;
  for (const Json& e : list) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string()) {
      throw Error("Each saved extraction needs a name.");
    }
    std::string name = e["name"].get<std::string>();
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front())))
      name.erase(0, 1);
    if (name.empty() || name.size() > kMaxName) {
      throw Error("A column name needs 1 to " + std::to_string(kMaxName) + " characters.");
    }
    // The lower-cased name serves only this test: after "Price", " price" is refused, while the
    // stored name keeps its own case.
    if (!names.insert(folded(name)).second) {
      throw Error("Two saved extractions are named \"" + name + "\"; give each its own name.");
    }
    Json spec{{"mode", "extract"},
              {"kind", e.value("kind", "xpath")},
              {"expr", e.value("expr", "")},
              {"out", e.value("out", "text")},
              {"attr", e.value("attr", "")}};
    Spec s = spec_of(spec);
    Matcher compiled(s);  // refuses an expression that does not compile
    // Stored from the parsed spec rather than from the input, so defaults are filled in and other
    // keys are dropped; store_values reads all five keys without defaults.
    out.push_back(
        Json{{"name", name}, {"kind", s.kind}, {"expr", s.expr}, {"out", s.out}, {"attr", s.attr}});
  }
  return out;
}

// Runs each extraction over the run's pages and gathers all rows in memory before the database is
// opened for writing, so a search that throws leaves the earlier values in place. An empty list
// still clears them.
void store_values(const fs::path& run_dir, const Json& list) {
  std::vector<sql::Params> rows;
  for (const Json& e : list) {
    Spec s = spec_of(Json{{"mode", "extract"},
                          {"kind", e["kind"]},
                          {"expr", e["expr"]},
                          {"out", e["out"]},
                          {"attr", e["attr"]}});
    for (auto& [url, hit] : search_pages(run_dir, s, 0)) {
      if (hit.failed || hit.values.empty()) continue;
      std::string value;
      // Values "A" and "B" become "A · B"; no separator is added while the text so far is empty.
      for (const std::string& v : hit.values) value += (value.empty() ? "" : " · ") + v;
      rows.push_back({e["name"].get<std::string>(), url, value, static_cast<long long>(hit.count)});
    }
  }
  sql::Db db(run_dir / "crawl.sqlite", {.create = false});
  db.script(kTable);
  db.execute("DELETE FROM extractions");
  if (!rows.empty())
    db.execute_many("INSERT INTO extractions(name, url, value, count) VALUES(?, ?, ?, ?)", rows);
  // The crawl keeps a copy of the list its values came from, since the site's file can be replaced
  // later through another crawl.
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('extractions', ?)", {dumps(list)});
  db.commit();
}

Json answer(const fs::path& data, const fs::path& run_dir) {
  return Json{{"extractors", read_list(list_file(data, run_dir))},
              {"extractions", stored_extractions(run_dir)}};
}

}  // namespace

Json stored_extractions(const fs::path& run_dir) {
  return runs::stored_extractions(run_dir);
}

Json extract_get(const fs::path& data, const fs::path& run_dir) {
  return answer(data, run_dir);
}

// The whole list is checked before anything is written, so one bad entry leaves the file and the
// stored values as they were. The file is written ahead of the values, so extract_run can run the
// same list again. The reply is read back from what was stored.
Json extract_put(const fs::path& data, const fs::path& run_dir, const std::string& input) {
  fs::path file = list_file(data, run_dir);
  Json list = checked_list(input);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    throw FileError("The folder " + file.parent_path().string() +
                    " cannot be made: " + ec.message() + ".");
  }
  write_atomic(file, dumps(list));
  store_values(run_dir, list);
  return answer(data, run_dir);
}

// Uses the site's list as it stands now, which may have been saved from another crawl of the same
// site.
Json extract_run(const fs::path& data, const fs::path& run_dir) {
  store_values(run_dir, read_list(list_file(data, run_dir)));
  return answer(data, run_dir);
}

}  // namespace zelto::crawltools
