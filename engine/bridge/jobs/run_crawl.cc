// The crawl and resume jobs: the crawl chain of the page's crawl form.
//
//   crawl START --rps R --max N [crawl options] [host options]
//   resume RUN [crawl options]
//   resume RUN --rest        Crawl the Rest: a sample crawl fetches the URLs
//                            its sample left out, unsampled from then on
//
// Step 1 runs the crawl module (libzelto_crawl.so, loaded by name) on the
// run folder; then, with "--render", the run's pages are rendered in Chrome
// (render_step.h); with "--extra-requests" the extra requests are made; with
// "--lighthouse" a sample of the pages is measured by Lighthouse
// (lighthouse_step.h, at most "--lighthouse-pages" pages); when a Microsoft Clarity project is
// connected for the site, its visits are written into the crawl (clarity_step.h); the audit
// module (libzelto_checks.so)
// checks what was fetched, leaving out the check groups of "--skip-groups"; with "--ai-review" the
// AI review follows the checks; then the tickets, and with "--sync-jira" the Jira sync of the
// issues sent for the site (run_send.cc). "--dataforseo CAP" reads DataForSEO within that cap
// and "--log FILE" the server log against the new crawl, both before the checks
// (dataforseo_step.h, server_log_step.h); "--robots-draft" has the crawl obey the draft saved in
// robots.txt tester ("--robots-draft-file" a draft file) instead of the live file
// (robots_draft_step.h). Options the crawl module does not take are the host's, taken here.
// "--ignore-robots" has the crawl fetch what robots.txt disallows; "--own-site" is
// the user's word that the site is theirs, which the page asks before a rate above
// 3 URL/s: the rate is taken as given either way.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "audit/driver/checks_job.h"
#include "checks_step.h"
#include "clarity_step.h"
#include "core/clock.h"
#include "core/damaged_crawl.h"
#include "core/errors.h"
#include "core/json_parse.h"
#include "core/options.h"
#include "core/safe_name.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "crawl/crawler/entries/crawl_job.h"
#include "crawl_exclusions.h"
#include "crawl_setup.h"
#include "dataforseo_step.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"
#include "frame/engine_folders.h"
#include "frame/job_frame.h"
#include "frame/module_entry.h"
#include "kept_imports_step.h"
#include "lighthouse_step.h"
#include "memory_watch.h"
#include "outputs/chat/chat.h"
#include "outputs/crawl_tools/crawl_tools.h"
#include "render_step.h"
#include "resume_changes.h"
#include "robots_draft_step.h"
#include "server_log_step.h"
#include "sources_step.h"
#include "stopped_stage.h"
#include "tickets_step.h"

