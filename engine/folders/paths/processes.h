// The pieces of the stale job test that read nothing from the system, so
// they can be checked with made-up times and /proc texts.
#pragma once

#include <optional>
#include <string_view>

#include "core/json.h"

namespace zelto::paths {

// Tolerances of the stale test, in seconds; both comparisons are strict.
inline constexpr double kRestartTolerance = 5;
inline constexpr double kReuseTolerance = 60;

// The "btime" value of a /proc/stat text; 0 when there is no such line.
double parse_btime(std::string_view proc_stat);

// Clock ticks since boot at which the process of a /proc/<pid>/stat text
// started (field 22); nullopt when the text is malformed.
std::optional<unsigned long long> parse_start_ticks(std::string_view pid_stat);

// The job's start time from a record's "started": a number, numeric text or
// true; 0 for missing, null, false, zero or empty; nullopt when it holds no
// number at all.
std::optional<double> record_started(const Json& j);

// The record's "pid" as a positive process id; nullopt otherwise.
std::optional<long long> record_pid(const Json& j);

// The restart and reuse tests on known times (boot 0 = unknown).
bool stale_by_times(double started, double boot, std::optional<double> process_start);

}  // namespace zelto::paths
