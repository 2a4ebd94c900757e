// How many URLs a full crawl of a site will meet and the disk it will take,
// for the New Crawl sheet (the engine host's "estimate get <site>"). The rule:
//   pages      the larger of the sitemaps' URL count and the HTML pages the
//              site's newest earlier crawl requested
//   urls       pages times (1 + resources per page), the resources per page
//              being the other URLs that crawl requested over its HTML
//              pages, or RESOURCES_PER_PAGE without an earlier crawl; URLs
//              a crawl left out (robots.txt, exclusions) count for neither
//   disk       urls times the bytes per URL of the earlier crawl's run
//              folder, or BYTES_PER_URL without one
// With neither a sitemap count nor an earlier crawl there is nothing to go
// on: pages, urls and disk_bytes are null.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::crawl {

// The estimate as JSON text for `site`, whose sitemaps list `listed`
// addresses; earlier crawls of the site are looked for in `runs_dir`.
std::string estimate(const std::string& site, long long listed,
                     const std::filesystem::path& runs_dir);

}  // namespace zelto::crawl
