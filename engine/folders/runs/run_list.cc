// Sites and their crawls, read from the run folders: one crawl entry per
// folder holding a crawl database, grouped by site key, newest first (and
// the sites by their newest crawl).
//
// The state of a crawl, the first rule that holds:
//   running      job.json names a live engine process that started the job
//   interrupted  job.json names a process that is gone (or another one), or
//                the crawl never wrote its end (finished_at), or its dead
//                job's record was cleared (the setting "cut_off", the step
//                that job was in): it was cut off
//   blocked      the site refused the crawl (its "access" record, and no
//                HTML page read; the status code is blocked_status, null
//                for robots.txt's refusal)
//   empty        no URL was fetched
//   stopped      the crawl wrote why it stopped (stopped_why; stopped true)
//   limit        URLs are still queued: the URL limit ended it, or the user
//                moved on to the XML Sitemaps (moved_on counts the pages
//                that left from the links)
//   done         everything else
// A folder whose crawl database cannot be read is listed too, as
// "damaged", with `damaged` saying what happened and what to do.
// A blocked crawl's entry carries its access record (`access`: code, status,
// evidence, the texts and next steps of the diagnosis).
// urls counts the URLs fetched or failed, left those still queued and, of a
// sample crawl, those its sample left out (Crawl the Rest fetches them; they
// do not make the crawl "limit"), with `sample` the pages per group; deeper
// counts the URLs a depth limit kept out (skipped "depth"), present once the
// crawl kept them; limit_pages the HTML pages the URL limit counts
// (`counted`, fetched or failed) and those still queued (`left`); html200,
// findings, flagged (checks with a flag) and checks are the crawl's counts
// (crawl_counts); audit says which pages the findings speak of, from the
// audits' marks (CrawlFacts::audit; absent for a crawl whose audits kept
// none); tickets and open come from the tickets table once tickets
// were built (null while no build ended). capped is the sentence the crawl wrote when its URL limit
// ended it. whole tells whether the crawl stands for its site (a crawl of
// the whole site that ended whole: ended_whole), partial says why not
// (partial_words, "" for a whole crawl). kind is the crawl's mode when that mode is a kind of its
// own (sample, sections, list, watch, import), else "crawl": a crawl of the whole site, the one a
// site's name stands for where one crawl is read. compared_with names the run
// the crawl is compared with (comparison_base: the newest earlier crawl of
// the site that ran to its end, of the whole site or of the crawl's kind,
// its rendering whole), null for none. stalled lists the later steps the
// crawl's job ended as stuck ({step, minutes}), present when it ended any.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/safe_name.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "folders/check_library/audit_cover.h"
#include "folders/check_library/check_library.h"
#include "folders/paths/paths.h"
#include "run_files.h"
#include "runs.h"

