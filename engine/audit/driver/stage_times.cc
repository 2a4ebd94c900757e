/*
 * Adds up processor time, wall time and peak growth under each stage name and appends the totals
 * as JSON lines when the object is destroyed. A begin reads the clocks and the peak, and the
 * matching end adds the differences to the stage's span. The destructor closes a stage still open
 * before it writes, in the order in which stages first ended. The environment variable is read
 * once, at construction; without it file_ stays empty and the other methods return at once.
 */
#include "stage_times.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/heap.h"
#include "core/json.h"

namespace zelto::checks {

namespace {

// The process's peak resident set so far (VmHWM), in KiB; 0 when unread.
long peak_kib() {
  long kib = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    }
    std::fclose(f);
  }
  return kib;
}

double seconds_on(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

StageTimes::StageTimes() {
  const char* file = std::getenv("ZELTO_STAGE_TIMES");
  if (file && *file) file_ = file;
}

StageTimes::~StageTimes() {
  if (file_.empty()) return;
  end();
  std::string lines;
  for (const auto& stage : order_) {
    const Span& s = spent_[stage];
    lines += dumps(Json{{"stage", stage},
                        {"cpu", s.cpu},
                        {"wall", s.wall},
                        {"peak_kib", s.peak},
                        {"heap_kib", s.heap},
                        {"rise_kib", s.rise}}) +
             "\n";
  }
  if (std::FILE* f = std::fopen(file_.c_str(), "a")) {
    std::fwrite(lines.data(), 1, lines.size(), f);
    std::fclose(f);
  } else {
    std::fprintf(stderr, "The stage times could not be written to %s; the audit goes on.\n",
                 file_.c_str());
  }
}

void StageTimes::begin(const std::string& stage) {
  if (file_.empty()) return;
  end();
  current_ = stage;
  started_ = {seconds_on(CLOCK_PROCESS_CPUTIME_ID), seconds_on(CLOCK_MONOTONIC), peak_kib()};
}

void StageTimes::end() {
  if (file_.empty() || current_.empty()) return;
  // A stage met again finds its earlier span: times and rise add up, while peak and heap take the
  // latest reading.
  auto [it, fresh] = spent_.try_emplace(current_);
  if (fresh) order_.push_back(current_);
  it->second.cpu += seconds_on(CLOCK_PROCESS_CPUTIME_ID) - started_.cpu;
  it->second.wall += seconds_on(CLOCK_MONOTONIC) - started_.wall;
  it->second.peak = peak_kib();
  // The peak never falls, so a stage that starts at 90000 and ends at 91024 adds 1024, and one
  // that stays below the old peak adds 0.
  it->second.rise += it->second.peak - started_.peak;
  it->second.heap = heap_in_use_kib();
  current_.clear();
}

}  // namespace zelto::checks
