// What the Analytics 4 checks share: the landing records of the organic
// and AI-referred landing pages, and which GA4 reports are missing.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "connected.h"

namespace zelto::checks::connected {

struct Landing {
  double sessions = 0, engaged = 0, duration = 0, key_events = 0, bounced = 0, bounce_rate = 0;
  // Every row gave its engagement time (an imported file may not hold it:
  // the time is then unknown, not 0).
  bool timed = true;
  // Every row gave its bounce rate (Analytics' default landing-page export
  // has no such column: the rate is then unknown, never 0 %).
  bool bounce_known = true;
};

// Page -> landing record, in the order the pages first appear.
using Landings = std::vector<std::pair<std::string, Landing>>;

struct Ga4 {
  std::shared_ptr<const Landings> org;  // organic search
  Landings ai;                          // referred by AI assistants
  std::set<std::string> failed;         // reports that failed or a file lacked
  std::string refused;                  // why such a report is missing
  // Why the live read of the AI-referred landing pages failed, "" when it
  // did not: a kept file's figures in their place are never set beside the
  // live organic ones.
  std::string ai_failed;
};

// OR-026 and TE-004: the site's daily organic sessions and its AI-referred
// visits, each one finding on the start page at most.
void site_traffic(Frame& f, const Ga4& g);
// TE-027 and TE-028: scroll depth against the site's median, and
// AI-referred engagement against organic engagement, page by page.
void page_engagement(Frame& f, const Ga4& g);

}  // namespace zelto::checks::connected