namespace zelto::bridge {

// The Jira sync after the tickets (run_send.cc).
std::string run_jira_sync(Job& job, int step, int steps);

namespace {

namespace fs = std::filesystem;

constexpr const char* CRAWL_USAGE = "crawl START --rps=R --max=N [options]";
constexpr const char* RESUME_USAGE = "resume RUN [options]";

// Every option of the page's crawl form, in one table: whether it takes a
// value, may repeat, and belongs to the host (taken out here) rather than to
// the crawl module. The page joins each value to its option ("--opt=value"),
// so a value may begin with "-"; a word the table does not know is refused
// before any run folder is made.
struct CrawlOption {
  std::string_view name;
  bool value;
  bool repeat;
  bool host;
  OptionType type = OptionType::String;
};

constexpr OptionType INT = OptionType::Int;

constexpr CrawlOption CRAWL_OPTIONS[] = {
    {"--rps", true, false, false, OptionType::Float},
    {"--max", true, false, false, INT},
    {"--sample", true, false, false, INT},
    {"--sections", true, false, false},
    {"--only-list", true, false, false},
    {"--list-title", false, false, false},
    {"--seeds", true, false, false},
    {"--seeds-title", false, false, false},
    {"--include", true, true, false},
    {"--exclude", true, true, false},
    {"--sitemap", true, true, false},
    {"--sitemap-fallback", true, true, false},
    {"--skip-link-positions", true, false, false},
    {"--max-depth", true, false, false, INT},
    {"--skip", true, false, false},
    {"--order", true, false, false},
    {"--drop-params", false, false, false},
    {"--follow-nofollow", false, false, false},
    {"--changed", true, true, false},  // a resume's change: kept over the stored record
    {"--rest", false, false, false},   // a resume of a sample: Crawl the Rest
    {"--rewrite", true, true, false},
    {"--lowercase", false, false, false},
    {"--max-url-length", true, false, false, INT},
    {"--max-query", true, false, false, INT},
    {"--max-per-folder", true, false, false, INT},
    {"--no-discover", false, false, false},
    {"--compare", true, false, false},
    {"--external", false, false, false},
    {"--agent", true, false, false},
    {"--ua", true, false, false},
    {"--chrome", false, false, false},
    {"--no-chrome", false, false, true},  // a resume's change: no longer through Chrome
    {"--from-sitemaps", false, false, false},
    {"--dataforseo", true, false, true},
    {"--render", true, false, true},
    {"--log", true, false, true},
    {"--skip-groups", true, false, true},
    {"--robots-draft-file", true, false, true},
    {"--ai-review", false, false, true},
    {"--sync-jira", false, false, true},
    {"--lighthouse", false, false, true},
    {"--lighthouse-pages", true, false, true, INT},
    {"--robots-draft", false, false, true},
    {"--ignore-robots", false, false, true},
    {"--own-site", false, false, true},
    {"--extra-requests", false, false, true},
    {"--hosts", true, false, true},
};

// The set-up values a resume keeps unless its own words name them (the
// crawl options of the crawl module, the sections and the rate are kept by
// the crawl itself; the address lists are in its queue already).
constexpr std::string_view KEPT_ON_RESUME[] = {
    "--max",        "--sample",           "--external",       "--agent",
    "--ua",         "--chrome",           "--from-sitemaps",  "--compare",
    "--render",     "--skip-groups",      "--ai-review",      "--sync-jira",
    "--lighthouse", "--lighthouse-pages", "--extra-requests", "--hosts",
    "--log",
};

bool kept_on_resume(std::string_view name) {
  return std::find(std::begin(KEPT_ON_RESUME), std::end(KEPT_ON_RESUME), name) !=
         std::end(KEPT_ON_RESUME);
}

// Counts of the form that cannot be below 0 ("--max 0" is no page cap).
constexpr std::string_view COUNTS[] = {"--max", "--sample"};

struct Translated {
  Words crawl;                       // the crawl module's words after START and OUT
  std::optional<double> dataforseo;  // --dataforseo: DataForSEO within this cap, in dollars
  std::string log;                   // --log: the server log read against the crawl
  bool robots_draft = false;         // --robots-draft: obey the site's saved draft
  std::string robots_draft_file;     // --robots-draft-file: obey this draft file
  std::string render;                // the value of --render
  bool extra = false;                // --extra-requests: the extra fetch step before the checks
  std::string hosts;                 // --hosts: the site's other origins for that step
  double rps = 3;                    // the crawl's --rps, which paces that step too
  std::optional<std::string> skip_groups;  // --skip-groups: groups the checks leave out
  bool ai_review = false;                  // --ai-review: the AI review after the checks
  bool ignore_robots = false;              // --ignore-robots: fetch what robots.txt disallows
  bool lighthouse = false;                 // --lighthouse: Lighthouse before the checks
  int lighthouse_pages = 0;                // --lighthouse-pages: its page cap (0: the job's)
  bool sync_jira = false;                  // --sync-jira: the Jira sync after the tickets
  bool rest = false;                       // --rest: the rest of a sample crawl
  bool chrome = false;                     // --chrome: pages fetched through Chrome
};

std::string dest_of(std::string_view name) {
  std::string dest(name.substr(2));
  for (char& c : dest) c = c == '-' ? '_' : c;
  return dest;
}

bool given(const Options& parsed, const CrawlOption& o) {
  const std::string dest = dest_of(o.name);
  return o.value ? parsed.maybe(dest).has_value() : parsed.flag(dest);
}

// The form's words read by the table. Throws UsageError for a word the
// table does not know, an option without its value, a number that is not
// one, or a count below 0.
Options parse_form(const Words& words, const char* usage) {
  OptionParser parser("crawl");
  for (const CrawlOption& o : CRAWL_OPTIONS) {
    if (o.value) {
      parser.option(std::string(o.name), "", {.type = o.type, .repeat = o.repeat});
    } else {
      parser.flag(std::string(o.name), "");
    }
  }
  Options parsed;
  try {
    parsed = parser.parse(words);
  } catch (const UsageError& e) {
    throw UsageError(e.what(), usage);
  }
  for (std::string_view name : COUNTS) {
    const std::string dest = dest_of(name);
    if (parsed.maybe(dest) && parsed.get_int(dest) < 0) {
      throw UsageError(std::string(name) + " must be a whole number of at least 0, not " +
                           parsed.get(dest) + (name == "--max" ? " (0: no page cap)" : ""),
                       usage);
    }
  }
  return parsed;
}

// The kept set-up values among parsed words, each as one word.
Words kept_words(const Options& parsed) {
  Words out;
  for (const CrawlOption& o : CRAWL_OPTIONS) {
    if (!kept_on_resume(o.name) || !given(parsed, o)) continue;
    if (!o.value) {
      out.push_back(std::string(o.name));
      continue;
    }
    for (const std::string& v : parsed.all(dest_of(o.name)))
      out.push_back(std::string(o.name) + "=" + v);
  }
  return out;
}

// A resume's words with every kept set-up value of the run that they do not
// name ("--no-chrome" names "--chrome"). `dropped_max` is the kept URL limit
// that Crawl the Rest leaves out, or empty.
Words with_kept_setup(const Words& words, const fs::path& run_dir, const char* usage,
                      std::string& dropped_max) {
  const Options parsed = parse_form(words, usage);
  std::set<std::string> named;
  for (const CrawlOption& o : CRAWL_OPTIONS)
    if (given(parsed, o)) named.insert(o.name == "--no-chrome" ? "--chrome" : std::string(o.name));
  // The rest of a sample is crawled unsampled, and so is every later resume;
  // the URL limit the sample reached would end the rest before its first
  // URL, so it is kept only when the rest names one.
  const bool rest = named.contains("--rest");
  if (rest) named.insert("--sample");
  Words out = words;
  for (const std::string& w : stored_setup(run_dir)) {
    const std::string name = w.substr(0, w.find('='));
    if (rest && name == "--max" && !named.contains(name) && w != "--max=0") {
      dropped_max = w.substr(6);
      continue;
    }
    if (kept_on_resume(name) && !named.contains(name)) out.push_back(w);
  }
  return out;
}

// The page's words into the crawl module's, each value joined to its
// option: "--only-list" is the crawl's "--list", "--max 0" means no page
// cap, host options are taken out. Throws UsageError as parse_form does.
Translated translate(const Words& words, const char* usage) {
  const Options parsed = parse_form(words, usage);
  Translated t;
  for (const CrawlOption& o : CRAWL_OPTIONS) {
    std::string dest = dest_of(o.name);
    if (!given(parsed, o)) continue;
    if (o.name == "--no-chrome") continue;  // a resume's word: its stored --chrome is not kept
    if (o.name == "--render") {
      t.render = parsed.get(dest);
      continue;
    }
    if (o.name == "--extra-requests") {
      t.extra = true;
      continue;
    }
    if (o.name == "--hosts") {
      t.hosts = parsed.get(dest);
      continue;
    }
    if (o.name == "--skip-groups") {
      t.skip_groups = parsed.get(dest);
      continue;
    }
    if (o.name == "--ai-review") {
      t.ai_review = true;
      continue;
    }
    if (o.name == "--ignore-robots") {
      t.ignore_robots = true;
      continue;
    }
    if (o.name == "--own-site") continue;
    if (o.name == "--sync-jira") {
      t.sync_jira = true;
      continue;
    }
    if (o.name == "--lighthouse") {
      t.lighthouse = true;
      continue;
    }
    if (o.name == "--lighthouse-pages") {
      t.lighthouse_pages = static_cast<int>(parsed.get_int(dest));
      continue;
    }
    if (o.name == "--dataforseo") {
      t.dataforseo = dataforseo_cap(parsed.get(dest), usage);
      continue;
    }
    if (o.name == "--log") {
      t.log = parsed.get(dest);
      continue;
    }
    if (o.name == "--robots-draft") {
      t.robots_draft = true;
      continue;
    }
    if (o.name == "--robots-draft-file") {
      t.robots_draft_file = parsed.get(dest);
      continue;
    }
    if (o.name == "--rest") t.rest = true;
    if (o.name == "--chrome") t.chrome = true;
    if (o.name == "--rps") t.rps = parsed.get_float(dest);
    if (!o.value) {
      t.crawl.push_back(std::string(o.name));
      continue;
    }
    std::string name = o.name == "--only-list" ? "--list" : std::string(o.name);
    for (const std::string& v : parsed.all(dest)) {
      if (o.name == "--max" && v == "0") continue;
      t.crawl.push_back(name + "=" + v);
    }
  }
  return t;
}

// The site's host key (see runs::host_key), refused when it names no site.
std::string host_key(const std::string& start) {
  if (std::string why = runs::start_refusal(start); !why.empty()) throw Error(why);
  std::string key = runs::host_key(start);
  if (key.empty() || !is_safe_component(key)) {
    throw Error("The start address \"" + start +
                "\" names no site to crawl; give a full address such as https://example.com/.");
  }
  return key;
}

std::string new_run_name(const fs::path& runs, const std::string& key) {
  std::string base = key + "-" + format_utc(now(), "%Y%m%d-%H%M%S");
  std::string name = base;
  for (int n = 2; fs::exists(runs / name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

ZeltoCrawlJobFn load_crawl() {
  return module_entry_as<ZeltoCrawlJobFn>("libzelto_crawl.so", "zelto_crawl_job", "crawler module",
                                          "crawl job entry");
}

using ZeltoFetchStepFn = int (*)(const char*, const char*, const char*, double, char*, std::size_t);

// The extra requests after the crawl, in this process, before the checks:
// a failure is named in a note and the checks still run (the fetch checks
// then say the extra requests were not made). The IndexNow key comes from
// the secret store, never from the job's words.
std::string run_extra_requests_step(Job& job, int step, int steps, const Translated& t) {
  if (job.leave_step("Extra requests")) return "skipped";
  job.step(step, steps, "Extra requests");
  auto entry = module_entry_as<ZeltoFetchStepFn>("libzelto_fetch.so", "zelto_fetch_step",
                                                 "extra fetch module", "extra requests entry");
  std::vector<char> answer(4096, '\0');
  double rps = t.rps > 0 ? t.rps : 3;
  int status =
      entry(job.run_dir().c_str(), t.hosts.c_str(), nullptr, rps, answer.data(), answer.size());
  if (status == 0) return "done";
  job.tag("@NOTE", {"extra requests", answer.data()});
  return "failed";
}

using ZeltoIndexNowFn = int (*)(const char*, char*, std::size_t);

// IndexNow after a full crawl that ended on its own: the changed and new
// pages, when a key is saved and the site hosts its key file. Null when
// there was nothing to send, {"state": "not used", "why": …} when the key
// or its file kept it from being used; a failure of the step itself is
// named in a note.
Json run_indexnow(Job& job, bool stopped) {
  if (stopped) return nullptr;
  ZeltoIndexNowFn entry = nullptr;
  try {
    entry = module_entry_as<ZeltoIndexNowFn>("libzelto_fetch.so", "zelto_indexnow_step",
                                             "extra fetch module", "IndexNow entry");
  } catch (const Error& e) {
    job.tag("@NOTE", {"indexnow", std::string("IndexNow was not used: ") + e.what()});
    return nullptr;
  }
  std::vector<char> answer(4096, '\0');
  if (entry(job.run_dir().c_str(), answer.data(), answer.size()) != 0) {
    job.tag("@NOTE", {"indexnow", std::string("IndexNow was not used: ") + answer.data()});
    return nullptr;
  }
  Json got = try_parse_json(std::string(answer.data()));
  return got.is_object() ? got : Json(nullptr);
}

// Step 3 of the chain: the audit of what was fetched. A stop before them
// keeps the checks (they run on what the crawl saved); a stop while they
// run, or a second stop, ends them; a job asked to finish later or quitting
// skips them.
Json run_checks_step(Job& job, int step, int steps) {
  if (job.leave_step("Checks")) return "skipped";
  return run_checks_as_step(job, step, steps);
}

// The AI review after the checks, when the crawl was asked for it. A crawl
// that was stopped, or a job asked to finish later, skips it (the AI review
// of the stored crawl can run later); a review that fails is named in a note
// and the crawl still counts as done.
//
// The audit switches the AI reader off for the process it runs in
// (ZELTO_READER "off" when it is unset); the review asks it, so the reader
// setting the job was started with is set for it first.
std::string run_ai_review_step(Job& job, int step, int steps,
                               const std::optional<std::string>& reader) {
  if (reader) {
    ::setenv("ZELTO_READER", reader->c_str(), 1);
  } else {
    ::unsetenv("ZELTO_READER");
  }
  if (job.leave_step("AI review")) return "skipped";
  if (job.stop_requested()) {
    job.tag("@SKIPPED", {"AI review", "the crawl was stopped; run the AI review on it later"});
    return "skipped";
  }
  std::string why;
  try {
    int status = run_review_as_step(job, step, steps, why);
    if (status == 0) return "done";
    if (status == 3) return "stopped";
  } catch (const Error& e) {
    why = e.what();
  }
  job.tag("@NOTE", {"ai review", why});
  return "failed";
}

// The count a query gives on the run's crawl database; null when it cannot
// be read (a table the run does not have).
Json count_or_null(sql::Db& db, const std::string& query) {
  try {
    return db.scalar(query).as_int();
  } catch (const std::exception&) {
    return nullptr;
  }
}

// After the tickets: the crawl's Link Score, and the site's saved
// extractions run on the new crawl. Neither stops the job; a failure is a
// note.
void run_crawl_tools(Job& job) {
  try {
    crawltools::link_score_store(job.run_dir());
  } catch (const std::exception& e) {
    job.tag("@NOTE", {"linkscore", std::string("Link Score was not made: ") + e.what()});
  }
  try {
    Json saved = crawltools::extract_get(engine_folders().data, job.run_dir());
    if (!saved["extractors"].empty()) crawltools::extract_run(engine_folders().data, job.run_dir());
  } catch (const std::exception& e) {
    job.tag("@NOTE", {"extract", std::string("The saved extractions did not run: ") + e.what()});
  }
}

// The crawl's flags as every reader counts them (the entry's counts); the
// stored finding rows only for a crawl whose entry has no counts.
Json flags_of(const Json& entry, sql::Db& db) {
  const Json counts = entry.value("counts", Json::object());
  if (counts.is_object() && counts.contains("flags") && counts["flags"].is_number())
    return counts["flags"];
  return count_or_null(db, "SELECT count(*) FROM findings");
}

// After the last step: the crawl end message to the chat channels routed
// for the site and switched on for crawls. A post that fails is a note; the
// job's outcome stays as it was.
void post_crawl_end(Job& job, const std::string& start, bool stopped) {
  try {
    // The site by its address, its port kept: the routes are saved under it
    // ("property:127.0.0.1:43111"), and two sites on one host are two sites.
    const std::string site = address_of(start);
    // The crawl's end in the words every reader gives it: its URL limit,
    // a refusal, nothing fetched, a stop in any step.
    const Json ended = runs::ended_entry(job.run_dir());
    std::string state = ended.value("state", std::string("done"));
    if (stopped && state == "done") state = "stopped";
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    Json summary = {{"state", state},
                    {"partial", ended.value("partial", std::string())},
                    {"gave_up", runs::gave_up_words(ended)},
                    {"checks_ran", ended.value("checks_ran", true)},
                    {"access", ended.value("access", Json(nullptr))},
                    {"stopped_stage", ended.value("stopped_stage", Json(nullptr))},
                    {"opts", ended.value("opts", Json(nullptr))},
                    {"moved_on", ended.value("moved_on", 0)},
                    {"stopped_why", runs::stop_words_outside(ended.value("stopped_why", ""))},
                    {"host", site},
                    {"urls", runs::urls_fetched(db)},
                    {"html200", count_or_null(db,
                                              "SELECT count(*) FROM responses WHERE status=200 AND "
                                              "content_type LIKE 'text/html%'")},
                    {"findings", flags_of(ended, db)},
                    {"open", count_or_null(db, "SELECT count(*) FROM tickets WHERE state='open'")},
                    {"left", count_or_null(db, "SELECT count(*) FROM urls WHERE state='queued'")}};
    db.close();
    auto [title, lines] = chat::crawl_lines(summary);
    EngineFolders f = engine_folders();
    Json sent = chat::send(f.data, "crawls", title, lines, site, f.runs);
    for (const auto& [id, got] : sent.items()) {
      if (id == "error") {
        job.tag("@NOTE", {"chat", "The crawl end message could not be sent (" +
                                      got.get<std::string>() + ")."});
      } else if (!got.value("ok", false)) {
        job.tag("@NOTE", {"chat", "The crawl end message did not reach the chat channel " + id +
                                      ": " + got.value("error", std::string()) + "."});
      }
    }
  } catch (const std::exception& e) {
    job.tag("@NOTE", {"chat", std::string("The crawl end message could not be sent: ") + e.what()});
  }
}

int stop_asked(void* ctx) {
  return static_cast<Job*>(ctx)->stop_requested() ? 1 : 0;
}
int next_count(void*) {
  return Job::signals().nexts.load();
}
void stop_words(void* ctx, char* buf, std::size_t size) {
  std::string words = static_cast<Job*>(ctx)->stop_sentence();
  if (words.empty()) words = "by the user";
  std::snprintf(buf, size, "%s", words.c_str());
}

long long fetched_before(const fs::path& db_path) {
  sql::Db db(db_path);
  return runs::urls_fetched(db);
}

// A resume that names no rate goes on at the rate the crawl was started
// with, which its crawl database keeps.
void keep_stored_rate(Translated& t, const fs::path& db_path) {
  for (const auto& w : t.crawl)
    if (w.starts_with("--rps=")) return;
  sql::Db db(db_path);
  auto row = db.query_one("SELECT value FROM settings WHERE key='rps'");
  if (!row) return;
  const std::string stored = (*row)[0].as_text();
  double rate = 0;
  try {
    rate = std::stod(stored);
  } catch (const std::exception&) {
    return;
  }
  if (!(rate > 0)) return;
  t.crawl.push_back("--rps=" + stored);
  t.rps = rate;
}

std::string stored_start(const fs::path& db_path) {
  sql::Db db(db_path);
  auto row = db.query_one("SELECT value FROM settings WHERE key='start'");
  std::string start = row ? (*row)[0].as_text() : "";
  if (start.empty()) {
    throw Error("The run folder " + db_path.parent_path().filename().string() +
                " holds no crawl to resume (its crawl database names no start address).");
  }
  return start;
}

// The kind of crawl the crawl module's words ask for, as the run list
// names kinds: a list of URLs is a watch crawl (a list crawl when the
// window says so), a sample or some sections theirs, anything else a crawl
// of the whole site.
std::string kind_asked(const Words& crawl) {
  for (const std::string& w : crawl) {
    if (w.starts_with("--list=")) {
      const char* kind = std::getenv("ZELTO_LIST_KIND");
      return kind && std::string_view(kind) == "list" ? "list" : "watch";
    }
    if (w.starts_with("--sample=") && std::strtoll(w.c_str() + 9, nullptr, 10) > 0) return "sample";
    if (w.starts_with("--sections=")) return "sections";
  }
  return "crawl";
}

// What this run is compared with: the newest crawl of the same site begun
// before it that ran to its end (the run list's rule: not stopped, cut
// off, ended by its URL limit or empty, and its checks ran), of the whole
// site or of the run's own kind; none when there is none. A resumed crawl
// keeps its own start time, so it is never compared with a later crawl.
std::optional<std::string> earlier_crawl(const fs::path& runs, const std::string& key,
                                         const std::string& run, const Words& words) {
  Json crawls = Json::array();
  Json mine = nullptr;
  for (const Json& site : runs::sites(runs)) {
    if (site.value("host", std::string()) != key) continue;
    for (const Json& c : site["crawls"]) {
      if (c.value("run", std::string()) == run) mine = c;
      crawls.push_back(c);
    }
  }
  if (mine.is_null()) {
    mine = Json{{"run", run}, {"host", key}, {"kind", kind_asked(words)}, {"started_at", now()}};
  }
  const Json base = runs::comparison_base(crawls, mine);
  if (base.is_null()) return std::nullopt;
  return base.value("run", std::string());
}

// The comparison word of the crawl module and the host's @CMP line: the
// crawl the user named, else the newest earlier crawl of the site that ran
// to its end.
void choose_comparison(Job& job, Translated& t, const std::string& key, const std::string& run) {
  for (const auto& w : t.crawl) {
    if (w.starts_with("--compare=")) {
      std::printf("@CMP %s\n", fs::path(w.substr(10)).filename().string().c_str());
      std::fflush(stdout);
      return;
    }
  }
  auto earlier = earlier_crawl(job.runs(), key, run, t.crawl);
  if (!earlier) return;
  t.crawl.push_back("--compare=" + (job.runs() / *earlier).string());
  std::printf("@CMP %s\n", earlier->c_str());
  std::fflush(stdout);
}

// The crawl module's own refusals of its words (a pattern that does not
// compile, a list that cannot be read, a value outside its choices), asked
// before the run folder is made.
void check_crawl_words(const std::string& start, const fs::path& run_dir, const Translated& t,
                       bool resume, const char* usage) {
  auto check = module_entry_as<ZeltoCrawlCheckFn>("libzelto_crawl.so", "zelto_crawl_check",
                                                  "crawler module", "crawl check entry");
  std::vector<std::string> words = {"zelto_crawl", start, run_dir.string()};
  words.insert(words.end(), t.crawl.begin(), t.crawl.end());
  if (resume) words.push_back("--resume");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char> said(4096, '\0');
  int status = check(static_cast<int>(words.size()), argv.data(), said.data(), said.size());
  if (status == 2) throw UsageError(said.data(), usage);
  if (status != 0) throw Error(said.data());
}

// Crawl the Rest is a resume of a sample crawl that ended; any other run
// is refused with a sentence before anything starts.
void refuse_rest(const fs::path& run_dir, bool resume, const char* usage) {
  if (!resume) {
    throw UsageError("--rest fetches what a sample crawl left out: give it to resume RUN", usage);
  }
  sql::Db db(run_dir / "crawl.sqlite", {.read_only = true, .create = false});
  auto row = db.query_one("SELECT value FROM settings WHERE key='mode'");
  if (!row || (*row)[0].as_text() != "sample") {
    throw Error("The crawl " + run_dir.filename().string() +
                " is not a sample crawl, so it has no rest to crawl; resume it instead.");
  }
}

// The run's set-up values for a later resume; a record that cannot be
// written is named in a note and the crawl runs.
void keep_setup(Job& job, const Words& kept) {
  try {
    store_setup(job.run_dir(), kept);
  } catch (const Error& e) {
    job.tag("@NOTE", {"setup", std::string("A resume of this crawl will not know how it was set "
                                           "up (its user agent, Chrome, limit): ") +
                                   e.what()});
  }
}

// A new crawl leaves out the patterns every crawl leaves out (Settings,
// Crawl); a resumed one keeps the options it was started with. A settings
// file that cannot be read refuses the crawl before it starts, as
// `zelto crawl` refuses it: crawled without the patterns, the site would be
// asked for what the user keeps out.
void add_every_crawl_exclusions(Translated& t) {
  std::vector<std::string> words;
  try {
    words = every_crawl_exclusions(engine_folders().data, t.crawl);
  } catch (const Error& e) {
    std::string why = e.what();
    if (!why.empty() && why.back() != '.') why += '.';
    throw Error(
        "The crawl did not start, because the patterns every crawl leaves out could not be "
        "read: " +
        why + " Correct crawl-settings.json or remove it, then crawl again.");
  }
  t.crawl.insert(t.crawl.end(), words.begin(), words.end());
}

// "@STEPS" and the text of each step the chain will announce, in order, so
// the window can number the steps to come before they start.
// Lighthouse was asked for, but a stop before its step left it unrun: the
// crawl keeps why, so its checks and the window say it did not run and
// that Resume runs it, not that it was off. A resume that runs it writes
// its own word over this one.
void keep_lighthouse_unrun(Job& job) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.create = false});
    db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('lighthouse', ?)",
               {std::string(LIGHTHOUSE_UNRUN)});
    db.commit();
  } catch (const std::exception& e) {
    job.note(std::string("The crawl could not keep that Lighthouse did not run: ") + e.what());
  }
}

