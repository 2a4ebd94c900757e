// The crawl options record: the scope and queueing options of the crawl
// this process runs (one crawl per process). The layers that obey it (the
// scope test, the rewrite, image sampling, the queue, the sitemaps) read it
// here; the driver fills it from the command line and the stored record
// (driver/options.h).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/regex.h"

namespace zelto::crawl {

// A user pattern (include, exclude, live exclusion): compiled once, keeps
// its text for the stored record.
using Pattern = Regex;

// One rewrite rule: every match of pattern is replaced by the expanded
// replacement template (\1, \g<name>…).
struct RewriteRule {
  Pattern pattern;
  std::string replacement;
};

// The 17 options, in the order of the stored JSON text.
struct CrawlOptions {
  std::vector<Pattern> include;
  std::vector<Pattern> exclude;
  long long max_depth = 0;
  std::set<std::string> skip;            // "images", "css", "js", "pdf"
  std::set<std::string> skip_positions;  // "menu", "footer", "filters"
  std::vector<std::string> sitemaps;
  std::vector<std::string> sitemap_fallbacks;
  bool drop_params = false;
  bool follow_nofollow = false;
  bool no_discover = false;
  std::vector<RewriteRule> rewrite;
  bool lower = false;
  long long max_url_len = 0;
  long long max_query = 0;
  long long max_folder = 0;
  std::string order = "pages";  // "pages" or "depth"
  long long sample_images = 0;
};

// The running crawl's options; read by the scope test, the rewrite, image
// sampling and the crawl driver, changed only on the crawl's own thread.
extern CrawlOptions OPTS;
// The defaults, copied when the module loads.
extern const CrawlOptions OPTS_DEFAULT;
// Keys the present command line set explicitly (only ever "order").
extern std::set<std::string> OPTS_FIXED;

}  // namespace zelto::crawl
