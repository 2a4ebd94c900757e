// Running engine jobs and their memory.
#include "running_jobs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

namespace {

// One process as /proc/<pid>/stat tells it: its parent, its group and its
// resident pages.
struct ProcessRow {
  long long pid = 0, ppid = 0, pgrp = 0, rss_pages = 0;
};

std::optional<ProcessRow> process_row(const fs::path& dir, long long pid) {
  std::string stat;
  if (!try_read_file(dir / "stat", stat)) return std::nullopt;
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Fields after the command: state(3) ppid(4) pgrp(5) … rss(24).
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < stat.size()) {
    std::size_t space = stat.find(' ', at);
    if (space == std::string::npos) space = stat.size();
    fields.push_back(stat.substr(at, space - at));
    at = space + 1;
  }
  if (fields.size() < 22) return std::nullopt;
  return ProcessRow{pid, std::stoll(fields[1]), std::stoll(fields[2]), std::stoll(fields[21])};
}

std::vector<ProcessRow> process_rows() {
  std::vector<ProcessRow> rows;
  std::error_code ec;
  fs::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    try {
      if (auto row = process_row(it->path(), std::stoll(name))) rows.push_back(*row);
    } catch (const std::exception&) {
      // A process that ended while it was read.
    }
  }
  return rows;
}

}  // namespace

long long job_memory_mb(long long pid, long long pgid) {
  const std::vector<ProcessRow> rows = process_rows();
  std::set<long long> counted;
  for (const ProcessRow& row : rows) {
    if (row.pid == pid || (pgid > 0 && row.pgrp == pgid)) counted.insert(row.pid);
  }
  // The processes each counted one started, whatever their group: the
  // browser program and Chrome keep groups of their own.
  for (bool grew = true; grew;) {
    grew = false;
    for (const ProcessRow& row : rows) {
      if (counted.contains(row.ppid) && counted.insert(row.pid).second) grew = true;
    }
  }
  long long pages = 0;
  for (const ProcessRow& row : rows) {
    if (counted.contains(row.pid)) pages += row.rss_pages;
  }
  long long page_size = ::sysconf(_SC_PAGESIZE);
  return pages * page_size / (1024 * 1024);
}

}  // namespace zelto::bridge
