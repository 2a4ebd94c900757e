// The server log checks that compare periods of the log: the search bots'
// redirects and errors (TE-040), URLs never seen before (TE-052) and
// Googlebot's recrawl pace (TE-045).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/numbers.h"
#include "logs.h"

namespace zelto::checks::logs_group {
namespace {

// A class has to be strictly above this share of the recent requests: 10 bad answers in 1,000 are
// exactly 1% and do not count as a rise.
constexpr double kLeastShare = 0.01;
constexpr double kLeastNewPerDay = 10;
// The order of this list is the order of the clauses inside a TE-040 finding, so server errors are
// named first.
constexpr const char* kClasses[] = {"5xx", "4xx", "3xx"};

// Gives an empty object when the key is absent or holds another type, so callers can look up and
// iterate without checks of their own. The result is a reference and the fallback is static, so
// neither is a temporary.
const Json& object_member(const Json& record, const char* key) {
  static const Json empty = Json::object();
  return record.contains(key) && record[key].is_object() ? record[key] : empty;
}

// snprintf cuts a value too long for the buffer instead of writing past its end.
std::string fixed1(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// A whole number, ties to even, with thousands separators.
std::string whole(double v) {
  // nearbyint follows the current rounding mode, by default ties to even: 10.5 becomes 10 and 11.5
  // becomes 12.
  return format_thousands(static_cast<std::int64_t>(std::nearbyint(v)));
}

// `earlier` followed by `recent` is `all`, in sorted order, with no day in both.
struct Days {
  std::vector<std::string> all, recent, earlier;
};

Days days_of(const Json& daily) {
  Days d;
  for (const auto& [day, _] : daily.items()) d.all.push_back(day);
  // The keys are sorted as text, so they must be written in a form whose text order is date order,
  // such as year-month-day.
  std::sort(d.all.begin(), d.all.end());
  // Counts days present in the log, not calendar days, so a gap is stepped over. 20 days give 13
  // earlier and 7 recent; with fewer than 7, all are recent and `earlier` is empty.
  auto split = d.all.size() >= RECENT_DAYS ? d.all.end() - RECENT_DAYS : d.all.begin();
  d.earlier.assign(d.all.begin(), split);
  d.recent.assign(split, d.all.end());
  return d;
}

// The search bots' requests over some days: all answers, or one class.
std::int64_t search_count(const Json& daily, const std::vector<std::string>& days,
                          const char* only = nullptr) {
  std::int64_t n = 0;
  for (const auto& day : days) {
    // The days come from the keys of `daily` itself, so the entry exists, but its value may still
    // be something other than an object.
    const Json& bots = daily[day];
    if (!bots.is_object()) continue;
    for (const auto& bot : SEARCH) {
      if (!bots.contains(bot) || !bots[bot].is_object()) continue;
      for (const auto& [cls, count] : bots[bot].items())
        if (count.is_number() && (!only || cls == only)) n += count.get<std::int64_t>();
    }
  }
  return n;
}

// No requests at all gives 0, which errors_rising reads the same way as no answers of this class.
double share(const Json& daily, const std::vector<std::string>& days, const char* cls) {
  auto all = search_count(daily, days);
  return all ? static_cast<double>(search_count(daily, days, cls)) / static_cast<double>(all) : 0;
}

Final errors_rising(const LogInput& in, const Json& daily, const Days& d) {
  auto recent_requests = search_count(daily, d.recent);
  // Below the minimum no share is worked out: the result carries no finding, and its text says
  // what was needed and how much there was.
  if (recent_requests < MIN_REQUESTS)
    return {{},
            0,
            1,
            std::to_string(MIN_REQUESTS) +
                " verified Googlebot and Bingbot requests in the last 7 days of the server log "
                "(only " +
                format_thousands(recent_requests) + ", " + in.window + ")"};
  std::vector<std::string> lines;
  for (const char* cls : kClasses) {
    double now = share(daily, d.recent, cls), before = share(daily, d.earlier, cls);
    // All three tests must hold. 12 of 400 recent requests are 3%, a rise from 1.2% (3 >= 2.4) but
    // not from 2%. 9 of 200 are 4.5% and still too few. A class absent before needs only the first
    // two.
    bool rising = search_count(daily, d.recent, cls) >= MIN_BAD && now > kLeastShare &&
                  (before == 0 || now >= RISE * before);
    if (!rising) continue;
    std::string line = std::string(cls) + " answers to Googlebot and Bingbot rose to " +
                       fixed1(now * 100) + "% of their requests in the last 7 days, from " +
                       fixed1(before * 100) + "%";
    if (std::string(cls) == "5xx")
      line += " (fix 5xx at once: Google slows its crawl when server errors rise)";
    lines.push_back(line);
  }
  Final f{{}, 1, 0, in.basis()};
  // Rising classes are joined into one finding for the home address, not one finding each.
  if (!lines.empty()) {
    std::string text;
    for (const auto& l : lines) text += (text.empty() ? "" : "; ") + l;
    f.findings.push_back({in.home, text});
  }
  return f;
}

// Divides by all the days given, so a day without a number counts as zero: 70 and 35 new URLs on
// two of 7 days give a mean of 15.
double mean_new(const Json& new_urls, const std::vector<std::string>& days) {
  if (days.empty()) return 0;
  double sum = 0;
  for (const auto& day : days)
    if (new_urls.contains(day) && new_urls[day].is_number()) sum += new_urls[day].get<double>();
  return sum / static_cast<double>(days.size());
}

Final never_seen(const LogInput& in, const Days& d) {
  const Json& new_urls = object_member(in.record, "new_urls_daily");
  // At the start of a log nearly every URL is new, which would inflate the baseline, so its first
  // days are skipped. A 14-day log has 7 earlier days and keeps 4 of them. The min keeps the start
  // iterator within the range.
  std::vector<std::string> baseline(
      d.earlier.begin() + std::min<std::size_t>(WARM_UP, d.earlier.size()), d.earlier.end());
  double recent = mean_new(new_urls, d.recent), before = mean_new(new_urls, baseline);
  Final f{{}, 1, 0, in.basis()};
  // A baseline of 8 a day needs 16 now. With a baseline of 5 or less the floor of 10 a day
  // decides.
  if (recent >= kLeastNewPerDay && recent >= RISE * std::max(before, 1.0))
    f.findings.push_back(
        {in.home, "verified bots asked for " + whole(recent) +
                      " URLs a day not seen earlier in the log in the last 7 days, against " +
                      whole(before) + " before (its first " + std::to_string(WARM_UP) +
                      " days left out): a launch or a new sitemap explains it, anything else is "
                      "worth a look"});
  return f;
}

// 0 stands for a missing or non-numeric value, and recrawl treats it as nothing measured.
double days_value(const Json& revisits, const char* key) {
  return revisits.contains(key) && revisits[key].is_number() ? revisits[key].get<double>() : 0;
}

Final recrawl(const LogInput& in, std::size_t n) {
  const Json& rv = object_member(in.record, "googlebot_revisits");
  double first = days_value(rv, "first_half_days"), second = days_value(rv, "second_half_days");
  if (n < MIN_DAYS || first == 0 || second == 0) {
    std::string basis =
        "Googlebot visits to the same pages in both halves of 14 days of server log or more";
    // Only Google's lists matter here. When they are unread, that explains the missing visits
    // better than the day count does, so it is reported instead.
    std::string unread = in.unread_note(GOOGLE);
    if (!unread.empty()) return {{}, 0, 1, basis + " (" + in.window + ")" + unread};
    if (n < MIN_DAYS) basis += " (" + std::to_string(n) + " in the log)";
    return {{}, 0, 1, basis};
  }
  Final f{{}, 1, 0, in.basis()};
  // The values are days between visits, so a larger one is a slower crawl: from 4.0 days, 6.0 is
  // reported and 5.9 is not.
  if (second >= SLOWER * first) {
    std::string pages = rv.contains("pages") ? rv["pages"].dump() : "0";
    f.findings.push_back({in.home, "Googlebot came back to its " + pages +
                                       " most visited pages every " + fixed1(second) +
                                       " days in the second half of the log, every " +
                                       fixed1(first) +
                                       " days in the first (other bots and the discovery of new "
                                       "pages are not measured)"});
  }
  return f;
}

}  // namespace

void trends(const LogInput& in, Results& out) {
  const Json& daily = object_member(in.record, "daily");
  Days d = days_of(daily);
  if (d.all.size() < MIN_DAYS) {
    // The days counted are days with verified bots: with the bots' lists
    // unread, a long log can have none, so the lists are named.
    std::string unread = in.unread_note();
    std::string needs =
        unread.empty()
            ? "14 days of server log (" + std::to_string(d.all.size()) + " in the log)"
            : "14 days of server log with verified bot visits (" + std::to_string(d.all.size()) +
                  " such days, " + in.window + ")" + unread;
    Final gate{{}, 0, 1, needs};
    out.emplace_back("TE-040", gate);
    out.emplace_back("TE-052", gate);
  } else {
    out.emplace_back("TE-040", errors_rising(in, daily, d));
    out.emplace_back("TE-052", never_seen(in, d));
  }
  // Stays outside the branch because recrawl checks the number of days itself and words its own
  // reason.
  out.emplace_back("TE-045", recrawl(in, d.all.size()));
}

}  // namespace zelto::checks::logs_group
