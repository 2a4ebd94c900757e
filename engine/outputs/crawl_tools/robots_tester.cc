// The robots.txt tester's drafts: one per site, in the data folder as
// robots-drafts/<site key>.json ({"draft", "agents", "urls", "at"}, written
// to a temporary file and renamed into place; the site key is checked to be
// one safe path component). Saving a draft tests it against every URL the
// crawl found, for seven crawlers, with the same matcher the crawl obeys
// (zelto_robots), beside the robots.txt the crawl read.
#include <chrono>

#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "core/sqlite.h"
#include "crawl/robots/robots.h"
#include "crawl_tools.h"
#include "folders/bodies/bodies.h"
#include "folders/runs/runs.h"

namespace zelto::crawltools {

namespace {

// The order here is the order of the "agents" array in the saved record. Each name costs another
// pass over all found URLs, with two matcher calls per URL.
const char* const kCrawlers[] = {"Googlebot", "Bingbot",       "GPTBot",         "OAI-SearchBot",
                                 "ClaudeBot", "PerplexityBot", "Google-Extended"};
// Caps the example lists only; the counts go on. With 250 newly blocked URLs, "blocked" is 250 and
// "blocked_examples" holds the first 100.
constexpr std::size_t kExamples = 100;
// In bytes, and inclusive: a draft of exactly 524288 bytes is still accepted.
constexpr std::size_t kMaxDraft = 512 * 1024;
constexpr const char* kFolder = "robots-drafts";

// The file name comes from the run's site, not from the run, so crawls with the same site key
// share one draft. Throws when the run has no database or names no site.
fs::path draft_file(const fs::path& data, const fs::path& run_dir) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) {
    throw Error("There is no crawl \"" + run_dir.filename().string() +
                "\" on this computer; open a stored crawl.");
  }
  std::string site = runs::host_of_run(run_dir);
  if (site.empty()) throw Error("The crawl names no site, so no draft can be kept for it.");
  return safe_child(data / kFolder, site + ".json", "site key");
}

// The fallback sentence is both shown as "live" and handed to Robots::from_setting by robots_put,
// so a change to its wording reaches both.
std::string live_text(const fs::path& run_dir) {
  sql::Db db = bodies::ro(run_dir.string());
  auto row = db.query_one("SELECT value FROM settings WHERE key = 'robots_txt'");
  if (!row || row->at(0).is_null()) return "unavailable: this crawl did not read a robots.txt";
  return row->at(0).as_text();
}

// Reads the draft back from disk, so saving and deleting answer with what is really stored. A
// missing file leaves kept null, which gives an empty draft, "saved" false, no agents and 0 URLs.
Json record(const fs::path& data, const fs::path& run_dir) {
  fs::path file = draft_file(data, run_dir);
  std::string text;
  Json kept = try_read_file(file, text) ? try_parse_json(text) : Json();
  const bool saved = kept.is_object() && kept.contains("draft") && kept["draft"].is_string();
  return Json{{"live", live_text(run_dir)},
              {"draft", saved ? kept["draft"] : Json("")},
              {"saved", saved},
              {"agents", saved && kept["agents"].is_array() ? kept["agents"] : Json::array()},
              {"urls", saved ? kept.value("urls", 0) : 0}};
}

// Loaded once into memory because robots_put walks the list again for each crawler. The rowid
// order also decides which URLs become the examples.
std::vector<std::string> found_urls(const fs::path& run_dir) {
  sql::Db db = bodies::ro(run_dir.string());
  std::vector<std::string> out;
  db.each("SELECT url FROM urls ORDER BY rowid", {}, [&](const sql::Row& row) {
    out.push_back(row[0].as_text());
    return true;
  });
  return out;
}

// When the matcher throws for a URL under both the live rules and the draft, both answers are
// true, so it enters none of the counts.
bool allowed(const robots::Robots& r, const std::string& url, const char* agent) {
  try {
    return r.allowed(url, agent);
  } catch (const ParseError&) {
    return true;  // an address that cannot be split is no path any rule can name
  }
}

}  // namespace

