// The after-crawl fetch check group: five checks over what the extra fetch
// step (zelto_fetch) stored as probe rows, and over the AI bot view.
//
//   IN-112  host variants' robots.txt against the canonical host's
//   IN-087  separate mobile pages and their canonical back
//   TE-039  the IndexNow key file
//   IN-008B pages rendered again without the resources robots.txt blocks
//   TE-034  user-triggered AI fetchers refused where robots.txt allows them
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::fetches_group {

extern const Table EXPECT;
extern const Table SEVERITY;
// The user-triggered AI fetchers TE-034 judges, in order.
extern const std::vector<std::string> LIVE;

// The rule texts of a robots.txt ("user-agent *: disallow: /x"), so that two
// files compare regardless of order, comments and the case of names.
std::set<std::string> rules(std::string_view txt);

// What every section shares: the probe rows read once, whether the extra
// requests ran for this crawl, and the not-made basis.
struct Frame {
  std::vector<Probe> probes;
  bool fetched = false;
  std::vector<Probe> rows(std::string_view purpose) const;
};
inline constexpr std::string_view WHY = "the extra requests after the crawl (zelto_fetch)";

Final host_variants(Crawl& c, const Frame& f);
Final mobile_pages(Crawl& c, const Frame& f);
Final key_file(Crawl& c, const Frame& f);
Final blocked_resources(Crawl& c, const Frame& f);
Final ai_fetchers(Crawl& c);

Results run(Crawl& c);

}  // namespace zelto::checks::fetches_group
