// The render job: the page list, the browser, one coroutine per page on one
// loop (the first page alone before the others, at most `workers` at once),
// a progress line per page, and a safe stop on TERM.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "browser/client/client.h"
#include "browser/page_audit/page_audit.h"
#include "core/numbers.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/paths/paths.h"
#include "render.h"

namespace zelto::render {

namespace fs = std::filesystem;

// A new table gets final_url here and the other later columns from add_columns(), which must
// therefore run after this script.
const std::string SCHEMA =
    "\nCREATE TABLE IF NOT EXISTS rendered(url TEXT PRIMARY KEY, state TEXT, wait_mode TEXT, ms "
    "INT, console_errors INT, same_host_requests INT, third_party_requests INT, blocked_requests "
    "INT, body_hash TEXT, body BLOB, rendered_at REAL, final_url TEXT);\n";

// This default holds when nothing sets another limit, as in zelto_render_page().
double SETTLE_MS = 5000;

const std::string& user_agent_text() {
  static const std::string ua = crawl::user_agent_text() + " Chrome";
  return ua;
}

namespace {

// A fixed seed makes a repeated run over the same list draw the same sample, so pages already
// rendered are found again and not replaced by new picks.
constexpr std::uint32_t kSampleSeed = 7;

// Flushed per line because stdout is block-buffered on a pipe, and a reader would otherwise see
// the progress late.
void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string first_line(std::string text, std::size_t cap) {
  auto nl = text.find('\n');
  if (nl != std::string::npos) text.resize(nl);
  if (text.size() > cap) text.resize(cap);
  return text;
}

// A rate in shortest general notation: 3 as "3", 2.5 as "2.5".
std::string rate_text(double rps) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", rps);
  return buf;
}

// SQLite fails on adding a column that exists, so the present names are read first; field 1 of
// each table_info row is the column's name.
void add_columns(sql::Db& db) {
  std::set<std::string> have;
  for (const auto& row : db.query("PRAGMA table_info(rendered)")) have.insert(row[1].as_text());
  for (auto name : LATER_COLUMNS) {
    if (!have.count(std::string(name)))
      db.execute("ALTER TABLE rendered ADD COLUMN " + std::string(name) + " TEXT");
  }
}

// Node, the browser program and its automation library, as installed.
bool automation_present() {
  if (!paths::find_program("node")) return false;
  fs::path script = browser::child_script();
  // With an error_code these checks answer false for a missing or unreadable path instead of
  // throwing.
  std::error_code ec;
  return fs::is_regular_file(script, ec) &&
         fs::is_directory(script.parent_path() / "node_modules" / "playwright-core", ec);
}

// Builds the list from the file or from the crawl's HTML responses with status 200. A sample is
// drawn from whichever of the two was built, while a group count replaces both.
std::vector<std::string> page_list(sql::Db& db, const JobOptions& o) {
  std::vector<std::string> urls;
  if (o.urls_file) {
    std::ifstream in(*o.urls_file);
    if (!in) {
      throw FileError("The URL list " + o.urls_file->string() +
                      " cannot be read; check the path and try again.");
    }
    std::string line;
    while (std::getline(in, line)) {
      // Trims both ends, including the carriage return of Windows line endings, and skips blank
      // lines.
      auto b = line.find_first_not_of(" \t\r\n\f\v");
      if (b == std::string::npos) continue;
      auto e = line.find_last_not_of(" \t\r\n\f\v");
      urls.push_back(line.substr(b, e - b + 1));
    }
  } else {
    for (const auto& row : db.query("SELECT url FROM responses WHERE status=200 AND content_type "
                                    "LIKE 'text/html%' ORDER BY url"))
      urls.push_back(row[0].as_text());
  }
  if (o.group != 0) return per_group(o.run, static_cast<int>(o.group));
  // A sample as large as the list or larger keeps the whole list in its own order.
  if (o.sample != 0 && o.sample < static_cast<long long>(urls.size())) {
    std::mt19937 gen(kSampleSeed);
    std::vector<std::string> pool = urls, picked;
    // Each pick leaves the pool, so no entry is drawn twice: from 5 entries the first index is 0
    // to 4, the second 0 to 3. The pool cannot run empty because the sample is smaller than the
    // list.
    for (long long k = 0; k < o.sample; ++k) {
      std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
      std::size_t at = pick(gen);
      picked.push_back(pool[at]);
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    urls = picked;
  }
  return urls;
}

std::string py(const sql::Value& v) {
  if (v.is_null()) return "None";
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_real()) return std::to_string(static_cast<long long>(v.as_real()));
  return "'" + v.as_text() + "'";
}

void summary(sql::Db& db) {
  // An aggregate without GROUP BY yields one row even when no page matches. The sums and the
  // average are then null: the average is printed as 0, the sums as None.
  auto row = db.query_one(
      "SELECT count(*), sum(ms), avg(ms), sum(same_host_requests), sum(console_errors) FROM "
      "rendered WHERE state='rendered'");
  long long avg = 0;
  if (!(*row)[2].is_null()) avg = static_cast<long long>(round_half_even((*row)[2].as_real()));
  std::string states;
  for (const auto& s : db.query("SELECT state, count(*) FROM rendered GROUP BY state")) {
    states += (states.empty() ? "" : ", ") + py(s[0]) + ": " + py(s[1]);
  }
  say("{'rendered': " + py((*row)[0]) + ", 'avg_ms': " + std::to_string(avg) +
      ", 'same_host_subrequests': " + py((*row)[3]) + ", 'console_errors': " + py((*row)[4]) +
      ", 'states': {" + states + "}}");
}

// The browser's own words from a failed launch, without the client's
// sentence around them.
std::string launch_failure(const Error& e) {
  // Cuts the text between the opening bracket after the known prefix and the last ");", so
  // brackets inside the reason survive. A message with another beginning is returned whole.
  std::string text = e.what();
  const std::string head = std::string(paths::CHROME_NAME) + " could not be started on " +
                           std::string(paths::THIS) + " (";
  if (text.rfind(head, 0) == 0) {
    auto end = text.rfind(");");
    if (end != std::string::npos && end > head.size())
      return text.substr(head.size(), end - head.size());
  }
  return text;
}

// TERM sets the job's stop through a pipe the loop watches.
int g_stop_pipe[2] = {-1, -1};

// Only write() is called, since a signal handler may use nothing but async-signal-safe functions.
// The byte's value does not matter; its arrival wakes the loop.
void on_term(int) {
  char c = 1;
  [[maybe_unused]] auto n = ::write(g_stop_pipe[1], &c, 1);
}

// Shared by all workers of a job: primed holds the others back until the first page is through,
// sem limits how many run at once, and n counts finished attempts, failed ones included.
struct Run {
  Job& job;
  std::vector<std::string> urls;
  co::Signal primed;
  co::Signal stop;
  co::Slots sem;
  long long n = 0;
};

// Rethrows to find the type; the specific handlers must stand before std::exception, which would
// otherwise catch them first.
std::string short_kind(std::exception_ptr e, std::string& text) {
  try {
    std::rethrow_exception(e);
  } catch (const browser::BrowserError& b) {
    text = b.what();
    return b.name.empty() ? "BrowserError" : b.name;
  } catch (const sql::DbError& d) {
    text = d.what();
    return "DbError";
  } catch (const std::exception& x) {
    text = x.what();
    return "Error";
  }
}

// Order matters here: wait for the first page, take a slot, check for a stop, render, then commit.
// The first page must skip the wait, because its own end is what sets primed.
co::Task<void> worker(Run& run, std::string u) {
  if (!run.urls.empty() && run.urls.front() != u) co_await run.primed.wait();
  co_await run.sem.take();
  // Runs on every way out after the slot is taken, the early return included; without it a waiting
  // worker could hang on primed or on a slot.
  struct Give {
    Run& run;
    ~Give() {
      run.primed.set();
      run.sem.give();
    }
  } give{run};
  // Checked after the waits, so that a page still queued when the stop came does not start.
  if (run.stop.is_set()) co_return;
  std::exception_ptr failed;
  try {
    co_await render_one(run.job, u);
  } catch (...) {
    failed = std::current_exception();
  }
  if (failed) {
    std::string text;
    std::string kind = short_kind(failed, text);
    say("  not rendered: " + u + " (" + kind + ": " + text.substr(0, 120) + ")");
  }
  run.primed.set();
  ++run.n;
  // render_one() leaves its rows uncommitted. All workers share one connection, so this also
  // commits what other pages have written so far.
  run.job.db.commit();
  say("  rendered " + std::to_string(run.n) + " of " + std::to_string(run.urls.size()) +
      " HTML pages");
}

// Without the pipe or the handler, TERM keeps the action it had. The watch holds a reference to
// stop, which must outlive it.
void install_stop(http::AsyncClient& loop, co::Signal& stop) {
  if (::pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = on_term;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGTERM, &sa, nullptr) != 0) return;
  // USR1 is the engine host's word to its own step: it ends this job itself.
  ::signal(SIGUSR1, SIG_IGN);
  loop.watch(g_stop_pipe[0], [&stop] {
    char buf[16];
    // Empties the pipe; because it is non-blocking, the last read fails at once instead of holding
    // up the loop.
    while (::read(g_stop_pipe[0], buf, sizeof buf) > 0) {
    }
    stop.set();
  });
}

