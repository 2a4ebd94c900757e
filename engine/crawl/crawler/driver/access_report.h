// The access report at the end of every crawl: whether and why the site
// kept the crawler out, stored as the setting "access" and printed as one
// "@BLOCK" line. A crawl without an access problem ends with no such row.
#pragma once

#include <string>

#include "core/json.h"
#include "crawl/robots/robots.h"

namespace zelto::crawl {

class Store;

// stopped: the stop record of a refusal that ended the crawl (empty or
// null when nothing did). Returns the stored record, or null. Errors of
// the database pass to the caller.
Json access_report(Store& st, const std::string& start, const robots::Robots& rp,
                   const Json& stopped = nullptr);

// The verdict of a robots.txt that could not be read, from the stored
// robots_txt setting ("unavailable: <reason>").
Json robots_unreachable_record(Store& st);

}  // namespace zelto::crawl
