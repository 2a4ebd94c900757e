// Pages whose views reach the end of the page far less often than the
// site's median page, and landing pages where visitors sent by AI
// assistants engage clearly less than organic visitors.
#include <algorithm>

#include "analytics.h"
#include "core/numbers.h"

namespace zelto::checks::connected {

namespace {

// Judges two ratios from Google Analytics rows: scroll events per view on a page, and engaged
// sessions per session on a landing page. page_engagement runs both checks and stores their
// results under their ids. Each check first returns an unjudged result, with the reason in its
// needs text, when a report it depends on failed. After that it compares pages and words its
// findings through percent. Both read the shared Ga4 record of failures, so that record has to be
// filled before the call.
constexpr double MIN_VIEWS = 50;
constexpr double MIN_COMPARE = 20;  // sessions from each source
constexpr double ENGAGEMENT_GAP = 0.2;
// The report of the landing pages AI assistants referred visitors to.
constexpr const char* AI_REPORT = "landing-ai";

// Rows are keyed by the normalized address so that the scroll and views tables can be joined on
// it. When two keys normalize alike, the row read later replaces the earlier one; they are not
// added up.
std::map<std::string, Json> by_page(Crawl& c, const std::string& table) {
  std::map<std::string, Json> out;
  for (auto& [key, row] : c.source("ga4", table)) out[normal(key)] = row;
  return out;
}

// Takes its own copy because sorting reorders it. An even count averages the two middle values:
// 10, 20, 40, 80 gives 30.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string percent(double fraction) {
  return std::to_string(round_to_int(fraction * 100));
}

Final scroll_depth(Frame& f, const Ga4& g) {
  const auto scroll = by_page(f.c, "scroll");
  const auto views = by_page(f.c, "views");
  std::map<std::string, double> ratio;
  for (const auto& [u, row] : views) {
    double seen = number_of(row, "screenPageViews");
    // Pages with few views are left out of the median as well as the judging. This also keeps the
    // division below away from zero.
    if (seen < MIN_VIEWS) continue;
    auto it = scroll.find(u);
    // A page with enough views but no scroll row counts as 0, so it can still be reported.
    ratio[u] = (it == scroll.end() ? 0 : number_of(it->second, "eventCount")) / seen;
  }
  std::vector<double> values;
  for (const auto& [u, r] : ratio) values.push_back(r);
  const double med = median(values);
  // The number of pages left unjudged if the check stops early, raised to 1 so that an unjudged
  // result never counts nothing.
  const std::int64_t n = ratio.empty() ? 1 : static_cast<std::int64_t>(ratio.size());
  if (g.failed.count("scroll") || g.failed.count("views")) {
    return Final{{}, 0, n, "GA4 scroll events and views (" + g.refused + ")" + f.closing()};
  }
  double events = 0;
  for (const auto& [u, row] : scroll) events += number_of(row, "eventCount");
  // The sum covers every scroll row, including pages under the view minimum. Without this exit, a
  // site that records no scrolls would have a median of 0 and pass as judged with no findings.
  if (events == 0) {
    return Final{{},
                 0,
                 n,
                 "GA4 scroll events (none recorded: turn on the scroll event of enhanced "
                 "measurement)" +
                     f.closing()};
  }
  Final out{
      {}, static_cast<std::int64_t>(ratio.size()), 0, "GA4 scroll events and views" + f.closing()};
  for (const auto& [u, r] : ratio) {
    // Strictly under half the median: with a median of 0.6, a page at 0.25 is reported and one at
    // 0.3 is not.
    if (med != 0 && r < med / 2) {
      out.findings.push_back({u, percent(r) + "% of views reach 90% of the page, against " +
                                     percent(med) + "% for the site"});
    }
  }
  return out;
}

Final ai_engagement(Frame& f, const Ga4& g) {
  if (g.failed.count("landing-organic")) {
    return Final{{}, 0, 1, "GA4 organic landing pages (" + g.refused + ")" + f.closing()};
  }
  // Without the AI-referred landing pages no page is judged: none of them
  // is an AI visitor's page that engages as well as search's.
  if (g.failed.count(AI_REPORT) || !g.ai_failed.empty()) {
    const std::string why = g.ai_failed.empty() ? g.refused : g.ai_failed;
    return Final{{},
                 0,
                 1,
                 "GA4 AI-referred landing pages (" + why + ")" + f.closing(),
                 {{"", Unread::SOURCE, std::string("ga4.") + AI_REPORT}}};
  }
  // Both containers hold pointers into g, not copies, so they are valid only while g's landing
  // records stay in place.
  std::map<std::string, const Landing*> organic;
  for (const auto& [u, l] : *g.org) organic[u] = &l;
  std::vector<std::pair<std::string, const Landing*>> ai;
  for (const auto& [u, l] : g.ai) ai.push_back({u, &l});
  std::sort(ai.begin(), ai.end());
  auto er = [](const Landing& l) { return l.engaged / l.sessions; };
  Final out{{},
            0,
            0,
            "GA4 landing pages with " + std::to_string(static_cast<int>(MIN_COMPARE)) +
                " or more sessions from each source" + f.closing()};
  for (const auto& [u, l] : ai) {
    auto it = organic.find(u);
    // The lookup result is tested before it is dereferenced, so the order of these conditions
    // matters. The session minimum also keeps er from dividing by zero.
    if (l->sessions < MIN_COMPARE || it == organic.end() || it->second->sessions < MIN_COMPARE) {
      continue;
    }
    ++out.judged;
    double from_ai = er(*l), from_search = er(*it->second);
    // The gap is in absolute share, not relative: 35% against 60% is reported since 0.35 is below
    // 0.4, while 45% against 60% is not.
    if (from_ai < from_search - ENGAGEMENT_GAP) {
      out.findings.push_back({u, percent(from_ai) + "% of AI-referred sessions were engaged, " +
                                     percent(from_search) + "% of organic sessions"});
    }
  }
  return out;
}

}  // namespace

void page_engagement(Frame& f, const Ga4& g) {
  store(f.R, "TE-027", scroll_depth(f, g));
  store(f.R, "TE-028", ai_engagement(f, g));
}

}  // namespace zelto::checks::connected
