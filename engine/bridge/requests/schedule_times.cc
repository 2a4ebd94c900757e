/*
 * Works out when a schedule runs, in local time, and writes the same rule in the forms systemd and
 * cron read. recurrence_of checks the schedule's JSON first, and the other steps rely on the
 * ranges it guarantees. runs_on and run_time answer for a single calendar day, and runs_after
 * walks over days to list the moments. next_of takes skipped and moved runs into account, while
 * calendar_lines and cron_times add a moved run as an extra line. The current time is passed in by
 * the caller.
 */
#include "schedule_times.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/errors.h"

namespace zelto::bridge::schedule {

namespace {

constexpr std::array<const char*, 4> EVERY = {"daily", "weekly", "weeks", "monthly"};
constexpr std::array<int, 7> WEEKS_N = {2, 3, 4, 5, 6, 8, 12};
// Indexed by the schedule's weekday, so Monday must stay first.
constexpr std::array<const char*, 7> SYSTEMD_DAYS = {"Mon", "Tue", "Wed", "Thu",
                                                     "Fri", "Sat", "Sun"};
constexpr int LOOK_AHEAD_DAYS = 400;
// An every-n-weeks timer lists its runs one by one: at least this many, and
// at least a year of them; each run writes the list again.
constexpr std::size_t LISTED_RUNS = 12;
constexpr int LISTED_DAYS = 366;
constexpr long long DAY_S = 86400;

// A missing or null member gives the fallback, but a fraction is refused, even 2.0.
int int_of(const Json& s, const char* key, int fallback) {
  if (!s.contains(key) || s[key].is_null()) return fallback;
  if (!s[key].is_number_integer()) {
    throw Error(std::string("The schedule's \"") + key + "\" must be a whole number.");
  }
  return s[key].get<int>();
}

// Local midnight of a day given as a moment in it.
long long midnight(long long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  // -1 lets mktime decide whether summer time holds; the flag left by localtime_r could be wrong
  // for midnight on a day the clocks change.
  tm.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tm));
}

// Noon of the day `offset` days after the day of `t`: stepping by noons
// never trips over a change of clocks.
long long noon_after(long long t, int offset) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // mktime carries a day past the month's end: January 31 plus 1 becomes February 1.
  tm.tm_mday += offset;
  tm.tm_hour = 12;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tm));
}

// The anchor must fall on the schedule's own weekday: runs_on asks for that weekday too, so
// otherwise no day would satisfy both. Days before the anchor do not count.
bool counts_week(const Recurrence& r, const Day& d) {
  if (r.every != "weeks" || !r.anchor) return true;
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.mday;
  tm.tm_isdst = -1;
  long long day = static_cast<long long>(std::mktime(&tm));
  // Rounding absorbs the hour a change of clocks adds or takes: 14 days less an hour is 13.96,
  // which rounds to 14 and counts for n = 2.
  long long whole = std::llround(static_cast<double>(day - midnight(*r.anchor)) / DAY_S);
  return whole >= 0 && whole % (7LL * r.n) == 0;
}

std::string two(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string clock_of(const Recurrence& r) {
  return two(r.hour) + ":" + two(r.minute) + ":00";
}

std::string date_time(long long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// A move whose new time has come or gone is treated as no move.
std::optional<long long> moved_to(const Json& s, long long now) {
  if (!s.contains("moved") || !s["moved"].is_object()) return std::nullopt;
  const Json& m = s["moved"];
  if (!m.contains("to") || !m["to"].is_number()) return std::nullopt;
  long long to = m["to"].get<long long>();
  if (to <= now) return std::nullopt;
  return to;
}

bool near_any(long long t, const Json& list) {
  if (!list.is_array()) return false;
  for (const Json& v : list) {
    if (v.is_number() && std::llabs(v.get<long long>() - t) <= SAME_RUN_S) return true;
  }
  return false;
}

}  // namespace

Recurrence recurrence_of(const Json& s) {
  Recurrence r;
  r.every = s.contains("every") && s["every"].is_string() ? s["every"].get<std::string>() : "";
  if (std::find(EVERY.begin(), EVERY.end(), r.every) == EVERY.end()) {
    throw Error("The schedule's \"every\" must be daily, weekly, weeks or monthly, not \"" +
                r.every + "\".");
  }
  r.day = int_of(s, "day", r.every == "monthly" ? 1 : 0);
  // The meaning of "day" depends on "every": a day of the month for monthly, otherwise a weekday.
  // calendar_lines uses it as an index into SYSTEMD_DAYS, so this check must come first.
  if (r.every == "monthly" ? (r.day < 1 || r.day > 31) : (r.day < 0 || r.day > 6)) {
    throw Error(r.every == "monthly"
                    ? "The day of the month of a monthly schedule must be 1 to 31."
                    : "The weekday of a schedule must be 0 (Monday) to 6 (Sunday).");
  }
  r.n = int_of(s, "n", 2);
  if (r.every == "weeks" && std::find(WEEKS_N.begin(), WEEKS_N.end(), r.n) == WEEKS_N.end()) {
    throw Error("An every-n-weeks schedule runs every 2, 3, 4, 5, 6, 8 or 12 weeks.");
  }
  if (s.contains("anchor") && s["anchor"].is_number()) r.anchor = s["anchor"].get<long long>();
  std::string time =
      s.contains("time") && s["time"].is_string() ? s["time"].get<std::string>() : "00:00";
  int h = -1, m = -1;
  char tail = 0;
  // The %c catches leftovers: "6:000" has five characters but fills three fields instead of two,
  // so it is refused.
  if (time.size() != 5 || std::sscanf(time.c_str(), "%2d:%2d%c", &h, &m, &tail) != 2 || h < 0 ||
      h > 23 || m < 0 || m > 59) {
    throw Error("The schedule's time must be hours and minutes, as in \"06:00\", not \"" + time +
                "\".");
  }
  r.hour = h;
  r.minute = m;
  return r;
}

Day day_of(long long t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // tm_wday starts at Sunday = 0, a schedule at Monday = 0: Sunday gives (0 + 6) % 7 = 6.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, (tm.tm_wday + 6) % 7};
}

bool runs_on(const Recurrence& r, const Day& d) {
  if (r.every == "daily") return true;
  // A schedule for day 31 has no run in shorter months; it is not moved to their last day.
  if (r.every == "monthly") return d.mday == r.day;
  return d.weekday == r.day && counts_week(r, d);
}

long long run_time(const Recurrence& r, const Day& d) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.mday;
  tm.tm_hour = r.hour;
  tm.tm_min = r.minute;
  tm.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&tm));
}