namespace zelto::runs {

namespace {

// The self-check file a ticket build writes last, in the run's tickets
// folder.
constexpr const char* TICKETS_BUILT = "t8.json";

// The keys of the stored crawl options a resume may change.
constexpr const char* RESUME_OPTS[] = {"max_depth", "include",     "exclude",
                                       "skip",      "drop_params", "follow_nofollow"};

// The URL limit the crawl job kept for a resume ("--max=N" among the kept
// words of setup.json), or 0 for none.
long long kept_max(const fs::path& run_dir) {
  Json setup = read_json_file(run_dir / "setup.json");
  if (!setup.is_object() || !setup.contains("kept") || !setup["kept"].is_array()) return 0;
  for (const Json& w : setup["kept"]) {
    if (!w.is_string() || !w.get<std::string>().starts_with("--max=")) continue;
    return std::strtoll(w.get<std::string>().c_str() + 6, nullptr, 10);
  }
  return 0;
}

Json resume_opts(const fs::path& run_dir, const std::string& stored) {
  Json out = Json::object();
  Json all = try_parse_json(stored.empty() ? "{}" : stored);
  if (all.is_object()) {
    for (const char* key : RESUME_OPTS)
      if (all.contains(key)) out[key] = all[key];
  }
  if (long long max = kept_max(run_dir); max > 0) out["max"] = max;
  return out;
}

// The crawl modes that name a crawl's kind of their own; every other mode
// is a crawl of the whole site, kind "crawl".
constexpr std::array<std::string_view, 5> OWN_KINDS = {"sample", "sections", "list", "watch",
                                                       "import"};

std::string kind_of(const std::string& mode) {
  bool own = std::find(OWN_KINDS.begin(), OWN_KINDS.end(), mode) != OWN_KINDS.end();
  return own ? mode : "crawl";
}

std::string date_label(double at) {
  return at > 0 ? format_utc(at, "%b %-d, %Y, %-I:%M %p") + " UTC" : std::string("an unknown date");
}

// Whether the site refused the crawl: it diagnosed a refusal and read no
// HTML page. A start address that answers 403 or 404 on a site whose
// sitemaps led the crawl to its pages is no refusal (the run pack's rule).
bool refused(const CrawlFacts& f) {
  const bool read_pages = f.html200.is_number() && f.html200.get<long long>() > 0;
  return f.blocked && !read_pages && f.mode != "import";
}

// The state of a crawl, in the order the rules apply: a job that still
// runs; a job record whose process is gone (the crawl was cut off); then
// what the crawl wrote when it ended.
std::string crawl_state(const CrawlFacts& f) {
  if (f.job.is_object()) return f.job_alive ? "running" : "interrupted";
  if (!f.finished || !f.cut_off.empty()) return "interrupted";
  if (refused(f)) return "blocked";
  if (f.urls == 0) return "empty";
  if (!f.stopped.empty() || !f.stopped_stage.empty()) return "stopped";
  if (f.left > 0) return "limit";
  return "done";
}

// The render job's record of a step that ended early: "stopped: 3 of 12
// HTML pages rendered" (a stop) or "skipped by the user: 3 of 12 HTML pages
// rendered" (the Stop dialog's Skip).
constexpr const char* RENDER_SKIPPED = "skipped by the user: ";

// The pages the step's early end left (9); 0 for any other text.
long long left_by_stop(const std::string& said) {
  static const Regex stop(R"(^(?:stopped|skipped by the user): (\d+) of (\d+) )");
  auto m = stop.search(said);
  if (!m) return 0;
  return std::max(0LL, std::stoll(m->group(2)) - std::stoll(m->group(1)));
}

// The rendering step's pages: those rendered, of those it had to render,
// those Chrome gave up on, and whether the user skipped the rest. The
// render job keeps how many it was to render (`to_render`, the setting
// "render_of") as it begins: a kill 3 s in leaves 1 row of the 61 pages,
// which reads "1 of 61". A crawl of an engine that kept no such count
// counts the rows tried and what a stop said it left.
Json render_pages(sql::Db& db, const std::string& said, const std::string& to_render) {
  if (!db.has_table("rendered")) return nullptr;
  auto row = db.query_one(
      "SELECT count(*), coalesce(sum(state = 'rendered'), 0), coalesce(sum(state IN "
      "('render_timeout', 'render_error')), 0) FROM rendered");
  const long long tried = (*row)[0].as_int(), done = (*row)[1].as_int();
  const long long of =
      std::max(tried + left_by_stop(said), std::strtoll(to_render.c_str(), nullptr, 10));
  if (of <= 0) return nullptr;
  Json out = {{"done", done}, {"of", of}};
  // Skipped by the user: the pages it left were not rendered by choice.
  if (said.starts_with(RENDER_SKIPPED)) out["skipped"] = true;
  // The pages Chrome gave up on (a timeout, an error), apart from those a
  // stop left: the step ran to its end without them.
  if (const long long gave_up = (*row)[2].as_int(); gave_up > 0) out["gave_up"] = gave_up;
  return out;
}

// Lighthouse's pages: those measured, of the sample ("25 pages, up to 1 per
// page family"), and the sentence of its Chrome UX Report read that failed
// (`failed`, the setting "crux_failed").
// A step that measured nothing says why ("skipped": the words after
// "skipped: ", such as a stop before the step left it unrun).
Json lighthouse_pages(sql::Db& db, const std::string& said, const std::string& failed) {
  const std::string skipped = said.starts_with("skipped: ") ? said.substr(9) : "";
  if (!db.has_table("lighthouse")) {
    if (skipped.empty()) return nullptr;
    return Json{{"done", 0}, {"of", 0}, {"skipped", skipped}};
  }
  const long long done = db.scalar("SELECT count(*) FROM lighthouse WHERE state='ok'").as_int();
  const long long of = std::max(std::strtoll(said.c_str(), nullptr, 10), done);
  if (of <= 0 && failed.empty() && skipped.empty()) return nullptr;
  Json out = {{"done", done}, {"of", of}};
  if (!failed.empty()) out["field_failed"] = failed;
  if (!skipped.empty()) out["skipped"] = skipped;
  return out;
}

// What each step of a stopped crawl did, from its URLs' kind, state and how
// each was found: {pql, pqs, pd, pds, rq, rd} (HTML pages queued from links
// and from the sitemaps, HTML pages fetched and those found only in the
// sitemaps, resources queued and fetched), files (sitemap files read), sm
// (the sitemaps were read), early (read with the start address), not_read
// (the stop came before them) and render {done, of, stopped, skipped}.
Json steps_summary(sql::Db& db, const Json& render, const std::string& render_said, bool early,
                   bool not_read) {
  const std::string left = LEFT_STATES;
  auto row = db.query_one(
      "SELECT coalesce(sum(kind='html' AND state IN " + left +
      " AND coalesce(discovered_from,'')<>'sitemap'),0), coalesce(sum(kind='html' AND state IN " +
      left +
      " AND discovered_from='sitemap'),0), coalesce(sum(kind='html' AND state IN "
      "('fetched','failed')),0), coalesce(sum(kind='html' AND state IN ('fetched','failed') "
      "AND discovered_from='sitemap'),0), coalesce(sum(kind<>'html' AND state IN " +
      left + "),0), coalesce(sum(kind<>'html' AND state IN ('fetched','failed')),0) FROM urls");
  Json s = Json::object();
  const char* names[] = {"pql", "pqs", "pd", "pds", "rq", "rd"};
  for (int i = 0; i < 6; ++i) s[names[i]] = row ? (*row)[i].as_int() : 0;
  const long long files =
      db.has_table("sitemaps") ? db.scalar("SELECT count(*) FROM sitemaps").as_int() : 0;
  s["files"] = files;
  s["sm"] = files > 0;
  s["early"] = early;
  s["not_read"] = not_read;
  if (render.is_object()) {
    Json r = render;
    r["stopped"] = render_said.rfind("stopped", 0) == 0;
    s["render"] = std::move(r);
  }
  return s;
}

// The crawl's URL counts in one pass over its URLs (the table has no index
// by state, and the run list reads every crawl): those fetched, those left,
// those held for a resume, and the HTML pages the URL limit counts, fetched
// and left. A crawl whose store keeps no kind of its URLs (one a test or
// another tool wrote) counts none as pages rather than failing to be listed.
void count_urls(sql::Db& db, CrawlFacts& f) {
  const std::vector<std::string> columns = db.columns("urls");
  const bool kinds = std::find(columns.begin(), columns.end(), "kind") != columns.end();
  const std::string left = LEFT_STATES;
  const std::string pages =
      kinds
          ? ", sum(kind='html' AND state IN ('fetched','failed')), sum(kind='html' AND state IN " +
                left + ")"
          : ", 0, 0";
  const auto row = db.query_one("SELECT sum(state IN ('fetched','failed')), sum(state IN " + left +
                                "), sum(state='held')" + pages + " FROM urls");
  auto count = [&](std::size_t i) { return !row || (*row)[i].is_null() ? 0 : (*row)[i].as_int(); };
  f.urls = count(0);
  f.left = count(1);
  f.moved_on = count(2);
  f.pages_counted = count(3);
  f.pages_left = count(4);
}

}  // namespace

CrawlFacts read_facts(const fs::path& run_dir) {
  CrawlFacts f;
  f.run = run_dir.filename().string();
  f.job = read_json_file(run_dir / "job.json");
  if (f.job.is_object()) {
    try {
      f.job_alive = paths::job_running(f.job);
    } catch (const Error&) {
      f.job_alive = false;
    }
  }
  sql::Db db = open_crawl_db(run_dir);
  Settings settings;
  for (const sql::Row& row : db.query("SELECT key, value FROM settings")) {
    settings[row[0].as_text()] = row[1].as_text();
  }
  auto setting = [&](const char* key) {
    auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second;
  };
  f.start = setting("start");
  f.mode = setting("mode");
  f.agent = setting("agent");
  f.user_agent = setting("user_agent");
  f.stopped = setting("stopped");
  f.stopped_stage = setting("stopped_stage");
  f.capped = setting("capped");
  f.render = render_pages(db, setting("render"), setting("render_of"));
  f.lighthouse = lighthouse_pages(db, setting("lighthouse"), setting("crux_failed"));
  if (Json stalled = try_parse_json(setting("stalled")); stalled.is_array())
    f.stalled = std::move(stalled);
  f.finished = !setting("finished_at").empty();
  f.cut_off = setting(CUT_OFF.data());
  f.started_at = setting("started_at").empty() ? 0 : std::stod(setting("started_at"));
  f.opts = resume_opts(run_dir, setting("crawl_options"));
  f.rps = std::strtod(setting("rps").c_str(), nullptr);
  f.fetch = setting("fetch");
  f.compared = stored_base(run_dir, setting("compared_with"));
  f.finished_at = f.finished ? std::stod(setting("finished_at")) : 0;
  // An import's grade: its verdicts, as the grading stores them.
  if (!setting("grade").empty()) {
    Json grade = try_parse_json(setting("grade"));
    if (grade.is_array()) f.grade = std::move(grade);
  }
  f.source = setting("source");
  f.export_date = setting("export_date");
  if (!setting("import_quality").empty()) {
    Json quality = try_parse_json(setting("import_quality"));
    if (quality.is_object()) f.quality = std::move(quality);
  }
  if (!setting("access").empty()) {
    Json access = try_parse_json(setting("access"));
    if (access.is_object() && (access.contains("status") || access.contains("code"))) {
      f.blocked = true;
      f.blocked_status = access.value("status", Json(nullptr));
      f.access = std::move(access);
    }
  }
  f.host = f.job.is_object() && f.job.value("host", std::string()) != ""
               ? f.job.value("host", std::string())
               : host_key(f.start);
  count_urls(db, f);
  if (!f.stopped.empty() || !f.stopped_stage.empty()) {
    f.steps = steps_summary(db, f.render, setting("render"), !setting("sitemaps_early").empty(),
                            !setting("sitemaps_not_read").empty());
  }
  if (!setting("deeper").empty()) {
    f.deeper =
        db.scalar("SELECT count(*) FROM urls WHERE state='skipped' AND reason='depth'").as_int();
  }
  f.sources_failed = failed_sources(db, settings);
  f.sources_read = sources_read(settings);
  if (f.mode == "sample") {
    f.sample = std::strtoll(setting("sample").c_str(), nullptr, 10);
    f.sample_left =
        db.scalar("SELECT count(*) FROM urls WHERE state='skipped' AND reason='sample'").as_int();
  }
  Json ledger = read_json_file(run_dir / "ledger.json");
  if (ledger.is_object()) f.completeness = ledger.value("completeness_score", Json(nullptr));
  Json counts = library::crawl_counts(db);
  f.html200 = counts["html_pages"];
  if (db.has_table("findings")) {
    f.findings = counts["flags"].get<std::int64_t>();
    f.flagged = counts["must_fix"].get<std::int64_t>() + counts["review"].get<std::int64_t>();
  }
  f.checks = counts["checks"].get<std::int64_t>();
  f.counts = std::move(counts);
  if (const library::AuditCover cover = library::audit_cover(db); cover.kept) {
    f.audit = Json{{"urls", cover.read.urls},
                   {"ended", cover.ended},
                   {"unfinished", cover.unfinished},
                   {"earlier", cover.earlier()}};
  }
  if (db.has_table("tickets")) {
    auto row = db.query_one("SELECT count(*), coalesce(sum(state = 'open'), 0) FROM tickets");
    // A ticket build cut off (the crawl killed in its Tickets step) leaves
    // the table it made first empty and no self-check file: no tickets
    // were built, which 0 would hide.
    const bool built = (*row)[0].as_int() > 0 || fs::exists(run_dir / "tickets" / TICKETS_BUILT);
    if (built) {
      f.tickets = (*row)[0].as_int();
      f.open = (*row)[1].as_int();
    }
  }
  return f;
}

Json entry_of(const CrawlFacts& f) {
  Json e = Json::object();
  e["run"] = f.run;
  e["host"] = f.host;
  e["kind"] = kind_of(f.mode);
  // An import holds another crawler's pages: it is no crawl of Zelto's.
  e["label"] = (e["kind"] == "import" ? "Import of " : "Crawl of ") + address_of(f.host) + ", " +
               date_label(f.started_at);
  e["state"] = crawl_state(f);
  e["saving"] = false;
  e["started_at"] = f.started_at;
  e["compared_with"] = f.compared.empty() ? Json(nullptr) : Json(f.compared);
  e["finished_at"] = f.finished ? Json(f.finished_at) : Json(nullptr);
  e["fetched_on"] = f.started_at > 0 ? format_utc(f.started_at, "%Y-%m-%d") : "";
  e["start"] = f.start;
  e["agent"] = f.agent;
  e["user_agent"] = f.user_agent;
  e["urls"] = f.urls;
  e["left"] = f.left + f.sample_left;
  // What the URL limit counts, for the sentences that set or raise it.
  e["limit_pages"] = Json{{"counted", f.pages_counted}, {"left", f.pages_left}};
  if (f.mode == "sample") e["sample"] = f.sample;
  if (!f.deeper.is_null()) e["deeper"] = f.deeper;
  e["html200"] = f.html200;
  e["findings"] = f.findings;
  e["flagged"] = f.checks > 0 ? Json(f.flagged) : Json(nullptr);
  e["checks_ran"] = f.checks > 0;
  e["open"] = f.open;
  e["tickets"] = f.tickets;
  e["grade"] = f.grade;
  // What the Overview's import bar says of an import.
  if (f.mode == "import") {
    e["source"] = f.source;
    e["export_date"] = f.export_date;
    e["quality"] = f.quality;
  }
  e["completeness"] = f.completeness;
  e["checks"] = f.checks > 0 ? Json(f.checks) : Json(nullptr);
  if (!f.audit.is_null()) e["audit"] = f.audit;
  e["counts"] = f.counts;
  e["stopped"] = !f.stopped.empty() || !f.stopped_stage.empty();
  e["stopped_why"] = f.stopped;
  e["stopped_stage"] = f.stopped_stage.empty() ? Json(nullptr) : Json(f.stopped_stage);
  if (!f.cut_off.empty()) e["cut_off"] = f.cut_off;
  if (!f.render.is_null()) e["render"] = f.render;
  if (!f.lighthouse.is_null()) e["lighthouse"] = f.lighthouse;
  if (!f.stalled.empty()) e["stalled"] = f.stalled;
  if (f.moved_on > 0) e["moved_on"] = f.moved_on;
  if (f.sources_failed.is_array() && !f.sources_failed.empty()) {
    // Each with the sentence every reader gives it, for the window.
    Json failed = f.sources_failed;
    for (Json& s : failed) s["words"] = failed_source_words(s);
    e["sources_failed"] = std::move(failed);
  }
  if (!f.sources_read.empty()) e["sources_read"] = f.sources_read;
  if (!f.steps.is_null()) e["steps"] = f.steps;
  e["blocked_status"] = f.blocked_status;
  // The site's refusal as the crawl diagnosed it: its blocked screen reads it.
  if (f.blocked) e["access"] = f.access;
  e["opts"] = f.opts;
  if (f.rps > 0) e["rps"] = f.rps;
  if (!f.fetch.empty()) e["fetch"] = f.fetch;
  e["capped"] = f.capped.empty() ? Json(nullptr) : Json(f.capped);
  // The one answer every reader takes on whether this crawl stands for its
  // site, and the words that say why not.
  e["partial"] = partial_words(e);
  e["whole"] = ended_whole(e);
  return e;
}

// The site key a run folder's name begins with ("shop.example" of
// "shop.example-20250101-120000-2").
std::string key_of_name(const std::string& run) {
  static const Regex stamp(R"(-\d{8}-\d{6}(-\d+)?$)");
  auto m = stamp.search(run);
  return m ? run.substr(0, m->start()) : run;
}

namespace {

// Why a readable database with no settings table is listed as damaged.
constexpr std::string_view NO_CRAWL =
    "it holds no crawl: the pages of a crawl that was killed were still in its write-ahead log "
    "crawl.sqlite-wal, which is gone";

// A sound database file without a crawl's settings table, in a folder no
// live job is writing: a killed crawl whose write-ahead log was lost.
bool holds_no_crawl(const fs::path& run_dir) {
  Json job = read_json_file(run_dir / "job.json");
  try {
    if (job.is_object() && paths::job_running(job)) return false;
    sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
    return !db.has_table("settings");
  } catch (const Error&) {
    return false;
  }
}

// What a run folder tells of its crawl without its database: its name, its
// job record, its site and when the database was last written.
CrawlFacts folder_facts(const fs::path& run_dir) {
  CrawlFacts f;
  f.run = run_dir.filename().string();
  f.job = read_json_file(run_dir / "job.json");
  if (f.job.is_object()) {
    try {
      f.job_alive = paths::job_running(f.job);
    } catch (const Error&) {
      f.job_alive = false;
    }
  }
  f.host = f.job.is_object() && f.job.value("host", std::string()) != ""
               ? f.job.value("host", std::string())
               : key_of_name(f.run);
  struct stat written {};
  if (::stat((run_dir / "crawl.sqlite").c_str(), &written) == 0)
    f.started_at = static_cast<double>(written.st_mtime);
  return f;
}

Json damaged_entry(const fs::path& run_dir, const std::string& why) {
  CrawlFacts f = folder_facts(run_dir);
  f.finished = true;
  Json e = entry_of(f);
  e["state"] = "damaged";
  e["checks_ran"] = false;
  e["partial"] = partial_words(e);
  e["whole"] = false;
  e["damaged"] = "The crawl database of " + f.run + " cannot be read (" + why +
                 "), so nothing of this crawl can be shown; delete the crawl and crawl " +
                 address_of(f.host) + " again, or keep its folder " + run_dir.string() +
                 " for a backup copy.";
  return e;
}

// The entry of a crawl whose reading failed for another reason than a
// damaged file (crawl_entry throws): a crawl whose job still runs is
// listed running, to be read once the job lets it go; one held by another
// program says so; any other is damaged, with what failed.
Json unread_entry(const fs::path& run_dir, const std::exception& failed) {
  CrawlFacts f = folder_facts(run_dir);
  if (f.job_alive) return entry_of(f);
  const auto* db_error = dynamic_cast<const sql::DbError*>(&failed);
  if (db_error && db_error->busy()) {
    Json e = damaged_entry(run_dir, failed.what());
    e["damaged"] = "The crawl database of " + f.run +
                   " is held by another program, so this crawl cannot be read now; close that "
                   "program, or wait for it to end, and open the list again.";
    return e;
  }
  const bool ours = dynamic_cast<const Error*>(&failed) != nullptr;
  return damaged_entry(run_dir,
                       ours ? std::string(failed.what())
                            : "its records could not be read: " + std::string(failed.what()));
}

}  // namespace

Json crawl_entry(const fs::path& run_dir) {
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) return nullptr;
  try {
    return entry_of(read_facts(run_dir));
  } catch (const sql::DbError& e) {
    // A database being written is busy, not damaged.
    const int code = e.code() & 0xff;
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) return damaged_entry(run_dir, e.what());
    if (holds_no_crawl(run_dir)) return damaged_entry(run_dir, std::string(NO_CRAWL));
    throw;
  }
}

