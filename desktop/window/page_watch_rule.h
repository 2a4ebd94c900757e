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

// `asked_at_us` is when the waiting probe was sent (0 for none), `now_us`
// the monotonic clock in µs. A page is ended for not answering only when it
// answered once since it loaded (`answered`) and the watch is not already
// ending it (`ending`): a page that cannot finish loading is left as it
// is, never reloaded in a loop.
constexpr ProbeStep probe_step(std::int64_t asked_at_us, std::int64_t now_us, bool answered,
                               bool ending, unsigned unresponsive_seconds) {
  if (asked_at_us == 0) return ProbeStep::Ask;
  const bool overdue =
      now_us - asked_at_us >= static_cast<std::int64_t>(unresponsive_seconds) * 1000000;
  return answered && !ending && overdue ? ProbeStep::End : ProbeStep::Wait;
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