// Looks at the day of `after` and the `days` days following it, and stops early at `count` runs. A
// run at exactly `after` is left out.
std::vector<long long> runs_after(const Recurrence& r, long long after, std::size_t count,
                                  int days) {
  std::vector<long long> out;
  for (int i = 0; i <= days && out.size() < count; ++i) {
    Day d = day_of(noon_after(after, i));
    if (!runs_on(r, d)) continue;
    long long t = run_time(r, d);
    if (t > after) out.push_back(t);
  }
  return out;
}

std::optional<long long> next_of(const Json& s, long long now) {
  Recurrence r = recurrence_of(s);
  std::optional<long long> to = moved_to(s, now);
  Json away = Json::array();
  if (to) away.push_back(s["moved"].value("from", 0LL));
  const Json skipped = s.contains("skipped") ? s["skipped"] : Json::array();
  std::optional<long long> next;
  // Goes ahead in windows of 31 days and stops at the first run left. Later windows start at noon,
  // but their first day is also the last day of the window before, so its morning runs are not
  // lost.
  for (int from = 0; from <= LOOK_AHEAD_DAYS && !next; from += 31) {
    long long start = from == 0 ? now : noon_after(now, from);
    for (long long t : runs_after(r, start, 64, 31)) {
      // The run's original time is passed over while its move is still ahead; the new time is
      // compared after the loop.
      if (near_any(t, away) || near_any(t, skipped)) continue;
      next = t;
      break;
    }
  }
  if (to && (!next || *to < *next)) return to;
  return next;
}

std::vector<std::string> calendar_lines(const Json& s, long long now) {
  Recurrence r = recurrence_of(s);
  std::vector<std::string> out;
  if (r.every == "daily") {
    out.push_back("*-*-* " + clock_of(r));
  } else if (r.every == "monthly") {
    // Without an anchor there is nothing to count weeks from, so an every-n-weeks schedule gets a
    // weekly line, in step with counts_week.
    out.push_back("*-*-" + two(r.day) + " " + clock_of(r));
  } else if (r.every == "weekly" || !r.anchor) {
    out.push_back(std::string(SYSTEMD_DAYS[r.day]) + " *-*-* " + clock_of(r));
  } else {
    std::vector<long long> runs = runs_after(r, now, 1000, LISTED_DAYS);
    // Every 12 weeks gives only 4 or 5 runs in 366 days, so the search is widened to four years
    // and stops at 12 runs.
    if (runs.size() < LISTED_RUNS) {
      runs = runs_after(r, now, LISTED_RUNS, LISTED_DAYS * 4);
    }
    for (long long t : runs) out.push_back(date_time(t));
  }
  if (std::optional<long long> to = moved_to(s, now)) out.push_back(date_time(*to));
  return out;
}

std::vector<std::string> cron_times(const Json& s, long long now) {
  Recurrence r = recurrence_of(s);
  std::string at = std::to_string(r.minute) + " " + std::to_string(r.hour) + " ";
  std::vector<std::string> out;
  if (r.every == "daily") {
    out.push_back(at + "* * *");
  } else if (r.every == "monthly") {
    out.push_back(at + std::to_string(r.day) + " * *");
  } else {
    // cron counts from Sunday = 0: Monday 0 becomes 1 and Sunday 6 becomes 0. It has no form for
    // every n weeks, so such a schedule gets a weekly line.
    out.push_back(at + "* * " + std::to_string((r.day + 1) % 7));
  }
  if (std::optional<long long> to = moved_to(s, now)) {
    std::time_t tt = static_cast<std::time_t>(*to);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // A cron line has no field for the year, so this one names only minute, hour, day and month.
    out.push_back(std::to_string(tm.tm_min) + " " + std::to_string(tm.tm_hour) + " " +
                  std::to_string(tm.tm_mday) + " " + std::to_string(tm.tm_mon + 1) + " *");
  }
  return out;
}

}  // namespace zelto::bridge::schedule
