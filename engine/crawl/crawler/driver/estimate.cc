#include "driver/estimate.h"

#include <cmath>
#include <optional>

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

// The site's newest run folder with a crawl database (run names end in the
// crawl's date and time, so the greatest name is the newest).
std::optional<Earlier> newest_crawl(const fs::path& runs_dir, const std::string& key) {
  std::optional<fs::path> best;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(runs_dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.starts_with(".") || name.starts_with("_")) continue;
    if (!fs::is_regular_file(e.path() / "crawl.sqlite")) continue;
    if (runs::host_of_run(e.path()) != key) continue;
    if (!best || name > best->filename().string()) best = e.path();
  }
  if (!best) return std::nullopt;
  Earlier out;
  out.run = best->filename().string();
  try {
    sql::Db db(*best / "crawl.sqlite", {.read_only = true, .create = false});
    // What the crawl asked the site for: the URLs it left out (robots.txt,
    // exclusions, other sites) are not part of the next crawl's size.
    out.html =
        db.scalar(std::string("SELECT count(*) FROM urls WHERE kind = 'html' AND ") + REQUESTED)
            .as_int();
    out.all = db.scalar(std::string("SELECT count(*) FROM urls WHERE ") + REQUESTED).as_int();
  } catch (const Error&) {
    return std::nullopt;
  }
  out.bytes = static_cast<long long>(folder_bytes(*best));
  return out;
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