std::vector<std::string> gave_up_pages(const fs::path& run_dir) {
  std::vector<std::string> pages;
  sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
  if (!db.has_table("rendered")) return pages;
  db.each("SELECT url FROM rendered WHERE state IN ('render_timeout', 'render_error') ORDER BY url",
          {}, [&](const sql::Row& row) {
            pages.push_back(row[0].as_text());
            return true;
          });
  return pages;
}

Json ended_entry(const fs::path& run_dir) {
  CrawlFacts f = read_facts(run_dir);
  f.job = nullptr;
  f.job_alive = false;
  f.finished = true;
  return entry_of(f);
}

namespace {

// Each crawl of a site names the crawl it is compared with
// (comparison_base, the crawl job's rule), so that the window marks changes
// against the crawl the engine compared it with.
// A crawl keeps the base it stored when it was made, while that crawl is
// listed: a crawl resumed to its end later is no base of the crawls made
// while it stood stopped.
// (entry_of names it as compared_with).
void name_comparison_bases(std::vector<Json>& crawls) {
  const Json all(crawls);
  std::set<std::string> listed;
  for (const Json& c : crawls) listed.insert(c.value("run", std::string()));
  for (Json& c : crawls) {
    const Json stored = c.value("compared_with", Json(nullptr));
    if (stored.is_string() && listed.count(stored.get<std::string>())) continue;
    const Json base = comparison_base(all, c);
    c["compared_with"] = base.is_null() ? Json(nullptr) : base["run"];
  }
}

}  // namespace

