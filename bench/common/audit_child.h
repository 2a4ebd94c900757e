// What the page-pass benchmarks share: an engine folder holding only the
// check groups a run should load, one audit of a stored crawl in a child
// process, so that its peak RSS is its own, and the race of a group's audit
// against its floor with the counters the READMEs read.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "audit/driver/driver.h"
#include "common/run_child.h"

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

// One side of a race: the name its counters carry and one run of it.
struct Runner {
  std::string name;
  std::function<Measure()> run;
};

// The fastest runs of a race, so that other work on the machine weighs on
// neither side of the ratio.
struct Race {
  Measure floor, group;
  std::vector<Measure> also;  // in the order given
};

inline void keep_fastest(Measure& keep, const Measure& m) {
  if (keep.seconds == 0 || m.seconds < keep.seconds) keep = m;
}

// Runs the floor, the group and then each of `also` once an iteration,
// timing the iteration by the group's run, and sets the counters
// <floor>_s, <group>_s, time_ratio, <floor>_rss_MiB, <group>_rss_MiB,
// rss_ratio and findings (the group's), and <also>_s for each of `also`.
inline Race race_against_floor(benchmark::State& state, const Runner& floor, const Runner& group,
                               const std::vector<Runner>& also = {}) {
  Race r;
  r.also.resize(also.size());
  for (auto _ : state) {
    keep_fastest(r.floor, floor.run());
    Measure g = group.run();
    keep_fastest(r.group, g);
    for (std::size_t i = 0; i < also.size(); ++i) keep_fastest(r.also[i], also[i].run());
    state.SetIterationTime(g.seconds);
  }
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  state.counters[floor.name + "_s"] = r.floor.seconds;
  state.counters[group.name + "_s"] = r.group.seconds;
  state.counters["time_ratio"] = ratio(r.group.seconds, r.floor.seconds);
  state.counters[floor.name + "_rss_MiB"] = r.floor.peak_mib;
  state.counters[group.name + "_rss_MiB"] = r.group.peak_mib;
  state.counters["rss_ratio"] = ratio(r.group.peak_mib, r.floor.peak_mib);
  state.counters["findings"] = r.group.findings;
  for (std::size_t i = 0; i < also.size(); ++i) {
    state.counters[also[i].name + "_s"] = r.also[i].seconds;
  }
  return r;
}

// A runner auditing the stored crawl in run with the groups of folder.
inline Runner audit_runner(std::string name, std::filesystem::path run,
                           std::filesystem::path folder) {
  return {std::move(name), [run = std::move(run), folder = std::move(folder)] {
            return audit_in_child(run, folder);
          }};
}

}  // namespace zelto::bench