// Chooses the render's own agent when the crawl used its default or Chrome's own, and otherwise
// the agent the crawl stored. An empty result makes main() leave the setting out of the context.
std::string user_agent(sql::Db& db) {
  std::map<std::string, std::string> s;
  for (const auto& row :
       db.query("SELECT key, value FROM settings WHERE key IN ('agent', 'user_agent')"))
    s[row[0].as_text()] = row[1].as_text();
  if (!s.count("agent") || s["agent"] == "zeltobot" ||
      (s.count("user_agent") && s["user_agent"].starts_with("Chrome's own")))
    return user_agent_text();
  return s.count("user_agent") ? s["user_agent"] : "";
}

}  // namespace

void skip(sql::Db& db, const std::string& why) {
  db.execute("INSERT OR REPLACE INTO settings VALUES('render', ?)", {"skipped: " + why});
  db.commit();
  say("@RENDER skipped: " + why);
}

// Sorting comes before grouping, so each group's first n members are its most linked; equal counts
// keep their earlier order. With n = 2, groups of 5 and 1 pages give 2 + 1 = 3, in the order of
// the group keys.
std::vector<std::string> per_group(const fs::path& run, int n) {
  checks::Crawl c(run);
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  std::stable_sort(pages.begin(), pages.end(), [&](const std::string& a, const std::string& b) {
    return c.inlinks_of(a) > c.inlinks_of(b);
  });
  std::map<std::string, std::vector<std::string>> groups;
  for (const auto& u : pages) groups[checks::template_of(c, u).first].push_back(u);
  std::vector<std::string> out;
  for (const auto& [key, members] : groups) {
    for (std::size_t k = 0; k < members.size() && k < static_cast<std::size_t>(n); ++k)
      out.push_back(members[k]);
  }
  return out;
}

