// Lighthouse lab data and Chrome UX Report field data, as the Lighthouse
// job stored them in the crawl database (none when it did not run).
//
//   lighthouse_rows(c)     the sampled pages, in URL order
//   lighthouse(c, url)     the page's decompressed report; an empty object
//                          when it has none or it cannot be read
//   crux(c)                page URL -> its metrics (metric name -> p75),
//                          pages with field data only
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/json.h"
#include "crawl.h"

namespace zelto::checks {

// One page of the Lighthouse job's sample: the page family it stands for
// and its state ("ok" when its report was stored, else "error: ...").
struct LighthouseRow {
  std::string url;
  std::string family;
  std::string state;
};

std::vector<LighthouseRow> lighthouse_rows(Crawl& c);
Json lighthouse(Crawl& c, const std::string& url);
std::map<std::string, Json> crux(Crawl& c);

}  // namespace zelto::checks
