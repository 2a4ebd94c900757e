#include "stage_times.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/json.h"

namespace zelto::checks {

namespace {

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
    lines += dumps(Json{{"stage", stage}, {"cpu", s.cpu}, {"wall", s.wall}}) + "\n";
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
  started_ = {seconds_on(CLOCK_PROCESS_CPUTIME_ID), seconds_on(CLOCK_MONOTONIC)};
}

void StageTimes::end() {
  if (file_.empty() || current_.empty()) return;
  auto [it, fresh] = spent_.try_emplace(current_);
  if (fresh) order_.push_back(current_);
  it->second.cpu += seconds_on(CLOCK_PROCESS_CPUTIME_ID) - started_.cpu;
  it->second.wall += seconds_on(CLOCK_MONOTONIC) - started_.wall;
  current_.clear();
}

}  // namespace zelto::checks
