// The render job: opens the HTML pages of a finished crawl in Chromium,
// waits until each has settled, counts and paces its requests, keeps the
// rendered HTML, has the page audited (zelto_audit) and stores one row of
// `rendered` and one of `ledger_events` per page.
//
//   bridge -m zelto_render RUN [--sample N] [--per-group N] [--urls FILE]
//          [--rps R] [--timeout S] [--workers N] [--settle S] [--no-audit]
//
// The pages run as coroutines on one event loop that reads the browser
// program's pipe; the route rules (tracker aborts, pacing, the site's
// access headers, the shared static files, local addresses) run inside the
// browser program, which reports counts and pacing waits on the monotonic
// clock this engine uses too. TERM records how far the job got ("stopped:")
// and ends the process with status 0.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/client/async_page.h"
#include "browser/client/task.h"
#include "core/json.h"
#include "core/sqlite.h"

typedef struct ZSTD_CCtx_s ZSTD_CCtx;

namespace zelto::render {

// The table of rendered pages; main() adds the later columns to older tables.
extern const std::string SCHEMA;
inline constexpr std::string_view LATER_COLUMNS[] = {"final_url", "asks", "cookie_hosts", "audit",
                                                     "ext_resources"};

inline constexpr int NEW_S = 30;    // opening a new page
inline constexpr int PAGE_S = 360;  // the page deadline of one render
inline constexpr int IDLE_S = 5;    // the longest wait for network idle
inline constexpr int AUDIT_S = 90;  // the page audit's allowance
inline constexpr int CLOSE_S = 10;  // closing a page
// The settle limit in milliseconds (the command line's --settle x 1000).
extern double SETTLE_MS;

// Hosts of analytics, tag managers, advertising, social widgets and session
// recording; a request to one of them (or a subdomain) is aborted.
inline constexpr std::string_view TRACKER_HOSTS[] = {
    "google-analytics.com",    "analytics.google.com", "googletagmanager.com", "doubleclick.net",
    "stats.g.doubleclick.net", "connect.facebook.net", "facebook.com",         "hotjar.com",
    "static.hotjar.com",
};

// The render's user agent: the crawler's followed by " Chrome".
const std::string& user_agent_text();

// Page scripts of the render.
extern const std::string ASK_SCRIPT;
extern const std::string SETTLE_SCRIPT;
extern const std::string RENDER_END_SCRIPT;

// The page's own render end in ms since navigation start (see render_math.cc).
double render_end(double load, const std::optional<std::vector<double>>& muts, double last,
                  const std::vector<std::pair<double, double>>& res, double quiet = 500,
                  double follow = 100);
// Seconds between a and b during which at least one span was open.
double held_within(const std::vector<std::pair<double, double>>& spans, double a, double b);
// Whether one Set-Cookie value declares a cookie usable across sites.
bool third_party_cookie(std::string_view header);

// The site's access headers (allow-list header, stored site access) for
// the site's own requests, read from the secret store in this process.
// `url` is an address on the site: the stored access is kept under its site
// key (host and port), the allow-list header under the bare host.
Json site_headers(const std::string& root_host, const std::string& url);

// What every page of one job shares.
struct Job {
  browser::Child& child;
  http::AsyncClient& loop;
  std::string context;
  std::string root_host;
  int timeout = 20;
  ZSTD_CCtx* cctx = nullptr;
  sql::Db& db;
  std::optional<std::string> axe;
  bool audit = false;
  // For a page of a context without the render rules (a crawl's own): the
  // rules the page gets as its own routes.
  std::optional<Json> page_rules;
};

// Renders one page and writes its rows (without committing); the state
// "rendered", "render_timeout" or "render_error". Opening the page, a
// database write or the loss of the browser fail.
co::Task<std::string> render_one(Job& job, std::string url);

// The first n pages of every page group, most linked first.
std::vector<std::string> per_group(const std::filesystem::path& run, int n);

// "skipped: " + why into settings.render and the "@RENDER skipped: " line.
void skip(sql::Db& db, const std::string& why);

struct JobOptions {
  std::filesystem::path run;
  long long sample = 0;
  std::optional<std::filesystem::path> urls_file;
  double rps = 3;
  long long timeout = 20;
  long long workers = 2;
  bool audit = true;
  long long group = 0;
};

// The render job (returns at its end; a stop ends the process with 0).
void main(const JobOptions& o);

}  // namespace zelto::render
