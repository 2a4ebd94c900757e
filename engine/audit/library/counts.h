// Counts over one crawl database the way the check library sees it: an
// alias counts as its primary check, a guess check is not counted.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/sqlite.h"
#include "library.h"

namespace zelto::library {

using Count = std::optional<std::int64_t>;

// (finding count, check count). Only whether each argument is absent
// matters: without findings the result is (absent, checks) and nothing is
// read; without checks the check count is absent and checks_run is not read.
// Checks that wait for an input the user has no place to give are left out.
// Database errors (no findings table) reach the caller.
std::pair<Count, Count> counts(sql::Db& db, Count findings, Count checks,
                               const Library& lib = shared());

// The number of distinct primary checks with at least one finding.
std::int64_t flagged_checks(sql::Db& db, const Library& lib = shared());

// (tickets, open tickets), leaving out tickets whose stored check id is a guess.
std::pair<std::int64_t, std::int64_t> ticket_counts(sql::Db& db, const Library& lib = shared());

}  // namespace zelto::library