void announce_steps(Job& job, bool render, const Translated& t, bool clarity, bool sources) {
  std::vector<std::string> names = {"Crawling"};
  if (render) names.push_back("Rendering in Chrome");
  if (t.extra) names.push_back("Extra requests");
  if (t.lighthouse) names.push_back("Lighthouse");
  if (sources) names.push_back("Data Sources");
  if (clarity) names.push_back("Microsoft Clarity");
  if (t.dataforseo) names.push_back("DataForSEO");
  if (!t.log.empty()) names.push_back("Reading the server log");
  names.push_back("Checks");
  if (t.ai_review) names.push_back("AI review");
  names.push_back("Tickets");
  if (t.sync_jira) names.push_back("Updating Jira");
  job.tag("@STEPS", names);
}

// A crawl whose checks did not end (a stop came while they ran, or its
// command ended before them) reads as stopped everywhere, its pages as the
// fetch left them: Resume runs the checks. Answers the stop's sentence.
std::string keep_stopped_in_checks(Job& job) {
  const std::string said = job.stop_sentence() + ", before its checks ended; Resume runs them";
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.create = false});
    db.execute("INSERT OR REPLACE INTO settings VALUES('stopped', ?)", {said});
    db.commit();
  } catch (const std::exception& e) {
    job.tag("@NOTE",
            {"kept", std::string("The crawl could not be marked as stopped: ") + e.what()});
  }
  return said;
}

