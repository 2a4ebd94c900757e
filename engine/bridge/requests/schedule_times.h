// When a schedule runs: its recurrence read from the stored schedule, the
// run days and local run times it gives (the same rule the window's
// calendar draws), the next run after a moment with postponed and skipped
// runs taken into account, and the same times written for the system's
// schedulers (systemd calendar expressions, crontab time fields).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace zelto::bridge::schedule {

struct Recurrence {
  std::string every;                // "daily", "weekly", "weeks" or "monthly"
  int day = 0;                      // weekday 0 = Monday … 6 = Sunday, or day of the month
  int n = 2;                        // "weeks": every n weeks
  std::optional<long long> anchor;  // "weeks": a day the n-week steps count from
  int hour = 0, minute = 0;
};

// A local calendar day.
struct Day {
  int year = 0, month = 0, mday = 0;  // month 1-12
  int weekday = 0;                    // 0 = Monday
};

// Runs between two moments are at most this far from a postponed or
// skipped entry to be the same run.
inline constexpr long long SAME_RUN_S = 90;

// Reads the recurrence of a stored schedule; throws Error with a sentence
// naming the field that is wrong.
Recurrence recurrence_of(const Json& s);

Day day_of(long long t);
bool runs_on(const Recurrence& r, const Day& d);
long long run_time(const Recurrence& r, const Day& d);

// Regular run times (without postponing or skipping) after `after`, at
// most `count` of them and within `days` days.
std::vector<long long> runs_after(const Recurrence& r, long long after, std::size_t count,
                                  int days = 400);

// The next run of the schedule after `now`: the first regular run that is
// neither skipped nor postponed away, or the postponed run when it comes
// first. nullopt when none falls within 400 days.
std::optional<long long> next_of(const Json& s, long long now);

// The systemd OnCalendar= expressions of the schedule's runs from `now`.
std::vector<std::string> calendar_lines(const Json& s, long long now);

// The crontab time fields ("MM HH DOM MON DOW") of the schedule's runs; an
// every-n-weeks schedule fires weekly and its run checks the week.
std::vector<std::string> cron_times(const Json& s, long long now);

}  // namespace zelto::bridge::schedule
