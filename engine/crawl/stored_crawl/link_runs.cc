#include "link_runs.h"

namespace zelto::checks {

void LinkRuns::lay_out() {
  if (at_.size() < 2) at_.assign(2, 0);
  for (std::size_t i = 1; i < at_.size(); ++i) at_[i] += at_[i - 1];
  to_.assign(at_.back(), 0);
  at_.shrink_to_fit();
}

}  // namespace zelto::checks
