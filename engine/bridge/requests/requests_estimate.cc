// "estimate get <site>" (input, optional: {"sitemap_urls": N}): how many
// URLs a full crawl of the site will meet and the disk it will take, for
// the New Crawl sheet. The rule:
//   pages      the larger of the sitemaps' URL count and the HTML pages of
//              the site's newest earlier crawl
//   urls       pages times (1 + resources per page), the resources per page
//              being the earlier crawl's other URLs over its HTML pages, or
//              RESOURCES_PER_PAGE without an earlier crawl
//   disk       urls times the bytes per URL of the earlier crawl's run
//              folder, or BYTES_PER_URL without one
// With neither a sitemap count nor an earlier crawl there is nothing to go
// on: pages, urls and disk_bytes are null.
#include <cmath>
#include <optional>

#include "core/errors.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "frame/engine_folders.h"
#include "frame/requests.h"
#include "folders/runs/zelto_runs.h"
#include "folders/runs/run_files.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

constexpr double RESOURCES_PER_PAGE = 1.5;
constexpr double BYTES_PER_URL = 50000;

struct Earlier {
  std::string run;
  long long html = 0, all = 0;
  long long bytes = 0;
};

long long folder_bytes(const fs::path& dir) {
  long long total = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) total += static_cast<long long>(it->file_size(ec));
  }
  return total;
}

// The site's newest run folder with a crawl database (run names end in the
// crawl's date and time, so the greatest name is the newest).
std::optional<Earlier> newest_crawl(const fs::path& runs, const std::string& key) {
  std::optional<fs::path> best;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(runs, ec)) {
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
    out.html = db.scalar("SELECT count(*) FROM urls WHERE kind = 'html'").as_int();
    out.all = db.scalar("SELECT count(*) FROM urls").as_int();
  } catch (const Error&) {
    return std::nullopt;
  }
  out.bytes = folder_bytes(*best);
  return out;
}

}  // namespace

std::string answer_estimate(const Words& args, const std::string& input) {
  action_of("estimate", args, {"get"});
  if (args.size() < 2 || args[1].empty()) {
    throw UsageError("The estimate request needs the site after \"get\".",
                     "usage: bridge estimate get SITE");
  }
  long long listed = 0;
  if (input.find_first_not_of(" \t\r\n") != std::string::npos) {
    Json in = Json::parse(input, nullptr, /*allow_exceptions=*/false);
    if (!in.is_object())
      throw Error("The estimate's input must be a JSON object such as {\"sitemap_urls\": 120}.");
    if (in.contains("sitemap_urls") && !in["sitemap_urls"].is_null()) {
      if (!in["sitemap_urls"].is_number_integer() || in["sitemap_urls"].get<long long>() < 0) {
        throw Error("The estimate's \"sitemap_urls\" must be a whole number of at least 0.");
      }
      listed = in["sitemap_urls"].get<long long>();
    }
  }
  std::string key = runs::host_key(args[1]);
  std::optional<Earlier> earlier = newest_crawl(engine_folders().runs, key);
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

}  // namespace zelto::bridge