// A crawl whose zelto command ended under it: nobody waits for the rest,
// so the crawl reads as stopped (a crawl that had fetched everything says
// its checks did not end, and Resume runs them), and one line of the run
// log says what was kept. `fetch_cut`: the stop came while it fetched;
// else it came once the fetch was over, and the line says so rather than
// that the crawl stopped early. Answers that line.
std::string keep_orphaned(Job& job, std::string& said, const Json& checks, bool fetch_cut) {
  const bool checked = checks == "done";
  if (said.empty() && !checked) said = keep_stopped_in_checks(job);
  long long fetched = 0, left = 0;
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.read_only = true, .create = false});
    fetched = runs::urls_fetched(db);
    left = db.scalar("SELECT count(*) FROM urls WHERE state='queued'").as_int();
  } catch (const std::exception& e) {
    job.note(std::string("The crawl's URLs could not be counted for its end: ") + e.what());
  }
  const std::string saved = std::to_string(fetched) +
                            (fetched == 1 ? " fetched URL is saved" : " fetched URLs are saved");
  std::string kept;
  if (fetch_cut) {
    kept = "The zelto command that started this crawl ended, so the crawl stopped early: " + saved +
           (checked ? " with their checks" : "; its checks did not run and it has no findings yet");
  } else {
    // The fetch had ended: its pages are as whole as it left them, and
    // only the steps from the stop on are missing.
    kept = "The zelto command that started this crawl ended after its fetch had ended: " + saved +
           (left == 0 ? ", every URL it found, so its pages are whole" : "") +
           (checked ? ", with their checks; the steps after them did not run"
                    : "; its checks and tickets did not run, so it has no findings yet");
  }
  kept += ". Resume it in the Zelto app to go on.";
  job.tag("@NOTE", {"kept", kept});
  return kept;
}

