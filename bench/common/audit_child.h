// What the page-pass benchmarks share: an engine folder holding only the
// check groups a run should load, and one audit of a stored crawl in a child
// process, so that its peak RSS is its own.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audit/driver/zelto_checks.h"

namespace zelto::bench {

struct Measure {
  double seconds = 0;
  double peak_mib = 0;
  double findings = 0;
  double tool_seconds = 0;  // processor time of the audit's finished children
  double cpu_seconds = 0;   // processor time of the audit itself
};

// <root>/<name>: links to every library of engine_app except the check
// groups, then the groups given as (file, name to load it under).
inline std::filesystem::path engine_folder(
    const std::filesystem::path& root, const std::string& name,
    const std::filesystem::path& engine_app,
    const std::vector<std::pair<std::filesystem::path, std::string>>& group_files) {
  namespace fs = std::filesystem;
  fs::path dir = root / name;
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(engine_app)) {
    std::string file = e.path().filename().string();
    if (file.starts_with("libchecks.") && file != "libchecks.base.so") continue;
    fs::create_symlink(e.path(), dir / file);
  }
  for (const auto& [from, as] : group_files) fs::create_symlink(from, dir / as);
  return dir;
}

inline double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// One audit of the stored crawl in run with the groups of folder, in a child.
inline Measure audit_in_child(const std::filesystem::path& run,
                              const std::filesystem::path& folder) {
  int fd[2];
  if (::pipe(fd) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fd[0]);
    auto t0 = std::chrono::steady_clock::now();
    checks::Crawl c(run);
    checks::RunOptions o;
    o.folder = folder;
    auto r = checks::run_checks(c, o);
    Measure m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    for (const auto& [id, f] : r.results) m.findings += static_cast<double>(f.findings.size());
    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    m.peak_mib = static_cast<double>(ru.ru_maxrss) / 1024.0;
    m.cpu_seconds = seconds_of(ru.ru_utime) + seconds_of(ru.ru_stime);
    rusage kids{};
    ::getrusage(RUSAGE_CHILDREN, &kids);
    m.tool_seconds = seconds_of(kids.ru_utime) + seconds_of(kids.ru_stime);
    if (::write(fd[1], &m, sizeof m) != sizeof m) ::_exit(2);
    ::_exit(0);
  }
  ::close(fd[1]);
  Measure m;
  if (::read(fd[0], &m, sizeof m) != sizeof m) m = {};
  ::close(fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return m;
}

}  // namespace zelto::bench
