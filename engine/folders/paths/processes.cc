// Process start times and the stale test of job records ("job.json" in a
// run folder: "pid" and "started"). A recorded process id can outlive its
// job: after a restart, or when the id goes to a newer process, a plain
// liveness probe would find some other process. Before anyone signals a
// job's process group, job_running() makes sure the id still holds the
// engine process that wrote the record.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "core/files.h"
#include "paths.h"
#include "processes.h"

namespace zelto::paths {
namespace fs = std::filesystem;

namespace {

const char* const kEngineHost = "bridge";
const char* const kDeletedSuffix = " (deleted)";

std::string_view trim(std::string_view s) {
  auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

// A decimal number in text, as a number reader of the user would take it
// (" 12.5 ", "1e3", "inf"); nullopt when the text holds anything else.
std::optional<double> text_number(std::string_view text) {
  std::string s(trim(text));
  if (s.empty() || s.find_first_of("xX") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

std::optional<long long> text_integer(std::string_view text) {
  std::string s(trim(text));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (end != s.c_str() + s.size() || errno == ERANGE) return std::nullopt;
  return v;
}

std::string proc_file(long long pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

}  // namespace

double parse_btime(std::string_view proc_stat) {
  std::size_t start = 0;
  while (start < proc_stat.size()) {
    std::size_t end = proc_stat.find('\n', start);
    std::string_view line = proc_stat.substr(start, end - start);
    if (line.starts_with("btime ")) {
      return text_number(line.substr(6)).value_or(0);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}

std::optional<unsigned long long> parse_start_ticks(std::string_view pid_stat) {
  // "pid (comm) state ppid …": comm may hold spaces and parentheses, so the
  // fields are counted from the last ")". starttime is field 22, the 20th
  // after the comm.
  auto close = pid_stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = pid_stat.substr(close + 1);
  int field = 2;
  std::size_t pos = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == ' ') ++pos;
    std::size_t end = rest.find(' ', pos);
    if (end == std::string_view::npos) end = rest.size();
    if (pos < end && ++field == 22) {
      auto v = text_integer(rest.substr(pos, end - pos));
      if (!v || *v < 0) return std::nullopt;
      return static_cast<unsigned long long>(*v);
    }
    pos = end;
  }
  return std::nullopt;
}

std::optional<double> record_started(const Json& j) {
  auto it = j.find("started");
  if (it == j.end() || it->is_null()) return 0.0;
  if (it->is_boolean()) return it->get<bool>() ? 1.0 : 0.0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    if (s.empty()) return 0.0;
    return text_number(s);
  }
  if (it->empty()) return 0.0;  // an empty list or object counts as missing
  return std::nullopt;
}

std::optional<long long> record_pid(const Json& j) {
  auto it = j.find("pid");
  if (it == j.end()) return std::nullopt;
  std::optional<long long> pid;
  if (it->is_number_integer()) {
    pid = it->get<long long>();
  } else if (it->is_number_float()) {
    double d = it->get<double>();
    if (std::isfinite(d)) pid = static_cast<long long>(d);
  } else if (it->is_string()) {
    pid = text_integer(it->get_ref<const std::string&>());
  }
  if (!pid || *pid <= 0 || *pid > 0x3fffffff) return std::nullopt;  // never a group or "all"
  return pid;
}

bool stale_by_times(double started, double boot, std::optional<double> process_start) {
  if (boot != 0 && started < boot - kRestartTolerance) return true;
  return process_start && *process_start != 0 && *process_start > started + kReuseTolerance;
}

double boot_time() {
  std::string text;
  if (!try_read_file("/proc/stat", text)) return 0;
  return parse_btime(text);
}

std::optional<double> process_started(pid_t pid) {
  if (pid <= 0) return std::nullopt;
  std::string text;
  if (!try_read_file(proc_file(pid, "stat"), text)) return std::nullopt;
  auto ticks = parse_start_ticks(text);
  double boot = boot_time();
  long hz = sysconf(_SC_CLK_TCK);
  if (!ticks || boot == 0 || hz <= 0) return std::nullopt;
  return boot + static_cast<double>(*ticks) / static_cast<double>(hz);
}

bool is_engine_process(pid_t pid) {
  if (pid <= 0) return false;
  std::error_code ec;
  fs::path exe = fs::read_symlink(proc_file(pid, "exe"), ec);
  if (!ec) {
    std::string name = exe.filename().string();
    if (name.ends_with(kDeletedSuffix)) name.resize(name.size() - std::strlen(kDeletedSuffix));
    return name == kEngineHost;
  }
  // Another account's process: its executable is hidden, its command line is not.
  std::string cmdline;
  if (!try_read_file(proc_file(pid, "cmdline"), cmdline) || cmdline.empty()) return false;
  std::string first = cmdline.substr(0, cmdline.find('\0'));
  return fs::path(first).filename() == kEngineHost;
}

bool stale_job(const Json& j) {
  if (!j.is_object()) {
    throw Error(
        "A job record must be a JSON object with \"pid\" and \"started\"; "
        "check the job.json file that was read.");
  }
  auto started = record_started(j);
  if (!started || *started == 0) return false;
  double boot = boot_time();
  if (stale_by_times(*started, boot, std::nullopt)) return true;
  auto pid = record_pid(j);
  if (!pid) return false;
  auto process_start = process_started(static_cast<pid_t>(*pid));
  if (stale_by_times(*started, boot, process_start)) return true;
  // The id is held by a live process that is not the engine host.
  return process_start && !is_engine_process(static_cast<pid_t>(*pid));
}

bool job_running(const Json& j) {
  if (!j.is_object()) return false;
  auto started = record_started(j);
  auto pid = record_pid(j);
  if (!started || *started == 0 || !pid) return false;
  if (!process_started(static_cast<pid_t>(*pid))) return false;
  return is_engine_process(static_cast<pid_t>(*pid)) && !stale_job(j);
}

}  // namespace zelto::paths
