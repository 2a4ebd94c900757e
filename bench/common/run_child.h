// A program run to its end in a child, with its time, its peak RSS and
// processor time (from wait4) and its exit status, for the benchmarks that
// measure whole processes.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace zelto::bench {

inline double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

struct Ran {
  double seconds = 0;
  long peak_kb = 0;
  double cpu_seconds = 0;  // user and system time
  int status = -1;
};

// The program to its end with stdout to the null device (and stdin from
// the file `input` when given): time, peak RSS, processor time, status
// (128 + the signal for one that killed it).
inline Ran run_child(std::vector<std::string> words, const std::vector<std::string>& env = {},
                     const std::string& input = "") {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    if (!input.empty()) ::dup2(::open(input.c_str(), O_RDONLY), 0);
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  Ran r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peak_kb = usage.ru_maxrss;
  r.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  return r;
}

}  // namespace zelto::bench
