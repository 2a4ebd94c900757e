// Running engine jobs and their memory.
#include "running_jobs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/files.h"
#include "core/json_parse.h"
#include "core/safe_name.h"
#include "folders/paths/paths.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

namespace {

// How far the process's start may lie from the record's "started": the
// frame takes its start time as its first act, and /proc gives the process
// start only to the second.
constexpr double START_BEFORE = 60;  // process started earlier than the record says
constexpr double START_AFTER = 2;    // process started later than the record says

std::optional<Json> read_record(const fs::path& file) {
  std::string text;
  if (!try_read_file(file, text)) return std::nullopt;
  Json record = try_parse_json(text);
  if (!record.is_object()) return std::nullopt;
  return record;
}

std::optional<double> number_of(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    try {
      std::size_t used = 0;
      std::string text = value.get<std::string>();
      double n = std::stod(text, &used);
      if (used == text.size()) return n;
    } catch (const std::exception&) {
    }
  }
  return std::nullopt;
}

// Alive, an engine process, not stale, and started when the record says.
std::optional<RunningJob> check(Json record, const fs::path& dir) {
  if (!paths::job_running(record)) return std::nullopt;
  std::optional<double> pid = number_of(record.value("pid", Json()));
  std::optional<double> started = number_of(record.value("started", Json()));
  if (!pid || !started || *pid <= 0 || *pid != std::floor(*pid)) return std::nullopt;
  std::optional<double> began = paths::process_started(static_cast<pid_t>(*pid));
  if (!began || *began < *started - START_BEFORE || *began > *started + START_AFTER) {
    return std::nullopt;
  }
  pid_t group = ::getpgid(static_cast<pid_t>(*pid));
  if (group <= 0) return std::nullopt;
  RunningJob job;
  job.pid = static_cast<long long>(*pid);
  job.pgid = group;
  job.dir = dir;
  job.started = *started;
  job.record = std::move(record);
  return job;
}

}  // namespace

std::vector<RunningJob> running_jobs(const fs::path& runs) {
  std::vector<RunningJob> jobs;
  std::error_code ec;
  fs::directory_iterator it(runs, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code kind_ec;
    if (!is_safe_component(name) || !it->is_directory(kind_ec)) continue;
    std::optional<Json> record = read_record(it->path() / "job.json");
    if (!record) continue;
    if (std::optional<RunningJob> job = check(std::move(*record), it->path())) {
      jobs.push_back(std::move(*job));
    }
  }
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const RunningJob& a, const RunningJob& b) { return a.started < b.started; });
  return jobs;
}

long long group_memory_mb(long long pgid) {
  long long pages = 0;
  std::error_code ec;
  fs::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::string stat;
    if (!try_read_file(it->path() / "stat", stat)) continue;
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // Fields after the command: state(3) ppid(4) pgrp(5) … rss(24).
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < stat.size()) {
      std::size_t space = stat.find(' ', at);
      if (space == std::string::npos) space = stat.size();
      fields.push_back(stat.substr(at, space - at));
      at = space + 1;
    }
    if (fields.size() < 22) continue;
    if (std::stoll(fields[2]) != pgid) continue;
    pages += std::stoll(fields[21]);
  }
  long long page_size = ::sysconf(_SC_PAGESIZE);
  return pages * page_size / (1024 * 1024);
}

}  // namespace zelto::bridge