// Takes the site key directly, so no run folder is needed. A missing file, a record that is no
// object and a draft that is not text all give nullopt.
std::optional<std::string> saved_robots_draft(const fs::path& data, const std::string& site) {
  std::string text;
  if (!try_read_file(safe_child(data / kFolder, site + ".json", "site key"), text))
    return std::nullopt;
  Json kept = try_parse_json(text);
  if (!kept.is_object() || !kept.contains("draft") || !kept["draft"].is_string())
    return std::nullopt;
  std::string draft = kept["draft"].get<std::string>();
  // A draft of blanks alone, such as " \n", counts as none here, though record still reports it as
  // saved.
  if (draft.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return draft;
}

Json robots_get(const fs::path& data, const fs::path& run_dir) {
  return record(data, run_dir);
}

// The file is written only after the whole test has finished, so an exception on the way leaves
// the earlier draft in place.
Json robots_put(const fs::path& data, const fs::path& run_dir, const std::string& draft) {
  if (draft.size() > kMaxDraft) {
    throw Error(
        "The draft is larger than 512 KB, more than search engines read of a robots.txt; "
        "shorten it.");
  }
  fs::path file = draft_file(data, run_dir);
  const robots::Robots live = robots::Robots::from_setting(live_text(run_dir));
  const robots::Robots mine(draft);
  std::vector<std::string> urls = found_urls(run_dir);
  Json agents = Json::array();
  for (const char* agent : kCrawlers) {
    // blocked and freed count changes against the live rules; total counts whatever the draft
    // blocks. If live blocks 4 URLs and the draft 5, with 3 in common, blocked is 2, freed is 1
    // and total is 5.
    std::size_t blocked = 0, freed = 0, total = 0;
    Json blocked_ex = Json::array(), freed_ex = Json::array();
    for (const std::string& url : urls) {
      bool before = allowed(live, url, agent), after = allowed(mine, url, agent);
      if (!after) ++total;
      if (before && !after) {
        // The count before the increment is compared: the 100th URL sees 99 and is kept, the 101st
        // sees 100 and is only counted.
        if (blocked++ < kExamples) blocked_ex.push_back(url);
      } else if (!before && after) {
        if (freed++ < kExamples) freed_ex.push_back(url);
      }
    }
    agents.push_back(Json{{"agent", agent},
                          {"blocked", blocked},
                          {"allowed", freed},
                          {"draft_blocks", total},
                          {"blocked_examples", blocked_ex},
                          {"allowed_examples", freed_ex}});
  }
  std::error_code ec;
  // A folder that already exists sets no error, so later saves pass through here too.
  fs::create_directories(file.parent_path(), ec);
  if (ec) {
    throw FileError("The folder " + file.parent_path().string() +
                    " cannot be made: " + ec.message() + ".");
  }
  auto now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch());
  write_atomic(
      file, dumps(Json{
                {"draft", draft}, {"agents", agents}, {"urls", urls.size()}, {"at", now.count()}}));
  return record(data, run_dir);
}

Json robots_delete(const fs::path& data, const fs::path& run_dir) {
  fs::path file = draft_file(data, run_dir);
  std::error_code ec;
  // Removing a file that is not there sets no error, so deleting twice succeeds and returns the
  // unsaved record.
  fs::remove(file, ec);
  if (ec)
    throw FileError("The draft " + file.string() + " cannot be removed: " + ec.message() + ".");
  return record(data, run_dir);
}

// Tests one URL against the text passed in, without touching any stored draft. "line" is null when
// decide returns no rule.
Json robots_decide(const std::string& text, const std::string& url, const std::string& agent) {
  const robots::Robots r = robots::Robots::from_setting(text);
  const robots::Rule* rule = r.decide(url, agent);
  return Json{{"allowed", allowed(r, url, agent.c_str())},
              {"line", rule ? Json(rule->line) : Json(nullptr)}};
}

}  // namespace zelto::crawltools
