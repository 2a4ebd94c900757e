// Organic landing pages in Google Analytics 4 with little engagement, a
// high bounce rate, or a form and no key events. Rows of one page that differ only in their query
// or fragment fold into one landing record; the merged bounce rate is the session-weighted mean.
#include <algorithm>
#include <memory>

#include "analytics.h"
#include "core/numbers.h"

namespace zelto::checks::connected {

namespace {

constexpr double MIN_SESSIONS = 10;
constexpr double SHORT_ENGAGEMENT = 10;  // seconds a session, or less
constexpr double HIGH_BOUNCE = 0.8;

// A form a visitor fills in: not a search form, not in the page's header,
// footer, navigation or aside, with a field to type into.
constexpr const char* FORM =
    "boolean(//form[not(@role='search')][not(ancestor::footer or ancestor::header or "
    "ancestor::nav or ancestor::aside)][.//input[not(@type='hidden') and not(@type='search')] or "
    ".//textarea])";

Landings landing(Crawl& c, const std::string& kind) {
  Landings out;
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
    if (row.is_object() && row.contains("userEngagementDuration") &&
        !row["userEngagementDuration"].is_null()) {
      l.duration += number_of(row, "userEngagementDuration");
    } else {
      l.timed = false;
    }
    l.key_events += number_of(row, "keyEvents");
    if (row.is_object() && row.contains("bounceRate") && !row["bounceRate"].is_null()) {
      l.bounced += number_of(row, "bounceRate") * number_of(row, "sessions");
    } else {
      l.bounce_known = false;
    }
  }
  for (auto& [u, l] : out) l.bounce_rate = l.sessions == 0 ? 0 : l.bounced / l.sessions;
  return out;
}

std::string sessions_text(const Landing& l) {
  return format_thousands(round_to_int(l.sessions)) + " organic sessions";
}

// OR-024: judged in the site stage, once the page pass has told which
// landing pages carry a form; the GA4 status text is fixed when it is made.
Outcome key_events(Crawl& c, std::shared_ptr<const Landings> org, const std::string& why) {
  auto landed = std::make_shared<std::vector<std::string>>();
  for (const auto& [u, l] : *org) {
    if (l.sessions > 0) landed->push_back(u);
  }
  std::sort(landed->begin(), landed->end());
  std::vector<std::string> html;
  for (const std::string& u : *landed) {
    if (c.html().count(u)) html.push_back(u);
  }
  auto forms = c.collect<bool>(
      [](const std::string&, const Doc* d) { return d && d->root().xpath_bool(FORM); }, html);
  return c.later([org, landed, forms, why]() -> Outcome {
    double total = 0;
    for (const auto& [u, l] : *org) total += l.key_events;
    const std::int64_t n = static_cast<std::int64_t>(landed->size());
    if (total == 0) {
      return Final{{},
                   0,
                   n == 0 ? 1 : n,
                   "key events in GA4 (none in any organic session: mark the events that matter "
                   "as key events in GA4 Admin first) (" +
                       why + ")"};
    }
    std::map<std::string, const Landing*> by_page;
    for (const auto& [u, l] : *org) by_page[u] = &l;
    Final out{{}, 0, 0, "GA4 organic landing pages with a form (" + why + ")"};
    for (const std::string& u : *landed) {
      auto it = forms->find(u);
      if (it == forms->end() || !it->second) continue;
      ++out.judged;
      const Landing& l = *by_page.at(u);
      if (l.key_events == 0) {
        out.findings.push_back({u, format_thousands(round_to_int(l.sessions)) +
                                       " organic sessions, 0 key events, on a page with a form"});
      }
    }
    out.not_checkable = n - out.judged;
    return out;
  });
}

}  // namespace

void analytics(Frame& f) {
  Ga4 g;
  g.failed = listed(f.c, "source_ga4_failed");
  g.refused = missing_because(f.c, "ga4", "GA4 refused the report");
  g.org = std::make_shared<const Landings>(landing(f.c, "landing_organic"));
  g.ai = landing(f.c, "landing_ai");
  g.ai_failed = part_failure(f.c, "ga4", "landing-ai", false);
  if (g.failed.count("landing-organic")) {
    // Beside a live read that failed, a file of AI-referred pages alone:
    // no organic figure was read, so none is judged as if it were 0.
    const Final missing{{}, 0, 1, "GA4 organic landing pages (" + g.refused + ")" + f.closing()};
    for (const char* id : {"OR-002", "OR-006", "OR-024"}) store(f.R, id, missing);
    site_traffic(f, g);
    page_engagement(f, g);
    return;
  }
  const Landings& org = *g.org;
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
  std::int64_t untimed = 0, unbounced = 0;
  for (const auto& [u, l] : land) {
    untimed += l.timed ? 0 : 1;
    unbounced += l.bounce_known ? 0 : 1;
  }
  Final engagement{{},
                   judged - untimed,
                   few + untimed,
                   untimed == 0 ? basis
                                : basis + "; " + std::to_string(untimed) +
                                      " pages without their engagement time (the imported file "
                                      "has no engagement column Zelto reads)"};
  Final bounce{{},
               judged - unbounced,
               few + unbounced,
               unbounced == 0 ? basis
                              : basis + "; " + std::to_string(unbounced) +
                                    " pages without their bounce rate (the imported file has no "
                                    "bounce rate column: add Bounce rate to the Analytics report "
                                    "before exporting it)"};
  for (const auto& [u, l] : land) {
    double average = l.sessions == 0 ? 0 : l.duration / l.sessions;
    if (l.timed && average <= SHORT_ENGAGEMENT) {
      engagement.findings.push_back({u, std::to_string(round_to_int(average)) +
                                            " s average engagement over " + sessions_text(l)});
    }
    if (l.bounce_known && l.bounce_rate >= HIGH_BOUNCE) {
      bounce.findings.push_back({u, "bounce rate " +
                                        std::to_string(round_to_int(l.bounce_rate * 100)) +
                                        "% over " + sessions_text(l)});
    }
  }
  store(f.R, "OR-002", engagement);
  store(f.R, "OR-006", bounce);
  store(f.R, "OR-024", key_events(f.c, g.org, f.why));
  site_traffic(f, g);
  page_engagement(f, g);
}

}  // namespace zelto::checks::connected
