// The site's daily organic sessions in Analytics 4 (a last week well below
// the weeks before) and the visits AI assistants sent, against organic
// visits.
#include <chrono>
#include <cstdio>

#include "analytics.h"
#include "core/numbers.h"
#include "core/regex.h"

namespace zelto::checks::connected {

namespace {

constexpr double DROP = 0.7;       // recent daily sessions below this share of the earlier
constexpr std::size_t RECENT = 7;  // days
constexpr std::size_t EARLIER = 40;

using Days = std::map<std::string, double>;  // YYYYMMDD -> sessions

std::chrono::sys_days day_of(const std::string& yyyymmdd) {
  using namespace std::chrono;
  return sys_days{year{std::stoi(yyyymmdd.substr(0, 4))} / std::stoi(yyyymmdd.substr(4, 2)) /
                  std::stoi(yyyymmdd.substr(6, 2))};
}

std::string key_of(std::chrono::sys_days d) {
  std::chrono::year_month_day ymd{d};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return buf;
}

// The days read, and every missing day from the first of them to the end
// of the date range the GA4 status names, at 0 sessions.
Days daily_series(Crawl& c, const std::string& why) {
  Days days;
  for (const auto& [key, row] : c.source("ga4", "daily_organic")) {
    days[key] = number_of(row, "sessions");
  }
  static const Regex range(R"(\d{4}-\d{2}-\d{2} to (\d{4})-(\d{2})-(\d{2}))");
  auto m = range.search(why);
  if (days.empty() || !m) return days;
  const std::string end_key = m->group(1) + m->group(2) + m->group(3);
  const auto end = day_of(end_key);
  for (auto d = day_of(days.begin()->first); d <= end; d += std::chrono::days{1}) {
    days.try_emplace(key_of(d), 0);
  }
  return days;
}

Final daily_drop(Frame& f, const Ga4& g) {
  if (g.failed.count("daily-organic")) {
    return Final{{}, 0, 1, "GA4 daily organic sessions (" + g.refused + ")" + f.closing()};
  }
  Days days = daily_series(f.c, f.why);
  if (days.size() < RECENT + EARLIER) {
    return Final{{},
                 0,
                 1,
                 std::to_string(RECENT + EARLIER) + " days of GA4 daily organic sessions (" +
                     std::to_string(days.size()) + " read)"};
  }
  std::vector<double> sessions;
  for (const auto& [day, n] : days) sessions.push_back(n);
  auto mean = [&](std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i) sum += sessions[i];
    return sum / static_cast<double>(count);
  };
  const std::size_t n = sessions.size();
  const double last = mean(n - RECENT, RECENT);
  const double norm = mean(n - RECENT - EARLIER, EARLIER);
  Final out{{}, 1, 0, "GA4 daily organic sessions" + f.closing()};
  if (norm != 0 && last < DROP * norm) {
    out.findings.push_back(
        {f.home, "organic sessions averaged " + format_thousands(round_to_int(last)) +
                     " a day over the last 7 days, against " +
                     format_thousands(round_to_int(norm)) + " over the 40 before (" +
                     std::to_string(round_to_int((last / norm - 1) * 100)) + "%)"});
  }
  return out;
}

// A metric over the pooled sessions of landing records (the sessions
// raised to 1 when fewer).
double rate(const Landings& records, double Landing::*metric) {
  double sum = 0, sessions = 0;
  for (const auto& [u, l] : records) {
    sum += l.*metric;
    sessions += l.sessions;
  }
  return sum / std::max(sessions, 1.0);
}

Final ai_visits(Frame& f, const Ga4& g) {
  const std::string basis = "GA4 sessions by source" + f.closing();
  if (g.failed.count("landing-ai")) {
    return Final{{}, 0, 1, "GA4 sessions by source (" + g.refused + ")" + f.closing()};
  }
  // The live organic figures beside a kept file's AI-referred ones would
  // mix two readings: the AI half waits for its live read.
  if (!g.ai_failed.empty() && !g.failed.count("landing-organic")) {
    return Final{{},
                 0,
                 1,
                 "GA4 sessions by source (AI-referred landing pages not read: the read failed: " +
                     g.ai_failed + ")" + f.closing()};
  }
  if (g.ai.empty()) return Final{{}, 1, 0, basis + ": no AI-referred sessions"};
  double total = 0;
  for (const auto& [u, l] : g.ai) total += l.sessions;
  auto describe = [](const Landings& records) {
    return "engagement " + std::to_string(round_to_int(rate(records, &Landing::engaged) * 100)) +
           "%, " + format_fixed(rate(records, &Landing::key_events) * 100, 1) +
           " key events per 100 sessions";
  };
  // Organic figures never read are not 0: the comparison is left out.
  const bool organic = !g.failed.count("landing-organic");
  return Final{
      {{f.home, "AI-referred: " + format_thousands(round_to_int(total)) + " sessions, " +
                    describe(g.ai) +
                    (organic ? "; organic: " + describe(*g.org) : "; organic: " + g.refused)}},
      1,
      0,
      basis};
}

}  // namespace

void site_traffic(Frame& f, const Ga4& g) {
  store(f.R, "OR-026", daily_drop(f, g));
  store(f.R, "TE-004", ai_visits(f, g));
}

}  // namespace zelto::checks::connected
