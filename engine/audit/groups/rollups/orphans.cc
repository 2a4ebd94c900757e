// LI-021: pages a sitemap or Search Console lists, that answer 200 and are
// indexable, but that no followed internal link reaches.
#include <map>

#include "audit/base/helpers.h"
#include "audit/base/runners.h"
#include "rollups.h"

namespace zelto::checks::rollups_group {
namespace {

constexpr const char* kSitemap = "the sitemap";

// Candidate URL -> the source that lists it (a sitemap first).
std::map<std::string, std::string> candidates(Crawl& c, bool sources) {
  std::map<std::string, std::string> out;
  for (const auto& e : c.sitemap_entries().entries) out.emplace(e.url, kSitemap);
  if (!sources) return out;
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
  auto listed = candidates(c, sources);
  auto total = static_cast<std::int64_t>(listed.size());
  if (auto why = partial_graph(c)) return {{}, 0, total, *why};
  if (!c.has_links()) return {{}, 0, total, "links (none in this crawl)"};
  const PageList& reached = c.reached();
  const auto& resp = c.resp();
  const auto& indexable = c.indexable();
  Final f;
  for (const auto& [url, source] : listed) {
    if (reached.contains(url) || !resp.count(url)) continue;
    ++f.judged;
    if (indexable.contains(url))
      f.findings.push_back(
          {url, "found in " + source +
                    ", no followed internal link from the pages the start page leads to reaches "
                    "it (directly or through a redirect; nofollow links and a page's links to "
                    "itself do not count), and it answers 200 and is indexable"});
  }
  f.not_checkable = total - f.judged;
  f.needs = std::string("URLs from the sitemap") +
            (sources ? ", Search Console and logs" : " (Search Console and logs not connected)") +
            " + links";
  return f;
}

}  // namespace zelto::checks::rollups_group
