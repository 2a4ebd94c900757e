// How long each stage of one audit took, for the scale benchmark: the
// preparation of each group, the page pass and each group's site stage,
// in processor and wall seconds, with the process's peak RSS and the heap
// in use when the stage last ended, and how far the stage raised that peak
// (so a stage met in several turns is still told apart). Recorded only when ZELTO_STAGE_TIMES
// names a file; the lines are appended to it as JSON records
// {"stage": "site indexation", "cpu": 1.25, "wall": 1.31, "peak_kib": 91320,
//  "heap_kib": 40210, "rise_kib": 1024}.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zelto::checks {

class StageTimes {
 public:
  StageTimes();
  ~StageTimes();
  StageTimes(const StageTimes&) = delete;
  StageTimes& operator=(const StageTimes&) = delete;

  // Starts the clock of a stage (ends the stage begun before, if any).
  void begin(const std::string& stage);
  // Ends the stage begun last.
  void end();

 private:
  struct Span {
    double cpu = 0, wall = 0;
    long peak = 0;  // KiB
    long heap = 0;  // KiB
    long rise = 0;  // KiB
  };
  std::string file_;
  std::string current_;
  Span started_;
  std::vector<std::string> order_;
  std::map<std::string, Span> spent_;
};

}  // namespace zelto::checks
