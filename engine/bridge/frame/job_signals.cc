// Signals of a job's process group. The handlers only count; the job polls
// the counters between pieces of work, so nothing unsafe runs inside a
// handler. STOP and CONT keep the system's behaviour: the whole group
// pauses and resumes.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "job_frame.h"

namespace zelto::bridge {
namespace {

void on_term(int) {
  Job::signals().terms.fetch_add(1);
}
void on_usr1(int) {
  Job::signals().nexts.fetch_add(1);
}

// The process that asked for the job and means to stay with it (the
// terminal command), from ZELTO_PARENT_PID; 0 when none.
pid_t starter() {
  const char* v = std::getenv("ZELTO_PARENT_PID");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long pid = std::strtol(v, &end, 10);
  return end && *end == 0 && pid > 1 ? static_cast<pid_t>(pid) : 0;
}

// When the starter is gone nobody waits for the job: it is stopped twice,
// as a person who means it would, and the programs of its steps (its own
// process group: rendering, Lighthouse, the browser) are asked to stop too.
// The crawl saves and ends, the checks end, the steps left are left for a
// resume.
void watch_starter(pid_t parent) {
  std::thread([parent] {
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    Job::signals().starter_gone.store(true);
    Job::signals().terms.fetch_add(1);
    if (::getpgrp() == ::getpid()) {
      ::kill(0, SIGTERM);  // counted once more by this process's own handler
    } else {
      Job::signals().terms.fetch_add(1);
    }
  }).detach();
}

void handle(int sig, void (*fn)(int)) {
  struct sigaction sa {};
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

JobSignals& Job::signals() {
  static JobSignals counters;
  return counters;
}

// An interrupt from a terminal asks for the same safe stop as TERM; a job
// tied to its starter stops when the starter dies.
void install_job_signals() {
  static_assert(std::atomic<int>::is_always_lock_free);
  handle(SIGTERM, on_term);
  handle(SIGINT, on_term);
  handle(SIGUSR1, on_usr1);
  if (pid_t parent = starter()) watch_starter(parent);
  // The programs the job starts in turn are tied to it, not to its starter.
  ::unsetenv("ZELTO_PARENT_PID");
}

}  // namespace zelto::bridge
