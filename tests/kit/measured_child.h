// A hostile file's cost, measured: the work runs in a forked child and the
// parent takes its peak memory and CPU time from wait4, killing it at the
// time limit, so a hang or a blow-up fails the test instead of the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zelto::testkit {

struct Measured {
  bool finished = false;         // ended by itself before the time limit
  int exit_code = -1;            // 0 when `work` returned, 1 when it threw
  double seconds = 0;            // wall time until it ended or was killed
  double cpu_seconds = 0;        // user plus system time
  std::uint64_t peak_bytes = 0;  // largest resident set
  std::string said;              // what `work` returned, or the text of what it threw
};

// Runs `work` in a forked child, at most `limit_seconds`.
Measured measure_child(const std::function<std::string()>& work, double limit_seconds);

}  // namespace zelto::testkit
