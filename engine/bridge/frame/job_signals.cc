// Signals of a job's process group. The handlers only count; the job polls
// the counters between pieces of work, so nothing unsafe runs inside a
// handler. STOP and CONT keep the system's behaviour: the whole group
// pauses and resumes.
#include <signal.h>

#include "job_frame.h"

namespace zelto::bridge {
namespace {

void on_term(int) {
  Job::signals().terms.fetch_add(1);
}
void on_usr1(int) {
  Job::signals().nexts.fetch_add(1);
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

// An interrupt from a terminal asks for the same safe stop as TERM.
void install_job_signals() {
  static_assert(std::atomic<int>::is_always_lock_free);
  handle(SIGTERM, on_term);
  handle(SIGINT, on_term);
  handle(SIGUSR1, on_usr1);
}

}  // namespace zelto::bridge
