// The job's order of work: import saved reports or run Lighthouse on the
// sample, then the field data from saved answers or from the API.
#include <algorithm>
#include <cstdio>
#include <set>

#include "core/clock.h"
#include "core/files.h"
#include "core/text.h"
#include "folders/paths/paths.h"
#include "lighthouse.h"

namespace zelto::lighthouse {

// Fills the lighthouse table of a finished crawl's database, then adds field data. main opens the
// database and picks one of two writers, import_reports or run_pages; both store good reports
// through store_report, one row per URL. Rows with state 'ok' link the steps: without_measured
// reads them to shorten a resumed run, and field_data reads them to choose the addresses to ask
// about. The settings row lighthouse says in words how the step went.
const char* const SCHEMA =
    // clang-format off
    "\nCREATE TABLE IF NOT EXISTS lighthouse(url TEXT PRIMARY KEY, family TEXT, state TEXT, final_url TEXT, version TEXT, form_factor TEXT, ms INT, report BLOB, ran_at REAL);\nCREATE TABLE IF NOT EXISTS crux(key TEXT PRIMARY KEY, kind TEXT, form_factor TEXT, metrics TEXT, state TEXT, fetched_at REAL);\n";
// clang-format on

namespace {

const char* const ROW_SQL = "INSERT OR REPLACE INTO lighthouse VALUES(?,?,?,?,?,?,?,?,?)";
constexpr std::size_t kErrorText = 200;

// Flushes after each line because stdout is block-buffered on a pipe, where progress would
// otherwise show up late.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Leaves the commit to the caller.
void set(sql::Db& db, const std::string& key, const std::string& value) {
  db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)", {key, value});
}

void skip(sql::Db& db, const std::string& why) {
  set(db, "lighthouse", "skipped: " + why);
  db.commit();
  say("@LIGHTHOUSE skipped: " + why);
}

std::string text_of(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// compact must supply final, v and ff: c is const, so looking up a key cannot add a missing one.
void store_report(sql::Db& db, const std::string& url, const std::string& family, const Json& lhr,
                  std::int64_t ms) {
  const Json c = compact(lhr);
  db.execute(ROW_SQL, {url, family, "ok", text_of(c["final"]), text_of(c["v"]), text_of(c["ff"]),
                       ms, sql::Blob{encode(c)}, now()});
}

// A missing key, a non-string value and an m that is no object all give "", so callers need only
// one test.
std::string text_or_empty(const Json& m, const char* key) {
  if (!m.contains(key) || !m[key].is_string()) return "";
  return m[key].get<std::string>();
}

void import_reports(sql::Db& db, const std::filesystem::path& folder) {
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  // A folder that cannot be opened gives zero loop turns, just like an empty one; only ec tells
  // them apart.
  if (ec)
    throw Error("The folder of saved Lighthouse reports " + folder.string() +
                " cannot be listed (" + ec.message() + "): check the path given to --reports.");
  // Directory order is unspecified, and rows are replaced by URL. Sorting makes the outcome
  // repeatable: if a.json and b.json report the same URL, b.json's row stays.
  std::sort(names.begin(), names.end());
  std::int64_t n = 0;
  for (const std::string& name : names) {
    // The length test must come first: for a 4-character name, size() - 5 would wrap around to a
    // huge unsigned position.
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
    Json saved;
    try {
      saved = loads(read_file(folder / name));
    } catch (const ParseError& e) {
      throw Error("The saved Lighthouse report " + (folder / name).string() + " is not JSON (" +
                  e.what() + "): save it again with Lighthouse's JSON output.");
    }
    if (!saved.is_object())
      throw Error("The saved Lighthouse report " + (folder / name).string() +
                  " is not a JSON object: save it again with Lighthouse's JSON output.");
    // PageSpeed Insights answers wrap the report in lighthouseResult; a plain Lighthouse file is
    // the report itself. lhr refers into saved, so saved must outlive it.
    const Json& lhr = saved.contains("lighthouseResult") ? saved["lighthouseResult"] : saved;
    std::string url = text_or_empty(lhr, "requestedUrl");
    if (url.empty()) url = text_or_empty(lhr, "finalUrl");
    // JSON objects that name no address are passed over without an error and are not counted in n.
    if (url.empty()) continue;
    store_report(db, url, "imported", lhr, 0);
    ++n;
  }
  set(db, "lighthouse", "imported " + std::to_string(n) + " reports");
  db.commit();
  say(std::to_string(n) + " saved Lighthouse reports read from " + folder.string());
}

// The state of a finished run, or "" when its report is stored as ok.
std::string state_of(const RunResult& r) {
  // run_pages dereferences the report whenever this function returns "", so a result without a
  // report must carry a non-empty error.
  if (!r.report) return r.error;
  if (r.report->contains("runtimeError")) {
    const Json& e = (*r.report)["runtimeError"];
    // A runtimeError that is null, {} or "" counts as no error, and the report is then stored.
    const bool set_error = !(e.is_null() || (e.is_object() && e.empty()) ||
                             (e.is_string() && e.get<std::string>().empty()));
    if (set_error) {
      const std::string why = e.is_object() ? text_or_empty(e, "message") : "";
      return first_code_points(why.empty() ? "runtime error" : why, kErrorText);
    }
  }
  return r.error;
}

// The pages of the sample this crawl holds a report of, said in one line.
Sample without_measured(sql::Db& db, Sample pages) {
  std::set<std::string> measured;
  // Only 'ok' rows count as measured, so pages whose last run failed are tried again. With 25
  // pages and 10 of them stored as ok, 15 are returned.
  db.each("SELECT url FROM lighthouse WHERE state='ok'", {}, [&](const sql::Row& r) {
    measured.insert(r[0].as_text());
    return true;
  });
  const std::size_t before = pages.size();
  std::erase_if(pages, [&](const auto& page) { return measured.contains(page.first); });
  say(std::to_string(before - pages.size()) + " of the " + std::to_string(before) +
      " pages were measured before the stop; their reports are kept");
  return pages;
}

// False when Lighthouse or the browser is missing (the job then ends).
bool run_pages(sql::Db& db, const JobOptions& o, Sample pages) {
  try {
    check_installed();
  } catch (const NotAvailable& e) {
    skip(db, e.what());
    return false;
  }
  const auto chrome = paths::chrome_path();
  if (!chrome || !std::filesystem::exists(*chrome)) {
    skip(db, std::string(paths::CHROME_MISSING));
    return false;
  }
  set(db, "lighthouse",
      std::to_string(pages.size()) + " pages, up to " + std::to_string(o.per_family) +
          " per page family");
  // Committed before the first audit, and counted before the resume filter below, so the row gives
  // the size of the whole sample even on a resume.
  db.commit();
  if (o.left_only) pages = without_measured(db, std::move(pages));
  say("Lighthouse on " + std::to_string(pages.size()) + " pages");
  for (const auto& [url, family] : pages) {
    RunResult r;
    try {
      r = run_one(url, *chrome, o.timeout);
    } catch (const TimedOut&) {
      // The time stored is the hard limit, not a measurement: a timeout of 45 gives 45 * 4000 =
      // 180000 ms. Only TimedOut is caught here; NotAvailable ends the loop and leaves the job.
      r = RunResult{std::nullopt, static_cast<std::int64_t>(o.timeout) * 4000, "timed out"};
    }
    const std::string why = state_of(r);
    if (why.empty()) {
      store_report(db, url, family, *r.report, r.ms);
    } else {
      // A failure takes the URL's row too, with no report and the reason in state, for example
      // "error: timed out".
      db.execute(ROW_SQL, {url, family, "error: " + why, "", "", "", r.ms, nullptr, now()});
    }
    // One commit per page keeps finished pages when the job is stopped, which is what left_only
    // builds on.
    db.commit();
    say("  " + url + " " + family + ": " + (why.empty() ? "ok" : why) + " in " +
        std::to_string(r.ms) + " ms");
  }
  return true;
}

void field_data(sql::Db& db, const JobOptions& o) {
  // Saved answers win over a key: when both are given, the API is not asked.
  if (o.crux_saved) {
    saved_crux(db, *o.crux_saved);
    return;
  }
  if (o.crux_key.empty()) return;
  auto start = db.query_one("SELECT value FROM settings WHERE key='start'");
  if (!start || start->at(0).is_null()) {
    say("No Chrome UX Report data was asked for: the crawl database names no start address.");
    return;
  }
  std::vector<std::string> urls;
  db.each("SELECT url FROM lighthouse WHERE state='ok'", {}, [&](const sql::Row& r) {
    urls.push_back(r[0].as_text());
    return true;
  });
  crux(db, o.crux_key, urls, origin_of(start->at(0).as_text()));
}

}  // namespace

void main(const JobOptions& o) {
  if (!std::filesystem::is_directory(o.run))
    throw Error("The run folder " + o.run.string() +
                " does not exist: give the folder of a finished crawl.");
  sql::Db db(o.run / "crawl.sqlite");
  // Tested before SCHEMA runs, so that the job's tables are not added to a database that is no
  // crawl.
  if (!db.has_table("settings"))
    throw Error("The run folder " + o.run.string() +
                " holds no crawl database with settings: give the folder of a finished crawl.");
  db.script(SCHEMA);
  if (o.reports) {
    import_reports(db, *o.reports);
  } else {
    // A URL list replaces the sampling entirely, so per_family and cap do not limit it.
    const Sample pages = o.urls_file ? url_list(*o.urls_file) : sample(o.run, o.per_family, o.cap);
    if (!run_pages(db, o, pages)) return;
  }
  field_data(db, o);
}

}  // namespace zelto::lighthouse
