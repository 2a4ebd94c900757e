// The sitemaps of one site: finding them (robots.txt Sitemap lines, added
// addresses, then guessed locations), fetching each once with retries,
// reading urlsets, indexes, feeds and text lists, and the crawl's sitemap
// phase that stores what it read in the `sitemaps`, `sitemap_entries` and
// `sitemap_lastmod` tables.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../store/store.h"
#include "core/errors.h"
#include "sitemap_parse.h"

namespace zelto::crawl {

class OriginRobots;

// The most sitemaps read from one index, and the most addresses kept from
// one sitemap (the sitemap protocol's own limit); what lies beyond is left
// unread with a note.
inline constexpr std::size_t MAX_INDEX_CHILDREN = 1000;
inline constexpr std::size_t MAX_SITEMAP_URLS = 50000;
// The error of an index's sitemap on another site: recorded, never fetched.
inline constexpr std::string_view OFF_SITE = "not on the crawled site, not fetched";

// The reader's stop test answered true.
class Halted : public Error {
 public:
  Halted() : Error("The sitemaps were not read to their end because the crawl was stopped.") {}
};

// What was asked of one sitemap address, as its `sitemaps` row holds it,
// with the entries it adds.
struct SitemapFile {
  std::string url;
  std::string final;  // the address answering after redirects; empty without an answer
  int status = 0;
  std::string content_type;
  long long size = 0;
  std::string kind;
  long long n_urls = 0;
  std::string error;
  std::string source;                // "robots.txt", "added", "guessed" or the index's address
  std::vector<std::string> entries;  // normalised (or as written when that gives nothing)
  std::vector<std::pair<std::string, std::string>> lastmods;  // (entry, lastmod)
};

struct SitemapOptions {
  std::string start;                               // the site's start address
  std::function<void(const SitemapFile&)> record;  // told of every file
  std::optional<std::string> robots_txt;           // none: fetched here
  OriginRobots* robots = nullptr;                  // the crawl's rules per origin; null: read here
  double rps = 3.0;
  std::function<bool()> stop;
  int tries = 3;
  std::vector<double> waits = {2, 6};
  std::function<void(double)> sleep;          // default: a real sleep
  std::vector<std::string> added;             // further sitemap addresses
  std::vector<std::string> fallbacks;         // further guessed paths or addresses
  std::function<void(std::string_view)> say;  // notes; default: standard output
  double timeout = 30;
  std::size_t max_bytes = MAX_SITEMAP;  // the most read of one sitemap (tests lower it)
  std::size_t max_children = MAX_INDEX_CHILDREN;
  std::size_t max_urls = MAX_SITEMAP_URLS;
};

// Finds and reads the site's sitemaps, calling yield with the page
// addresses of each file that lists some (normalised, files left out).
// Throws Halted when stop answers true.
void sitemap_urls(const SitemapOptions& options,
                  const std::function<void(const std::set<std::string>&)>& yield);

struct SitemapPhase {
  long long urls = 0;   // distinct page addresses listed
  long long files = 0;  // sitemap files asked for or passed over
  bool halted = false;
};

// The crawl's sitemap phase: clears the sitemap rows and settings, reads the
// sitemaps with the crawl's robots.txt, added sitemaps and fallbacks, stores
// every file and entry, and commits. A stop by the user is stored as
// `sitemaps_not_read`.
SitemapPhase read_sitemaps(Store& st, const std::string& start, double rps = 3.0,
                           std::function<bool()> stop = {}, SitemapOptions tuning = {});

}  // namespace zelto::crawl
