// Job control: the page's wishes (pause, resume, stop, finish later, next
// phase) carried to a job as signals to its whole process group, the
// "later-<pid>" marker with its watcher, the group stop of the quit flow,
// and the list of engine jobs running on the computer that this program
// did not start.
#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "jobs.h"

namespace zelto::shell {

struct WatchTimes {
  std::chrono::milliseconds poll{2000};
  std::chrono::seconds give_up{3599};
};

// nullopt: the counting signal reached the job; else the error text.
std::optional<std::string> signal_job(const RunningJobs& running,
                                      const std::optional<std::filesystem::path>& marker_dir,
                                      std::uint64_t id, const std::string& action,
                                      WatchTimes times = {});

// Continue, then terminate, to the group named by `pgid` (decimal, at most
// 32 bits, one optional "+"); anything else is ignored.
void stop_group(const std::string& pgid);

// True while a process of the group lives.
bool group_alive(pid_t pgid);

// True while the process runs (exists and is not a zombie).
bool process_running(pid_t pid);

// The engine's "running" list without this program's own jobs and without
// entries whose "pgid" is not a positive integer; empty on any failure.
std::vector<nlohmann::ordered_json> background_crawls(const BridgeFn& bridge,
                                                      const RunningJobs& running);

}  // namespace zelto::shell
