#include "driver/estimate.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"

namespace zelto::crawl {
namespace fs = std::filesystem;

namespace {

// Without an earlier crawl: the images, style sheets, scripts and files a
// site adds per HTML page. CSS, scripts and shared images are requested
// once for the whole site, so only each page's own images add up: half a
// resource a page, not one per file a page uses.
constexpr double RESOURCES_PER_PAGE = 0.5;
constexpr double BYTES_PER_URL = 50000;
constexpr const char* REQUESTED = "state IN ('fetched', 'failed')";

struct Earlier {
  std::string run;
  long long html = 0, all = 0;
  long long bytes = 0;
};

// HTML pages as every count of the window has them: answers 200 with an
// HTML body. Redirects and errors of HTML addresses are URLs, not pages.
constexpr const char* HTML_PAGES =
    "SELECT count(*) FROM responses WHERE status = 200 AND content_type LIKE 'text/html%'";

// The site's run folders with a crawl database, newest first (run names
// end in the crawl's date and time, so the greatest name is the newest).
std::vector<fs::path> site_runs(const fs::path& runs_dir, const std::string& key) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(runs_dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(".") || name.starts_with("_")) continue;
    if (!fs::is_regular_file(e.path() / "crawl.sqlite")) continue;
    if (runs::host_of_run(e.path()) != key) continue;
    out.push_back(e.path());
  }
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    return a.filename().string() > b.filename().string();
  });
  return out;
}

std::optional<Earlier> sized(const fs::path& dir) {
  Earlier out;
  out.run = dir.filename().string();
  try {
    sql::Db db(dir / "crawl.sqlite", {.read_only = true, .create = false});
    // What the crawl asked the site for: the URLs it left out (robots.txt,
    // exclusions, other sites) are not part of the next crawl's size.
    out.all = db.scalar(std::string("SELECT count(*) FROM urls WHERE ") + REQUESTED).as_int();
    out.html = db.has_table("responses")
                   ? db.scalar(HTML_PAGES).as_int()
                   : db.scalar(std::string("SELECT count(*) FROM urls WHERE kind = 'html' AND ") +
                               REQUESTED)
                         .as_int();
  } catch (const Error&) {
    return std::nullopt;
  }
  out.bytes = static_cast<long long>(folder_bytes(dir));
  return out;
}

// The crawl the next one is sized from: the site's newest crawl of the
// whole site that ended whole (a sample, a stopped crawl or one cut by its
// URL limit is not the site's size), else its newest crawl.
std::optional<Earlier> newest_crawl(const fs::path& runs_dir, const std::string& key) {
  const std::vector<fs::path> dirs = site_runs(runs_dir, key);
  for (const fs::path& dir : dirs) {
    if (runs::ended_whole(runs::crawl_entry(dir))) return sized(dir);
  }
  if (dirs.empty()) return std::nullopt;
  return sized(dirs.front());
}

}  // namespace

std::string estimate(const std::string& site, long long listed, const fs::path& runs_dir) {
  std::string key = runs::host_key(site);
  std::optional<Earlier> earlier = newest_crawl(runs_dir, key);
  long long pages = std::max(listed, earlier ? earlier->html : 0);
  double per_page = earlier && earlier->html > 0
                        ? static_cast<double>(earlier->all - earlier->html) / earlier->html
                        : RESOURCES_PER_PAGE;
  double per_url = earlier && earlier->all > 0 ? static_cast<double>(earlier->bytes) / earlier->all
                                               : BYTES_PER_URL;
  Json basis = {{"sitemap_urls", listed},
                {"earlier_run", earlier ? Json(earlier->run) : Json(nullptr)},
                {"resources_per_page", per_page},
                {"bytes_per_url", std::llround(per_url)}};
  if (pages == 0) {
    return dumps(
        Json{{"pages", nullptr}, {"urls", nullptr}, {"disk_bytes", nullptr}, {"basis", basis}});
  }
  long long urls = std::llround(static_cast<double>(pages) * (1 + per_page));
  return dumps(Json{{"pages", pages},
                    {"urls", urls},
                    {"disk_bytes", std::llround(static_cast<double>(urls) * per_url)},
                    {"basis", basis}});
}

}  // namespace zelto::crawl