void main(const JobOptions& o) {
  sql::Db db(o.run / "crawl.sqlite", {.create = false});
  db.script(SCHEMA);
  add_columns(db);
  if (!automation_present()) {
    skip(db,
         "browser automation (playwright-core) is not part of this build, so pages were not "
         "rendered");
    return;
  }
  auto start = db.query_one("SELECT value FROM settings WHERE key='start'");
  if (!start || (*start)[0].is_null()) {
    throw Error("The crawl in " + o.run.string() +
                " names no start address, so its pages cannot be rendered.");
  }
  const std::string root_host = crawl::host_of((*start)[0].as_text());
  std::vector<std::string> urls = page_list(db, o);
  // Every page the step is to render, those an earlier run rendered among
  // them: a kill keeps no count, and its readers say "1 of 61", not "1 of 1".
  const std::size_t to_render = urls.size();
  std::set<std::string> done;
  for (const auto& row : db.query("SELECT url FROM rendered WHERE state='rendered'"))
    done.insert(row[0].as_text());
  // Makes a repeated run continue where the last one ended: only pages in state "rendered" are
  // dropped, so timeouts and errors are tried again.
  std::erase_if(urls, [&](const std::string& u) { return done.count(u) > 0; });
  say("rendering " + std::to_string(urls.size()) + " HTML pages at " + rate_text(o.rps) + " URL/s");

  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), ZSTD_freeCCtx);
  // The tests follow the precedence of page_list(), so the stored text names the selection that
  // was really applied.
  std::string selection = o.group != 0    ? std::to_string(o.group) + " of each page group"
                          : o.sample != 0 ? "sample of " + std::to_string(o.sample)
                          : o.urls_file   ? "list"
                                          : "all";
  db.execute("INSERT OR REPLACE INTO settings VALUES('render', ?)", {selection});
  db.execute("INSERT OR REPLACE INTO settings VALUES('render_of', ?)", {std::to_string(to_render)});
  db.commit();

  http::AsyncClient loop;
  std::unique_ptr<browser::Child> child;
  try {
    child = std::make_unique<browser::Child>();
    child->attach(loop);
    child->launch({.headless = true});
  } catch (const Error& e) {
    // The child is null when its constructor threw. A failed launch counts as a skipped render,
    // and the job returns normally.
    if (child) child->close();
    skip(db, std::string(paths::CHROME_NAME) + " could not be started on " +
                 std::string(paths::THIS) + " (is it installed?), so pages were not rendered: " +
                 first_line(launch_failure(e), 160));
    return;
  }
  Json render = Json::object();
  render["root_host"] = root_host;
  render["trackers"] = Json::array();
  for (auto t : TRACKER_HOSTS) render["trackers"].push_back(std::string(t));
  render["headers"] = site_headers(root_host, (*start)[0].as_text());
  render["rps"] = o.rps;
  render["shared"] = true;
  Json ctx = Json::object();
  std::string ua = user_agent(db);
  if (!ua.empty()) ctx["user_agent"] = ua;
  ctx["viewport"] = Json{{"width", 1366}, {"height", 900}};
  ctx["render"] = render;
  std::string context = child->call("context", ctx, 60)["context"].get<std::string>();

  std::optional<std::string> axe;
  if (o.audit) axe = audit::axe_source();
  // A missing axe-core does not turn the audit off; the setting keeps that case apart from a full
  // audit and from none.
  db.execute("INSERT OR REPLACE INTO settings VALUES('audit', ?)",
             {!o.audit ? "no"
              : axe    ? "yes"
                       : "yes, without axe-core (not installed: npm install in tools/)"});

  Job job{*child,     loop, context, root_host, static_cast<int>(o.timeout),
          cctx.get(), db,   axe,     o.audit};
  // The workers hold references to run, and through it to job, so both must stay alive while the
  // loop runs.
  Run run{job, urls, co::Signal(loop), co::Signal(loop),
          co::Slots(loop, static_cast<int>(o.workers))};
  install_stop(loop, run.stop);
  std::size_t ended = 0;
  for (const auto& u : run.urls) {
    // The callback counts a worker as ended even if it threw; otherwise the loop below would wait
    // for it forever.
    co::spawn(worker(run, u), [&ended](std::exception_ptr) { ++ended; });
  }
  loop.run_until([&] { return ended == run.urls.size() || run.stop.is_set(); });

  if (run.stop.is_set()) {
    std::string said = "stopped: " + std::to_string(run.n) + " of " +
                       std::to_string(run.urls.size()) + " HTML pages rendered";
    db.execute("INSERT OR REPLACE INTO settings VALUES('render', ?)", {said});
    db.commit();
    say("  " + said);
    child->close();
    std::fflush(stdout);
    // Workers may still be suspended here, so the process ends without running destructors.
    // _Exit() does not flush stdio either, hence the commit, the close and the flush before it.
    std::_Exit(0);
  }
  db.commit();
  child->close();
  // Reads the whole table, so the totals include pages rendered by earlier runs.
  summary(db);
}

}  // namespace zelto::render
