// Counts over one crawl database the way the check library sees it: an
// alias counts as its primary check, a guess check is not counted.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// The counts of one crawl every surface shows (the window, the terminal
// command, the report and the workbook), one definition each:
//   urls            URLs with a response
//   html_pages      of them, HTML pages: type text/html, answering 200
//   flags           the flags of the counted checks (counted_flags summed)
//   must_fix        counted checks with at least one Must Fix flag
//   review          counted checks with flags, none of them Must Fix
//   checks          the checks of this engine the crawl holds
//   ran             of them, those that ran
//   not_run         of them, those missing what they need
//   not_applicable  of them, those with nothing on the site to judge
// A counted check is a primary check that is neither a guess, retired nor
// waiting for an input the user has no place to give; an alias counts as
// its primary, which ran when any of its ids ran.
Json crawl_counts(sql::Db& db, const Library& lib = shared());

// Whether the counts hold a check of this id (as the counted check of its
// primary): not retired and its primary not a guess. A check waiting for an
// input the user has no place to give is known only once it ran.
bool counted_id(std::string_view id, const Library& lib = shared());

// The counted checks of crawl_counts by primary id, each with the count it
// falls under: "must_fix", "review", "ran", "not_run" or "not_applicable"
// (a flagged check is Must Fix or Review, whatever else it says), so a list
// of the crawl's checks can hold exactly what the counts count. Empty
// without a checks_run table.
Json counted_checks(sql::Db& db, const Library& lib = shared());

// The flags of each counted check (counted_checks) with at least one, by
// primary id: its own findings, and the addresses its aliases flagged that
// its own findings do not name. Empty without a findings or checks_run
// table.
std::map<std::string, std::int64_t> counted_flags(sql::Db& db, const Library& lib = shared());

// Which findings a count takes: given a finding's primary check id and its
// address.
using FindingFilter = std::function<bool(const std::string& primary, const std::string& url)>;

// counted_flags over the findings `keep` takes (two crawls compared over
// the pages and checks both speak of).
std::map<std::string, std::int64_t> counted_flags(sql::Db& db, const Library& lib,
                                                  const FindingFilter& keep);

}  // namespace zelto::library