Json sites(const fs::path& runs) {
  std::map<std::string, std::vector<Json>> by_host;
  std::error_code ec;
  for (auto it = fs::directory_iterator(runs, ec); !ec && it != fs::end(it); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!is_safe_component(name) || name.starts_with(".") || !it->is_directory()) continue;
    Json entry;
    try {
      entry = crawl_entry(it->path());
    } catch (const std::exception& e) {
      entry = unread_entry(it->path(), e);  // listed all the same, saying why
    }
    if (entry.is_null()) continue;
    by_host[entry["host"].get<std::string>()].push_back(std::move(entry));
  }
  std::vector<Json> out;
  for (auto& [host, crawls] : by_host) {
    std::sort(crawls.begin(), crawls.end(), [](const Json& a, const Json& b) {
      return a["started_at"].get<double>() > b["started_at"].get<double>();
    });
    name_comparison_bases(crawls);
    out.push_back(Json{{"host", host}, {"crawls", crawls}});
  }
  // Sites with the newest crawl first.
  std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
    return a["crawls"][0]["started_at"].get<double>() > b["crawls"][0]["started_at"].get<double>();
  });
  return Json(out);
}

Json site(const fs::path& runs, const std::string& host) {
  std::string key = host_key(host);
  for (const Json& s : sites(runs)) {
    if (s["host"] == key) return s;
  }
  throw Error("No crawl of " + host + " is stored on this computer; crawl the site first.");
}

