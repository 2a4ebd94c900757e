// An audit's report function that prints, for each phase the audit driver
// reports (groups prepared, page pass begun, site stage begun), the peak
// and current RSS and the heap in use and free, to tell which phase sets
// the peak. Benchmarks pass it as RunOptions::report when
// ZELTO_BENCH_PHASES is set.
#pragma once

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "core/json.h"

namespace zelto::bench {

inline void print_phase_memory(bool force, const Json& j) {
  if (!force) return;
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  long size = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  const auto mi = mallinfo2();
  std::fprintf(
      stderr, "phase %s: peak RSS %.1f MiB, RSS %.1f MiB, heap used %.1f MiB, free %.1f MiB\n",
      j.value("st", std::string("?")).c_str(), static_cast<double>(ru.ru_maxrss) / 1024.0,
      static_cast<double>(resident) * 4096 / 1048576.0,
      static_cast<double>(mi.uordblks) / 1048576.0, static_cast<double>(mi.fordblks) / 1048576.0);
}

}  // namespace zelto::bench
