// The families of requests of the extra fetch step, in the order the run
// sequence calls them, and the state they share.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "after_crawl.h"
#include "crawl/robots/robots.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::fetch {

// What one run hands every family.
struct Step {
  sql::Db& db;
  http::Client& client;
  Polite& pacer;
  Clock clock;
  std::string start;
  std::string start_host;
  AddressGuard& guard;
  // robots.txt rules of the hosts found in pages, asked once per origin.
  std::map<std::string, robots::Robots> host_rules;
};

// robots.txt of every host variant; writes `host_variants`.
void host_variant_family(Step& s, const std::vector<std::string>& hosts);
// The separate mobile pages announced by crawled pages; writes `mobile_alternates`.
void mobile_alternate_family(Step& s, checks::Crawl& c);
// The IndexNow key file; writes `indexnow_key`.
void key_file_family(Step& s, const robots::Robots& rules, const std::string& key);
// A sample of the site's images when it licenses them; returns its size.
int image_sample(Step& s, checks::Crawl& c, const std::string& run, const robots::Robots& rules);
// robots.txt of the hosts rendered pages load resources from, and the
// pages that robots.txt keeps resources from.
void blocked_resources(Step& s, checks::Crawl& c);

// robots.txt rules of url's origin, fetched once through the step's client
// and pacer; the fetch's status and text come back through the pointers.
const robots::Robots& rules_of_origin(Step& s, const std::string& origin,
                                      std::string* status = nullptr, std::string* text = nullptr);
// scheme "://" network location of url, as written.
std::string origin_of(const std::string& url);

}  // namespace zelto::fetch
