// A view's web process as Linux's /proc shows it, for the page watch: which
// process serves a view, and how long its main thread (the one that runs
// the page's scripts) waited for a core. A page on a machine whose cores
// are all taken answers late without having stopped; this says how much of
// its silence the machine's load made.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelto::app {

// The name WebKit's web processes carry (their command name, cut by Linux
// to 15 characters).
inline constexpr std::string_view kWebProcessName = "WebKitWebProces";

// What /proc/PID/stat says of a process that the watch uses.
struct ProcessStat {
  std::string_view name;
  pid_t parent = 0;
  std::uint64_t started = 0;  // clock ticks after boot
};

// The fields of a /proc/PID/stat text; nothing when it cannot be read.
std::optional<ProcessStat> parse_stat(std::string_view text);

// The time waited for a core (µs) in a /proc/PID/schedstat text ("run wait
// slices", in ns); nothing when it cannot be read.
std::optional<std::int64_t> parse_wait_us(std::string_view text);

// The clock ticks since boot, on the clock /proc/PID/stat starts from.
std::uint64_t boot_ticks();

// The web process below `ancestor` started first at or after `since`
// (boot ticks): the one WebKit started for a view that loaded its page
// then. 0 when there is none.
pid_t web_process_since(pid_t ancestor, std::uint64_t since);

// How long the main thread of `pid` has waited for a core in all (µs);
// nothing when the process is gone or its kernel keeps no such count.
std::optional<std::int64_t> core_wait_us(pid_t pid);

}  // namespace zelto::app
