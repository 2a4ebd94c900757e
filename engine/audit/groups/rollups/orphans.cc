// LI-021: pages a sitemap or Search Console lists, that answer 200 and are
// indexable, but that no followed internal link reaches.
#include <map>

#include "audit/base/runners.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "rollups.h"

namespace zelto::checks::rollups_group {
namespace {

constexpr const char* kSitemap = "the sitemap";

// Candidate URL -> the source that lists it (a sitemap first).
std::map<std::string, std::string> candidates(Crawl& c) {
  std::map<std::string, std::string> out;
  c.each_sitemap_url([&](const std::string& url) { out.emplace(url, kSitemap); });
  c.db.each("SELECT url, source FROM source_pages", {}, [&](const sql::Row& row) {
    auto stored = row[0].as_text();
    auto key = normalize(stored);
    out.emplace(key.empty() ? stored : key, row[1].maybe_text().value_or(""));
    return true;
  });
  return out;
}

}  // namespace

Final orphans(Crawl& c) {
  bool sources = c.has_table("source_pages");
  // The candidates in URL order: merged into a map when outside sources
  // list pages too, else read from the sitemaps as they are stored.
  std::map<std::string, std::string> listed;
  if (sources) listed = candidates(c);
  const std::string sitemap = kSitemap;
  auto each_listed = [&](auto&& fn) {
    if (sources) {
      for (const auto& [url, source] : listed) fn(url, source);
    } else {
      c.each_sitemap_url([&](const std::string& url) { fn(url, sitemap); });
    }
  };
  std::int64_t total = 0;
  auto why = partial_graph(c);
  if (why || !c.has_links()) {
    each_listed([&](const std::string&, const std::string&) { ++total; });
    if (why) return {{}, 0, total, *why};
    return {{}, 0, total, "links (none in this crawl)"};
  }
  const PageList& reached = c.reached();
  const auto& resp = c.resp();
  const auto& indexable = c.indexable();
  // A page not read is walked with the links a crawl last read on it, so
  // each finding stands on its own page.
  Final f;
  f.named = true;
  each_listed([&](const std::string& url, const std::string& source) {
    ++total;
    if (reached.contains(url) || !resp.count(url)) return;
    ++f.judged;
    if (indexable.contains(url))
      f.findings.push_back(
          {url, "found in " + source +
                    ", no followed internal link from the pages the start page leads to reaches "
                    "it (directly or through a redirect; nofollow links and a page's links to "
                    "itself do not count), and it answers 200 and is indexable"});
  });
  f.not_checkable = total - f.judged;
  f.needs = std::string("URLs from the sitemap") +
            (sources ? ", Search Console and logs" : " (Search Console and logs not connected)") +
            " + links";
  return f;
}

}  // namespace zelto::checks::rollups_group