// The most memory this job took, kept with the crawl: the slots answer
// gives the next crawls what the latest ones took. `browser`: a browser
// rendered, fetched or measured pages for it. A crawl that cannot keep it
// says so in its log and ends as it would.
void keep_memory_peak(Job& job, MemoryWatch& watch, bool browser) {
  try {
    runs::keep_memory_peak(job.run_dir(), {watch.peak_mb(), browser});
  } catch (const std::exception& e) {
    job.note(std::string("The crawl could not keep how much memory it took: ") + e.what());
  }
}

// The later steps as the crawl form asks for them; a resume of a crawl
// stopped in one of them leaves out those before it.
struct LaterAsk {
  bool sources = true;  // the connected sources, Microsoft Clarity and DataForSEO
};

// A resume of a crawl stopped in one of its later steps goes on from there:
// the steps before that stage ran on this crawl already.
void skip_before(const std::string& at, RenderAsk& render, Translated& t, LaterAsk& later) {
  if (at.empty()) return;
  if (ran_before_stop(RENDERING_STAGE, at)) render.on = false;
  if (ran_before_stop(EXTRA_STAGE, at)) t.extra = false;
  if (ran_before_stop(LIGHTHOUSE_STAGE, at)) t.lighthouse = false;
  if (ran_before_stop(DATA_SOURCES_STAGE, at)) {
    later.sources = false;
    t.dataforseo.reset();
  }
  std::printf("Resuming at the stage %s: the steps before it ran before the stop.\n", at.c_str());
  std::fflush(stdout);
}

