// The crawl a site word reads, for the terminal command and the MCP server
// alike: a crawl's own name first, else the site's newest crawl of the
// whole site that ended whole, from entries of sites() (newest first).
#include "core/numbers.h"
#include "core/site.h"
#include "runs.h"

namespace zelto::runs {

namespace {

std::string urls_counted(long long n) {
  return format_thousands(n) + (n == 1 ? " URL" : " URLs");
}

}  // namespace

std::string partial_words(const Json& crawl) {
  const std::string state = crawl.value("state", std::string());
  if (state == "running") return "is still running";
  if (state == "interrupted") return "did not end";
  if (state != "stopped") return "";
  const Json urls = crawl.value("urls", Json(0)), left = crawl.value("left", Json(0));
  const long long fetched = urls.is_number() ? urls.get<long long>() : 0;
  const long long queued = left.is_number() ? left.get<long long>() : 0;
  if (queued <= 0) return "stopped early at " + urls_counted(fetched);
  return "stopped early at " + format_thousands(fetched) + " of " + urls_counted(fetched + queued);
}

bool ended_whole(const Json& crawl) {
  return crawl.value("kind", std::string()) == "crawl" &&
         crawl.value("state", std::string()) != "damaged" && partial_words(crawl).empty();
}

Json pick_crawl(const Json& crawls, const std::string& ref, bool* exact) {
  if (exact) *exact = false;
  for (const Json& c : crawls) {
    if (c.value("run", std::string()) == ref) {
      if (exact) *exact = true;
      return c;
    }
  }
  // Any spelling of the site ("127.0.0.1:8080", "127.0.0.1_8080", a start
  // address) finds its crawls, and only that port's.
  const Site site = site_of(ref);
  // The site's newest crawl of the whole site that ended whole; a watch,
  // list, sections or sample crawl, an import, a crawl stopped early or one
  // still running only when the site has no such crawl, a damaged crawl only
  // when it has no other.
  Json first = nullptr, damaged = nullptr;
  for (const Json& c : crawls) {
    const std::string host = c.value("host", std::string());
    if (site.empty() || site_of(host) != site) continue;
    const std::string state = c.value("state", std::string());
    if (state == "damaged") {
      if (damaged.is_null()) damaged = c;
      continue;
    }
    if (ended_whole(c)) return c;
    if (first.is_null()) first = c;
  }
  return first.is_null() ? damaged : first;
}

}  // namespace zelto::runs
