#include "job_control.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <thread>

namespace zelto::shell {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Action {
  std::string_view name;
  bool later;       // writes the marker and starts its watcher
  bool wake_first;  // continue signal first, outcome ignored
  int counting;     // the signal whose delivery is the answer
};

const Action kActions[] = {
    {"pause", false, false, SIGSTOP}, {"resume", false, false, SIGCONT},
    {"stop", false, true, SIGTERM},   {"next", false, true, SIGUSR1},
    {"later", true, true, SIGTERM},
};

bool signal_group(pid_t pgid, int sig) {
  return pgid > 0 && ::kill(-pgid, sig) == 0;
}

void write_empty(const fs::path& path) {
  std::ofstream(path, std::ios::binary | std::ios::trunc);
}

// Removes the marker once no process of the group is left, or after the
// give-up time even when the group still lives.
void watch_later_marker(fs::path marker, pid_t pgid, WatchTimes times) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto passed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    if (passed > times.give_up) break;
    if (!group_alive(pgid)) break;
    std::this_thread::sleep_for(times.poll);
  }
  std::error_code ec;
  fs::remove(marker, ec);
}

std::optional<std::uint32_t> parse_pgid(const std::string& text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

bool group_alive(pid_t pgid) {
  return signal_group(pgid, 0);
}

bool process_running(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return false;
  // "pid (name) S ...": the state follows the last ')'.
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  return stat[close + 2] != 'Z';
}

std::optional<std::string> signal_job(const RunningJobs& running,
                                      const std::optional<fs::path>& marker_dir, std::uint64_t id,
                                      const std::string& action, WatchTimes times) {
  const Action* row = nullptr;
  for (const auto& a : kActions)
    if (a.name == action) row = &a;
  if (!row) return "unknown action: " + action;
  auto pid = running.pid_of(id);
  if (!pid) return std::string("this job is not running");
  if (row->later && marker_dir) {
    fs::path marker = *marker_dir / ("later-" + std::to_string(*pid));
    write_empty(marker);
    try {
      std::thread(watch_later_marker, marker, *pid, times).detach();
    } catch (const std::system_error&) {
      // Without a watcher the marker would stay for ever.
      std::error_code ec;
      fs::remove(marker, ec);
    }
  }
  if (row->wake_first) signal_group(*pid, SIGCONT);
  if (!signal_group(*pid, row->counting)) return std::string("the signal did not reach the job");
  return std::nullopt;
}

void stop_group(const std::string& text) {
  auto pgid = parse_pgid(text);
  if (!pgid) return;
  // A group id above the pid range is sent as /bin/kill would: it fails.
  auto group = static_cast<pid_t>(*pgid);
  if (group <= 0) return;
  signal_group(group, SIGCONT);
  signal_group(group, SIGTERM);
}

std::vector<Json> background_crawls(const BridgeFn& bridge, const RunningJobs& running) {
  std::string out;
  try {
    out = collect(spawn(bridge({"running"}))).out;
  } catch (const std::exception&) {
    return {};
  }
  std::vector<pid_t> own = running.pids();
  auto list = Json::parse(out, nullptr, false);
  if (list.is_discarded() || !list.is_array()) return {};
  std::vector<Json> kept;
  for (auto& entry : list) {
    if (!entry.is_object()) continue;
    auto pgid = entry.find("pgid");
    if (pgid == entry.end() || !pgid->is_number_unsigned()) continue;
    std::uint64_t value = pgid->get<std::uint64_t>();
    if (value == 0) continue;
    bool mine = std::any_of(own.begin(), own.end(),
                            [&](pid_t p) { return static_cast<std::uint64_t>(p) == value; });
    if (!mine) kept.push_back(std::move(entry));
  }
  return kept;
}

}  // namespace zelto::shell