JobOutcome run_chain(Job& job, const std::string& start, const std::string& run,
                     const Words& options, bool resume) {
  MemoryWatch memory;
  const std::string key = host_key(start);
  const char* usage = resume ? RESUME_USAGE : CRAWL_USAGE;
  // Everything that can refuse the start comes before the run folder.
  std::string dropped_max;
  const Words setup =
      resume ? with_kept_setup(options, job.runs() / run, usage, dropped_max) : options;
  Translated t = translate(setup, usage);
  if (t.rest) refuse_rest(job.runs() / run, resume, usage);
  if (!resume) add_every_crawl_exclusions(t);
  check_crawl_words(start, job.runs() / run, t, resume, usage);
  const std::optional<std::string> draft =
      robots_draft_for(job.data(), key, t.robots_draft, t.robots_draft_file);
  job.lock_site(key, run);
  job.open_run(run, key);
  keep_setup(job, kept_words(parse_form(setup, usage)));
  const fs::path db_path = job.run_dir() / "crawl.sqlite";
  if (resume) {
    // The resume writes the crawl's end: a cut-off job's mark goes with it.
    runs::clear_cut_off(job.run_dir());
    job.tag("@KEPT", {std::to_string(fetched_before(db_path))});
    keep_stored_rate(t, db_path);
  }
  if (t.robots_draft && !draft) note_no_saved_draft(job, key);
  if (!dropped_max.empty()) {
    std::printf(
        "Crawl the Rest: the URL limit of %s pages the sample was crawled with is not kept, so "
        "the rest is fetched whole; give --max to the rest to keep a limit.\n",
        dropped_max.c_str());
    std::fflush(stdout);
  }

  if (t.lighthouse && !lighthouse_allowed()) {
    t.lighthouse = false;
    job.tag("@NOTE", {"lighthouse",
                      "Lighthouse is switched off for this engine (ZELTO_LIGHTHOUSE is off), so "
                      "this crawl runs without it."});
  }

  choose_comparison(job, t, key, run);
  RenderAsk render = render_ask(t.render);
  const std::string resume_at = resume && !t.rest ? resume_stage(job.run_dir()) : "";
  LaterAsk ask;
  skip_before(resume_at, render, t, ask);
  const bool continuing = resume_at == DATA_SOURCES_STAGE;
  const bool clarity = ask.sources && clarity_connected(start);
  const SourcePlan plan = ask.sources ? plan_sources(start, std::nullopt) : SourcePlan{};
  const bool sources = !plan.read.empty();
  const int steps = 3 + (render.on ? 1 : 0) + (t.extra ? 1 : 0) + (t.lighthouse ? 1 : 0) +
                    (sources ? 1 : 0) + (clarity ? 1 : 0) + (t.dataforseo ? 1 : 0) +
                    (t.log.empty() ? 0 : 1) + (t.ai_review ? 1 : 0) + (t.sync_jira ? 1 : 0);
  // The checks run in this process and read the groups to leave out here.
  if (t.skip_groups) ::setenv("ZELTO_SKIP_GROUPS", t.skip_groups->c_str(), 1);
  const char* reader_env = std::getenv("ZELTO_READER");
  const std::optional<std::string> reader =
      reader_env ? std::optional<std::string>(reader_env) : std::nullopt;
  announce_steps(job, render.on, t, clarity, sources);
  job.step(1, steps, "Crawling");
  std::vector<std::string> words = {"zelto_crawl", start, job.run_dir().string()};
  words.insert(words.end(), t.crawl.begin(), t.crawl.end());
  if (resume) words.push_back("--resume");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ZeltoCrawlHooks hooks{};
  hooks.ctx = &job;
  hooks.stop_asked = stop_asked;
  hooks.next_count = next_count;
  hooks.stop_words = stop_words;
  // A crawl through Chrome renders each page in the context that passed the
  // site, so the rendering step does not meet its challenge again.
  hooks.render_pages = render.on && render.per_group == 0 ? 1 : 0;
  hooks.ignore_robots = t.ignore_robots ? 1 : 0;
  hooks.robots_draft = draft ? draft->c_str() : nullptr;
  int status = load_crawl()(static_cast<int>(words.size()), argv.data(), &hooks);
  if (status == 2) {
    // The crawl module refused its words before it crawled: a new crawl
    // leaves nothing behind.
    if (!resume) job.discard_run();
    throw UsageError(hooks.answer, resume ? RESUME_USAGE : CRAWL_USAGE);
  }
  if (status != 0) {
    // A crawl the site refused, or where nothing answered, ended too: its
    // channels hear of it as of any other end.
    post_crawl_end(job, start, false);
    throw Error(hooks.answer);
  }
  job.take_next();
  Json answer = loads(hooks.answer);
  bool stopped = job.check_stop();
  const bool cut = stopped || !answer.value("stopped", std::string()).empty();
  // The later steps: each one a stop came in is kept as the crawl's stopped
  // stage, and the ones after it are left to a resume.
  clear_stopped_stage(job);
  LaterSteps later(job, cut);
  Json rendered = nullptr;
  int step = 2;
  if (render.on) {
    rendered = later.runs(RENDERING_STAGE, "Rendering")
                   ? Json(run_render_as_step(job, step, steps, render, t.rps))
                   : Json("skipped");
    later.ran(RENDERING_STAGE, "Rendering in Chrome");
    ++step;
  }
  Json extra = nullptr;
  if (t.extra) {
    extra = later.runs(EXTRA_STAGE, "Extra requests")
                ? Json(run_extra_requests_step(job, step, steps, t))
                : Json("skipped");
    later.ran(EXTRA_STAGE, "Extra requests");
    ++step;
  }
  Json lighthouse = nullptr;
  if (t.lighthouse) {
    if (later.runs(LIGHTHOUSE_STAGE, "Lighthouse")) {
      lighthouse = run_lighthouse_as_step(job, step, steps, t.lighthouse_pages, resume);
    } else {
      lighthouse = "skipped";
      keep_lighthouse_unrun(job);
    }
    later.ran(LIGHTHOUSE_STAGE, "Lighthouse");
    ++step;
  }
  const bool read_sources = later.runs(DATA_SOURCES_STAGE, "Data Sources", true);
  SourcesRead read = ask.sources
                         ? run_sources_stage(job, plan, {step, steps, !read_sources, continuing})
                         : SourcesRead{};
  if (sources) ++step;
  if (read_sources) later.ran(DATA_SOURCES_STAGE, "Data Sources");
  Json visits = nullptr;
  if (clarity) {
    visits = later.runs(DATA_SOURCES_STAGE, "Microsoft Clarity")
                 ? run_clarity_as_step(job, step, steps)
                 : Json("skipped");
    later.ran(DATA_SOURCES_STAGE, "Microsoft Clarity");
    ++step;
  }
  // The files the site keeps in place of a connection, after every live
  // read they stand in for.
  if (ask.sources) merge_outcomes(read.outcomes, apply_kept_imports(job));
  Json paid = nullptr;
  if (t.dataforseo) {
    paid = later.runs(DATA_SOURCES_STAGE, "DataForSEO")
               ? run_dataforseo_as_step(job, step, steps, *t.dataforseo)
               : Json{{"outcome", "skipped"}};
    later.ran(DATA_SOURCES_STAGE, "DataForSEO");
    ++step;
  }
  Json server_log = nullptr;
  if (!t.log.empty()) {
    server_log = later.runs(LOG_STAGE, "Server log")
                     ? run_server_log_as_step(job, step, steps, t.log)
                     : Json{{"outcome", "skipped"}, {"requests", nullptr}};
    later.ran(LOG_STAGE, "Reading the server log");
    ++step;
  }
  if (!later.stage().empty()) stopped = true;
  if (!cut && later.stage().empty()) forget_sources_read(job);
  Json checks = run_checks_step(job, step++, steps);
  // A stop while the checks ran ended them: the crawl is a stopped one, so
  // every door (the terminal, the MCP server, the window) says so.
  std::string checks_said;
  if (checks == "stopped") {
    stopped = true;
    job.check_stop();
    if (answer.value("stopped", std::string()).empty() && later.said().empty())
      checks_said = keep_stopped_in_checks(job);
  }
  keep_in_file(job.run_dir());
  Json review = nullptr;
  if (t.ai_review) review = run_ai_review_step(job, step++, steps, reader);
  Json tickets = run_tickets_step(job, step++, steps);
  keep_in_file(job.run_dir());
  if (job.stop_kind() != StopKind::Orphaned) run_crawl_tools(job);
  Json jira = nullptr;
  if (t.sync_jira) {
    if (job.leave_step("Updating Jira")) {
      jira = "skipped";
    } else if (job.end_checks()) {
      // No tickets were built on the ended checks: Jira has nothing new.
      job.tag("@SKIPPED", {"Updating Jira",
                           "the checks were stopped before they ended, so no "
                           "tickets were built to send"});
      jira = "skipped";
    } else {
      jira = run_jira_sync(job, step, steps);
    }
  }
  Json indexnow = run_indexnow(job, stopped || !answer.value("stopped", std::string()).empty());
  post_crawl_end(job, start, stopped);
  std::string said = answer.value("stopped", std::string());
  std::string kept;
  if (said.empty()) said = later.said();
  if (said.empty()) said = checks_said;
  if (job.stop_kind() == StopKind::Orphaned)
    kept = keep_orphaned(job, said, checks, !answer.value("stopped", std::string()).empty());
  // A stop that came once the later steps were over ends the checks and
  // leaves the crawl as stopped as one before; a stop that came after the
  // checks and tickets had ended leaves a whole crawl.
  const bool ended_whole = checks == "done" && tickets == "done";
  Json result = {{"ok", !stopped && (!job.stop_requested() || ended_whole)},
                 {"run", run},
                 {"fetched", answer.value("fetched", 0)},
                 {"stopped", said.empty() ? Json(nullptr) : Json(said)},
                 {"checks", checks},
                 {"tickets", tickets}};
  if (render.on) result["render"] = rendered;
  if (t.extra) result["extra_requests"] = extra;
  if (t.lighthouse) result["lighthouse"] = lighthouse;
  result["sources"] = read.outcomes;
  if (clarity) result["clarity"] = visits;
  if (t.dataforseo) result["dataforseo"] = paid;
  if (!t.log.empty()) result["server_log"] = server_log;
  if (draft) result["robots_draft"] = true;
  if (t.ai_review) result["ai_review"] = review;
  if (t.sync_jira) result["jira"] = jira;
  if (!indexnow.is_null()) result["indexnow"] = indexnow;
  if (!kept.empty()) result["kept"] = kept;
  keep_memory_peak(job, memory, render.on || t.chrome || t.lighthouse);
  return {result, stopped ? EXIT_STOPPED : 0};
}

}  // namespace