std::string host_of_run(const fs::path& run_dir) {
  return read_facts(run_dir).host;
}

namespace {

// The jobs that make a crawl: one cut off leaves its crawl unended, whatever
// the crawl's database says of its end.
constexpr std::array<std::string_view, 3> CRAWL_JOBS = {"crawl", "resume", "import"};

// Keeps in the crawl's database that the dead job `job` was cut off, with
// the step it was in (its phase.json), so the crawl reads "interrupted" once
// its job record is gone. False when the crawl cannot keep it; true for a
// job of another kind and for a folder without a crawl.
bool keep_cut_off(const fs::path& run_dir, const Json& job) {
  const std::string kind = job.value("kind", std::string("crawl"));
  if (std::find(CRAWL_JOBS.begin(), CRAWL_JOBS.end(), kind) == CRAWL_JOBS.end()) return true;
  if (!fs::is_regular_file(run_dir / "crawl.sqlite")) return true;
  const Json phase = read_json_file(run_dir / "phase.json");
  std::string step = phase.is_object() ? phase.value("text", std::string()) : "";
  if (step.empty()) step = "its " + kind + " job";
  try {
    sql::Db db(run_dir / "crawl.sqlite", {.create = false});
    // A file that holds no crawl (its pages lost with its write-ahead log)
    // is listed as damaged: there is no end to keep.
    if (!db.has_table("settings")) return true;
    db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)",
               {std::string(CUT_OFF), step});
    db.commit();
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

void clear_cut_off(const fs::path& run_dir) {
  sql::Db db(run_dir / "crawl.sqlite", {.create = false});
  if (!db.has_table("settings")) return;
  db.execute("DELETE FROM settings WHERE key = ?", {std::string(CUT_OFF)});
  db.commit();
}

Json stop_leftovers(const fs::path& runs, std::string_view version) {
  Json stopped = Json::array();
  std::error_code ec;
  for (auto it = fs::directory_iterator(runs, ec); !ec && it != fs::end(it); it.increment(ec)) {
    fs::path record = it->path() / "job.json";
    Json job = read_json_file(record);
    if (!job.is_object()) continue;
    bool alive = true;
    try {
      alive = paths::job_running(job);
    } catch (const Error&) {
      alive = false;
    }
    if (alive) continue;
    std::string host = job.value("host", std::string());
    if (host.empty()) {
      try {
        host = host_of_run(it->path());
      } catch (const Error&) {
        host = it->path().filename().string();
      }
    }
    // The record said the crawl did not end: the crawl keeps that before
    // the record goes, or the record stays.
    if (!keep_cut_off(it->path(), job)) continue;
    fs::remove(record, ec);
    const Json ran_by = job.value("version", Json());
    const bool earlier = !ran_by.is_string() || ran_by.get<std::string>() != version;
    stopped.push_back(Json{
        {"run", it->path().filename().string()}, {"host", host}, {"earlier_version", earlier}});
  }
  return Json{{"stopped", stopped}};
}

}  // namespace zelto::runs
