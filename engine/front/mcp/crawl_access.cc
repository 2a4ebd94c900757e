/*
 * Turns a crawl id into a checked run folder and an open database, and builds the parts that
 * answers about a crawl share. An id goes through bad_crawl_id and crawl_dir before db_of or
 * ledger opens anything, while open_crawl_db takes its path as given. Settings from the database
 * feed the header, the start time and the stop sentence; the run list's entry decides which caveat
 * stands beside the figures. Absent data comes back as null, an empty object or "unknown", whereas
 * a damaged ledger or start time throws. Settings are not cached: settings_map queries them anew
 * at every call.
 */
#include "crawl_access.h"

#include <algorithm>
#include <cmath>

#include "core/clock.h"
#include "core/files.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/runs.h"

namespace zelto::mcp {

std::string cap(const Json& s) {
  std::string text;
  if (s.is_null()) {
    text = "";
  } else if (s.is_string()) {
    text = s.get<std::string>();
  } else {
    text = dumps(s);
  }
  // Length is counted in code points, not bytes, so a cut never falls inside a UTF-8 sequence. A
  // text of 500 stays as it is; one of 501 becomes 500 plus the ellipsis, so a result can be 501
  // long.
  if (code_points(text) <= CAP) return text;
  return first_code_points(text, CAP) + "\xE2\x80\xA6";
}

std::string cap(const sql::Value& v) {
  return cap(sql::json_of(v));
}

// The id becomes one path component under the runs folder. A slash would lead out of that
// component, a leading dot covers "." and ".." as well as hidden folders, and a NUL would end the
// path early in a system call.
bool bad_crawl_id(const Json& crawl_id) {
  if (!crawl_id.is_string()) return true;
  const std::string& id = crawl_id.get_ref<const std::string&>();
  return id.empty() || id.find('/') != std::string::npos || id.front() == '.' ||
         id.find('\0') != std::string::npos;
}

std::vector<std::string> crawl_folders(const Context& ctx) {
  std::vector<std::string> names;
  std::error_code ec;
  // Errors go to ec and end the walk, so a runs folder that is missing or cannot be read gives an
  // empty list and no exception.
  for (auto it = fs::directory_iterator(ctx.runs, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with(".") || name.starts_with("_") || !it->is_directory(ec)) continue;
    names.push_back(std::move(name));
  }
  // Directory order is unspecified; sorting makes the answer the same from one call to the next.
  std::sort(names.begin(), names.end());
  return names;
}

fs::path crawl_dir(const Context& ctx, const Json& crawl_id) {
  // Has to come first: it also refuses an id that is not a string, which the get_ref below relies
  // on.
  if (bad_crawl_id(crawl_id)) throw ToolError(CRAWL_ID_RULE);
  const std::string& id = crawl_id.get_ref<const std::string&>();
  fs::path dir = ctx.runs / id;
  std::error_code ec;
  // A failed look at the file counts as absent, so an unknown id and an unreadable folder give the
  // same sentence.
  if (!fs::is_regular_file(dir / "crawl.sqlite", ec)) {
    throw ToolError("no crawl named " + id + "; call list_crawls");
  }
  return dir;
}

std::string template_key_of(const fs::path& dir, const std::string& given) {
  for (const auto& [key, label] : runs::template_labels(dir))
    if (label == given) return key;
  // Text that matches no label is passed on unchanged, which is how a caller's key gets through;
  // an unknown name is not reported here.
  return given;
}

std::unique_ptr<sql::Db> open_crawl_db(const fs::path& file) {
  auto db = std::make_unique<sql::Db>(file, sql::OpenOptions{.read_only = true, .create = false});
  // A crawl database is data from the web's pages: its schema is not trusted
  // to run functions, and nothing may write to its schema.
  sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  // This and the setting before it belong to the connection, not to the file, so they must be made
  // again at each opening, before queries run.
  sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  library::hide_retired(*db);
  return db;
}

std::unique_ptr<sql::Db> db_of(const Context& ctx, const Json& crawl_id) {
  return open_crawl_db(crawl_dir(ctx, crawl_id) / "crawl.sqlite");
}

Json settings_map(sql::Db& db) {
  Json st = Json::object();
  for (const sql::Row& r : db.query("SELECT key, value FROM settings")) {
    // Values keep the type they were stored with, so one setting may be a number in one crawl and
    // text in another; readers of the map have to allow for both.
    st[r[0].as_text()] = sql::json_of(r[1]);
  }
  return st;
}

namespace {

// Gives 0 for a start time that is absent, null or blank, which fetched_on turns into "unknown".
// Text has to be a number from end to end: for "12abc" stod uses 2 of 5 characters, and that
// mismatch throws.
double started_number(const Json& st) {
  auto it = st.find("started_at");
  if (it == st.end() || it->is_null()) return 0;
  if (it->is_number()) return it->get<double>();
  std::string s = strip(it->is_string() ? it->get<std::string>() : dumps(*it));
  if (s.empty()) return 0;
  std::size_t used = 0;
  double v = 0;
  try {
    v = std::stod(s, &used);
  } catch (const std::exception&) {
    // The text is not empty at this point, so a count of 0 cannot equal its size and a failed
    // parse ends in the error below.
    used = 0;
  }
  if (used != s.size()) {
    throw Error("The crawl's start time \"" + s +
                "\" is not a number; the crawl database is damaged.");
  }
  return v;
}

}  // namespace

std::string fetched_on(const Json& st) {
  double t = started_number(st);
  if (t == 0) return "unknown";
  std::string s = format_utc(t, "%A, %B %d, %Y, %I:%M %p") + " UTC";
  std::string out;
  // Drops a zero that directly follows a space, which unpads day and hour: " 05," becomes " 5,"
  // and " 09:07" becomes " 9:07". The minutes follow a colon and keep theirs.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == '0') {
      out.push_back(' ');
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

bool has(sql::Db& db, const std::string& table) {
  // Asks the main schema, so temporary objects do not count. The type is not tested: an index or
  // view of that name answers true as well.
  return db.query_one("SELECT 1 FROM main.sqlite_master WHERE name=?", {table}).has_value();
}

Json read_json(const fs::path& file) {
  return loads(repair_utf8(read_file(file)));
}

Json ledger(const Context& ctx, const Json& crawl_id) {
  fs::path file = crawl_dir(ctx, crawl_id) / "ledger.json";
  std::error_code ec;
  // An empty object stands for "not written yet"; completeness_note tells that apart from a ledger
  // that merely lacks a score.
  if (!fs::exists(file, ec)) return Json::object();
  Json led = read_json(file);
  if (!led.is_object()) {
    throw Error("The ledger " + file.string() +
                " is not a JSON object; the run folder is damaged.");
  }
  return led;
}

Json head_from(const std::string& crawl_id, const Json& st) {
  Json site = st.contains("start") ? st["start"] : Json();
  // A crawl without a mode, or with a null one, is presented as "full".
  Json mode = st.contains("mode") && !st["mode"].is_null() ? st["mode"] : Json("full");
  return {{"crawl_id", crawl_id}, {"site", site}, {"fetched_on", fetched_on(st)}, {"mode", mode}};
}

Json head(const std::string& crawl_id, sql::Db& db) {
  return head_from(crawl_id, settings_map(db));
}

void add_paging(Json& answer, const char* key, std::int64_t whole, std::int64_t offset,
                std::size_t returned) {
  const auto n = static_cast<std::int64_t>(returned);
  answer[key] = whole;
  answer["returned"] = n;
  answer["offset"] = offset;
  // With 120 rows, offset 50 and 50 returned, 20 are left. An offset of 200 would give -80, hence
  // the floor at 0.
  answer["more"] = std::max<std::int64_t>(0, whole - offset - n);
}

Json completeness_note(const std::string& mode, const Json& led) {
  auto it = led.find("completeness_score");
  // Null means that a score exists and no note is needed.
  if (it != led.end() && !it->is_null()) return nullptr;
  if (mode == "sample" || mode == "watch" || mode == "list") {
    return "no completeness score: a " + mode +
           " crawl fetches only part of the site on purpose, so it is not measured against the "
           "sitemap";
  }
  if (!led.empty()) return "no completeness score on this crawl";
  return "no completeness score yet: the crawl has not written its ledger";
}

Json stopped_note(const Json& st) {
  auto it = st.find("stopped");
  if (it == st.end() || !it->is_string() || it->get<std::string>().empty()) return nullptr;
  return "this crawl stopped early (" + runs::stop_words_outside(it->get<std::string>()) +
         "): its pages, findings and counts cover only what it fetched, not the whole site";
}

// A null entry is a normal result: partial_note, checks_did_not_run, uncounted_note and
// counted_note each test for an object before reading its fields.
Json run_entry(const fs::path& dir) {
  try {
    return runs::crawl_entry(dir);
  } catch (const std::exception&) {
    return nullptr;  // the caller's own read of the database says what failed
  }
}

std::string earlier_audit_note(const Json& entry) {
  const std::string earlier = runs::earlier_audit_words(entry);
  if (earlier.empty()) return "";
  return entry.value("partial", std::string()) + ": " + earlier +
         "; its checks and tickets are that audit's";
}

// Goes from the most specific case to the most general, and the first that applies wins. Without
// partial words in the entry the result is null, even when the settings hold a "stopped" value.
Json partial_note(const Json& entry, const Json& st) {
  const std::string words = entry.is_object() ? entry.value("partial", std::string()) : "";
  if (words.empty()) return nullptr;
  if (const std::string earlier = earlier_audit_note(entry); !earlier.empty())
    return "this crawl " + earlier + ": say so beside its figures";
  // A stop in a step after the fetch left every URL fetched: what it lacks
  // is that step's part, not pages.
  if (const std::string lacks = runs::after_fetch_words(runs::partial_of(entry)); !lacks.empty())
    return "this crawl " + words + ": " + lacks + "; say so beside its figures";
  // Comes after the two cases above because its sentence says that pages are lacking, which would
  // be untrue of a crawl stopped after its fetch.
  if (Json stopped = stopped_note(st); !stopped.is_null()) return stopped;
  return "this crawl " + words +
         ": its pages, findings and counts cover only what it fetched and judged, not the whole "
         "site";
}

Json note_partial(Json& answer, const fs::path& dir, sql::Db& db) {
  Json entry = run_entry(dir);
  // The key is set only when there is something to say, so a whole crawl's answer has no
  // "stopped_early" at all.
  if (Json cut = partial_note(entry, settings_map(db)); !cut.is_null())
    answer["stopped_early"] = std::move(cut);
  return entry;
}

bool checks_did_not_run(const Json& entry) {
  // An entry without "checks_ran" counts as checked, and an import is exempt whatever the field
  // says.
  return entry.is_object() && entry.value("kind", std::string()) != "import" &&
         entry.value("checks_ran", true) == false;
}

const char* uncounted_note(const Json& entry) {
  // Nothing fetched (the run list's "fetched nothing", of a stop before
  // the first answer, a refusal or a silent address) is nothing to run the
  // checks on again.
  if (entry.is_object() && entry.value("partial", std::string()).starts_with("fetched nothing"))
    return NOTHING_FETCHED_NOTE;
  if (checks_did_not_run(entry)) return NOT_COUNTED_NOTE;
  return nullptr;
}

std::string counted_note(const Json& entry) {
  std::string note = COUNTED_NOTE;
  const std::string words = entry.is_object() ? entry.value("partial", std::string()) : "";
  // Each path in this block returns, so the words about a step that gave up are used only for a
  // crawl without partial words.
  if (!words.empty()) {
    if (const std::string earlier = runs::earlier_audit_words(entry); !earlier.empty())
      return note + " This crawl " + words + ": " + earlier +
             ": quote these figures as that audit's, of the URLs it read, never as this "
             "crawl's.";
    if (const std::string lacks = runs::after_fetch_words(runs::partial_of(entry)); !lacks.empty())
      return note + " This crawl " + words + ": " + lacks + ": say so beside these figures.";
    return note + " This crawl " + words +
           ", so these figures cover only what it fetched and judged, not the whole site: say "
           "so beside them.";
  }
  const std::string gave = entry.is_object() ? runs::gave_up_words(entry) : "";
  if (!gave.empty()) {
    return note + " This crawl " + gave +
           ", so these figures leave out what the checks could not judge: say so beside them.";
  }
  return note;
}

std::int64_t clamp_limit(const Json& limit, std::int64_t cap_limit) {
  std::int64_t n = limit.get<std::int64_t>();
  if (n < 1) {
    throw ToolError("limit must be 1 or more (" + std::to_string(n) + " was given); at most " +
                    std::to_string(cap_limit) + " rows come at once, page on with offset");
  }
  // A limit that is too high is lowered without an error: with a cap of 100, 500 gives 100, while
  // 0 is refused above.
  return std::min(n, cap_limit);
}

std::int64_t clamp_offset(const Json& offset) {
  std::int64_t n = offset.get<std::int64_t>();
  // There is no upper bound here; an offset past the last row is allowed, and add_paging then
  // reports 0 more.
  if (n < 0) {
    throw ToolError("offset must be 0 or more (" + std::to_string(n) +
                    " was given): it counts the rows to pass over from the first");
  }
  return n;
}

}  // namespace zelto::mcp