JobOutcome run_crawl(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the start address is missing", CRAWL_USAGE);
  }
  std::string key = host_key(args[0]);
  std::string run = new_run_name(job.runs(), key);
  return run_chain(job, args[0], run, Words(args.begin() + 1, args.end()), false);
}

JobOutcome run_resume(Job& job) {
  const Words& args = job.args();
  if (args.empty() || args[0].starts_with("-")) {
    throw UsageError("the run folder name is missing", RESUME_USAGE);
  }
  const std::string& run = args[0];
  if (!is_safe_component(run) || run.starts_with(".")) {
    throw UnsafeNameError("\"" + run + "\" is not a run folder name.");
  }
  fs::path db_path = job.runs() / run / "crawl.sqlite";
  if (!fs::exists(db_path)) {
    throw Error("There is no crawl to resume in " + (job.runs() / run).string() +
                "; choose a run folder that holds a stopped crawl.");
  }
  // A damaged store, or one that lost its crawl, is refused before any step
  // writes to it: resuming it would start over in a file that cannot hold it.
  if (std::string fault = sql::crawl_store_fault(db_path); !fault.empty()) throw Error(fault);
  std::string start = stored_start(db_path);
  return run_chain(job, start, run, expand_changes(Words(args.begin() + 1, args.end())), true);
}

}  // namespace zelto::bridge
