/*
 * Reads Linux's /proc to find the web process that serves a view and to tell how long its main
 * thread waited for a core. The search parses each numbered process's stat text, filters by name
 * and start time, then climbs the parents to the given ancestor. Start times and boot_ticks share
 * one unit, clock ticks since boot, so they compare directly. Processes may vanish at any moment,
 * so a failed read counts as no result.
 */
#include "window/page_process.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zelto::app {
namespace {

// The fields of /proc/PID/stat after the name, counted from 1 at the state:
// the parent is the 2nd, the start time the 20th.
constexpr int kParentField = 2;
constexpr int kStartField = 20;

// A file that cannot be opened gives an empty string, which both parsers refuse.
std::string read_small(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename T>
bool number(std::string_view text, T& out) {
  // The whole text must be the number: "12" passes, while "12a", "self" and an empty text fail.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// The parent of `pid`, 0 when it is gone.
pid_t parent_of(pid_t pid) {
  const std::string text = read_small("/proc/" + std::to_string(pid) + "/stat");
  auto stat = parse_stat(text);
  return stat ? stat->parent : 0;
}

bool is_below(pid_t pid, pid_t ancestor) {
  // Stops at process 1 or at 0, a parent that is gone. The process itself does not count as below
  // itself.
  for (pid_t p = parent_of(pid); p > 1; p = parent_of(p))
    if (p == ancestor) return true;
  return false;
}

}  // namespace

std::optional<ProcessStat> parse_stat(std::string_view text) {
  // The name stands in parentheses and may hold spaces and parentheses of
  // its own: it ends at the last ")".
  const auto open = text.find('(');
  const auto close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return std::nullopt;
  // The name is a view into the caller's text, which must outlive the result.
  ProcessStat stat{text.substr(open + 1, close - open - 1)};
  std::string_view rest = text.substr(close + 1);
  bool parent = false, started = false;
  // Each pass counts a field, so the loop ends even at a newline, which yields empty words.
  for (int field = 0; !rest.empty() && field < kStartField;) {
    const auto start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    rest.remove_prefix(start);
    const auto end = std::min(rest.find_first_of(" \n"), rest.size());
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    ++field;
    if (field == kParentField) parent = number(word, stat.parent);
    if (field == kStartField) started = number(word, stat.started);
  }
  if (!parent || !started) return std::nullopt;
  return stat;
}

std::optional<std::int64_t> parse_wait_us(std::string_view text) {
  const auto first = text.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = text.substr(first + 1);
  const std::string_view wait = rest.substr(0, rest.find_first_of(" \n"));
  std::int64_t ns = 0;
  if (!number(wait, ns) || ns < 0) return std::nullopt;
  // Whole microseconds, rounded down: "5000 1234567 8" gives 1234.
  return ns / 1000;
}

std::uint64_t boot_ticks() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const auto per_second = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
  // Multiplies before dividing to keep the fraction: at 100 ticks a second, 12.345 s gives 1200 +
  // 34 = 1234.
  return static_cast<std::uint64_t>(now.tv_sec) * per_second +
         static_cast<std::uint64_t>(now.tv_nsec) * per_second / 1000000000;
}

pid_t web_process_since(pid_t ancestor, std::uint64_t since) {
  pid_t found = 0;
  std::uint64_t found_start = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    if (!number(std::string_view(name), pid)) continue;
    const std::string text = read_small(entry.path().string() + "/stat");
    auto stat = parse_stat(text);
    if (!stat || stat->name != kWebProcessName || stat->started < since) continue;
    // Keeps the earliest start; the costlier climb through the parents comes last.
    if (found && stat->started >= found_start) continue;
    if (!is_below(pid, ancestor)) continue;
    found = pid;
    found_start = stat->started;
  }
  return found;
}

std::optional<std::int64_t> core_wait_us(pid_t pid) {
  const std::string id = std::to_string(pid);
  // The thread whose id equals the process id is the main thread.
  return parse_wait_us(read_small("/proc/" + id + "/task/" + id + "/schedstat"));
}

}  // namespace zelto::app
