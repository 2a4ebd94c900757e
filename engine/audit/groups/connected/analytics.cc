// Organic landing pages in Google Analytics 4 with little engagement or a
// high bounce rate. Rows of one page that differ only in their query or
// fragment fold into one landing record; the merged bounce rate is the
// session-weighted mean.
#include <algorithm>

#include "connected.h"
#include "core/numbers.h"

namespace zelto::checks::connected {

namespace {

constexpr double MIN_SESSIONS = 10;
constexpr double SHORT_ENGAGEMENT = 10;  // seconds a session, or less
constexpr double HIGH_BOUNCE = 0.8;

struct Landing {
  double sessions = 0, engaged = 0, duration = 0, key_events = 0, bounced = 0, bounce_rate = 0;
};

// Page -> landing record, in the order the pages first appear.
std::vector<std::pair<std::string, Landing>> landing(Crawl& c, const std::string& kind) {
  std::vector<std::pair<std::string, Landing>> out;
  std::map<std::string, std::size_t> at;
  for (const auto& [key, row] : c.source("ga4", kind)) {
    if (key.find("(not set)") != std::string::npos) continue;
    std::string page = key.substr(0, key.find('?'));
    page = page.substr(0, page.find('#'));
    std::string u = normalize(page);
    if (u.empty()) u = key;
    auto [it, fresh] = at.try_emplace(u, out.size());
    if (fresh) out.push_back({u, Landing{}});
    Landing& l = out[it->second].second;
    l.sessions += number_of(row, "sessions");
    l.engaged += number_of(row, "engagedSessions");
    l.duration += number_of(row, "userEngagementDuration");
    l.key_events += number_of(row, "keyEvents");
    l.bounced += number_of(row, "bounceRate") * number_of(row, "sessions");
  }
  for (auto& [u, l] : out) l.bounce_rate = l.sessions == 0 ? 0 : l.bounced / l.sessions;
  return out;
}

std::string sessions_text(const Landing& l) {
  return format_thousands(round_to_int(l.sessions)) + " organic sessions";
}

}  // namespace

void analytics(Frame& f) {
  auto org = landing(f.c, "landing_organic");
  std::vector<std::pair<std::string, Landing>> land;
  std::int64_t few = 0;
  for (const auto& [u, l] : org) {
    if (l.sessions >= MIN_SESSIONS) {
      land.push_back({u, l});
    } else if (l.sessions > 0) {
      ++few;
    }
  }
  std::sort(land.begin(), land.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::string basis = "GA4 organic landing pages with " +
                            std::to_string(static_cast<int>(MIN_SESSIONS)) + " or more sessions" +
                            f.closing();
  const std::int64_t judged = static_cast<std::int64_t>(land.size());
  Final engagement{{}, judged, few, basis};
  Final bounce{{}, judged, few, basis};
  for (const auto& [u, l] : land) {
    double average = l.sessions == 0 ? 0 : l.duration / l.sessions;
    if (average <= SHORT_ENGAGEMENT) {
      engagement.findings.push_back({u, std::to_string(round_to_int(average)) +
                                            " s average engagement over " + sessions_text(l)});
    }
    if (l.bounce_rate >= HIGH_BOUNCE) {
      bounce.findings.push_back({u, "bounce rate " +
                                        std::to_string(round_to_int(l.bounce_rate * 100)) +
                                        "% over " + sessions_text(l)});
    }
  }
  store(f.R, "OR-002", engagement);
  store(f.R, "OR-006", bounce);
}

}  // namespace zelto::checks::connected
