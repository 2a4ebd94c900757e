// How often Googlebot comes back to the paths it asks most: the mean days
// between two visits in each half of the log's span, over the paths that
// hold 80% of its visits.
#include <algorithm>

#include "logs.h"

namespace zelto::logs {
namespace {

constexpr double kDay = 86400;
constexpr double kShare = 0.8;

using Visits = std::vector<std::pair<std::string, std::vector<double>>>;

std::vector<const Visits::value_type*> top_paths(const Visits& visits_of) {
  std::vector<const Visits::value_type*> ranked;
  std::size_t total = 0;
  for (const auto& entry : visits_of) {
    ranked.push_back(&entry);
    total += entry.second.size();
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](auto* a, auto* b) { return a->second.size() > b->second.size(); });
  std::vector<const Visits::value_type*> top;
  double acc = 0;
  for (auto* entry : ranked) {
    if (acc >= kShare * static_cast<double>(total)) break;
    top.push_back(entry);
    acc += static_cast<double>(entry->second.size());
  }
  return top;
}

Json gap(const std::vector<const Visits::value_type*>& top, double lo, double hi) {
  double days = (hi - lo) / kDay;
  if (top.empty() || !(days > 0)) return nullptr;
  double sum = 0;
  for (auto* entry : top) {
    auto n = std::count_if(entry->second.begin(), entry->second.end(),
                           [&](double t) { return lo <= t && t < hi; });
    sum += n ? days / static_cast<double>(n) : days;
  }
  return round2(sum / static_cast<double>(top.size()));
}

}  // namespace

Json revisits(const Visits& visits_of, std::optional<double> first, std::optional<double> last) {
  if (visits_of.empty() || !first || !last || *first == 0 || *last == 0) return Json::object();
  double mid = (*first + *last) / 2;
  auto top = top_paths(visits_of);
  return {{"pages", top.size()},
          {"first_half_days", gap(top, *first, mid)},
          {"second_half_days", gap(top, mid, *last + 1)}};
}

}  // namespace zelto::logs
