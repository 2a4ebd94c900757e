/*
 * Defines the crawl's options as process-wide globals.
 */
#include "crawl_options.h"

namespace zelto::crawl {

CrawlOptions OPTS;
// Stays below OPTS, which must be constructed before it is copied.
const CrawlOptions OPTS_DEFAULT = OPTS;
std::set<std::string> OPTS_FIXED;

}  // namespace zelto::crawl
