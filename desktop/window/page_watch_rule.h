// What the page watch does at each probe tick, apart from WebKit so that
// its rule can be read and tested alone.
#pragma once

#include <algorithm>
#include <cstdint>

namespace zelto::app {

enum class ProbeStep {
  Ask,   // no probe is waiting: send one
  Wait,  // a probe is waiting and the page may still answer it
  End,   // the page stopped answering: end its web process
};

// The probe waiting for its answer, at one tick of the watch: times are
// the monotonic clock in µs.
struct ProbeWait {
  std::int64_t asked_at_us = 0;  // when it was sent, 0 for none
  std::int64_t now_us = 0;
  // Of the time since it was sent, how long the page's main thread waited
  // for a core (0 when unknown): a page held back by a busy machine.
  std::int64_t held_back_us = 0;
  bool answered = false;  // the page answered once since it loaded
  bool ending = false;    // the watch is already ending its process
};

// A page is ended for not answering only when it answered once since it
// loaded and the watch is not already ending it: a page that cannot finish
// loading is left as it is, never reloaded in a loop. It is ended once the
// probe waited `patience_seconds` (longer on a loaded machine) and, of that
// wait, `base_seconds` were the page's own: time its process ran or slept,
// not time it waited for a core. A page that runs its scripts on a share
// of a core answers late, but is not stopped; a page that loops is charged
// each second it runs, and one that hangs each second it sleeps.
constexpr ProbeStep probe_step(const ProbeWait& w, unsigned patience_seconds,
                               unsigned base_seconds) {
  if (w.asked_at_us == 0) return ProbeStep::Ask;
  const std::int64_t waited = w.now_us - w.asked_at_us;
  const std::int64_t own = waited - std::clamp<std::int64_t>(w.held_back_us, 0, waited);
  const bool overdue = waited >= static_cast<std::int64_t>(patience_seconds) * 1000000 &&
                       own >= static_cast<std::int64_t>(base_seconds) * 1000000;
  return w.answered && !w.ending && overdue ? ProbeStep::End : ProbeStep::Wait;
}

// How long a probe may wait before its page counts as stopped: `base_seconds`
// on a machine with a core to spare, longer as the one-minute load per core
// rises past 1 (a page whose process waits for a core answers late without
// having stopped), and never more than eight times the base.
constexpr unsigned patience_seconds(unsigned base_seconds, double load, unsigned cores) {
  const double per_core = cores ? load / cores : load;
  const double scale = std::clamp(per_core, 1.0, 8.0);
  return static_cast<unsigned>(base_seconds * scale + 0.5);
}

}  // namespace zelto::app
