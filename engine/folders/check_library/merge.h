// Folding the audit's results through the library's aliases, so that the
// outcome of every alias id goes to its primary id before anything is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "library.h"

namespace zelto::library {

// One finding: the page it flags, its evidence and, when the check gave one,
// its own severity.
struct Finding {
  std::string url;
  std::string evidence;
  std::optional<std::string> severity;

  bool operator==(const Finding&) const = default;
};

// The final result of one check.
struct Outcome {
  std::vector<Finding> findings;
  std::int64_t judged = 0;
  std::int64_t not_checkable = 0;
  std::string needs;

  bool operator==(const Outcome&) const = default;
};

// Check id to outcome, in the order the audit produced them.
using Results = std::vector<std::pair<std::string, Outcome>>;

// Goes through the alias map in its order; each alias id of the results is
// removed and its outcome merged into its primary id (one step, no chains
// followed). The primary keeps its own findings and gains the alias's
// findings on URLs it does not flag, cut to (URL, evidence) (on a URL both
// flag, the evidence that says more: merged_evidence), less those that
// another check raises under its own id (an empty title, ON-035's, is no
// missing title of ON-036); it takes the
// larger judged count, the smaller not-checkable count once either side
// judged pages (the larger when neither did), and the alias's needs only
// when the alias alone judged pages. R itself is left unchanged.
Results merge_results(Results R, const Library& lib = shared());

// The evidence of one page that a primary id and its alias both flag: the
// alias's when it begins with the kept one and says more (a missing alt
// text followed by the generic alt texts found beside it), else the kept.
const std::string& merged_evidence(const std::string& kept, const std::string& alias);

}  // namespace zelto::library
