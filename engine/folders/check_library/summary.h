// The findings summary of one run: counts of checks and flags overall and
// per category, with the checks whose results are guesses counted apart.
#pragma once

#include <functional>

#include "core/json.h"
#include "library.h"

namespace zelto::library {

// checks: list of check records (check_id, guess, category, findings,
// severity, state); findings: list of finding records (check_id, url,
// severity). Returns {checks, with_flags, must_fix, review, passed,
// not_applicable, not_run, partial, flags, flagged_urls, must_fix_urls, ran,
// by_category, ai}. Throws zelto::Error naming the key when a record has no
// check_id, or a counted finding has no url. The inputs are not changed.
Json summary(const Json& checks, const Json& findings, const Library& lib = shared());

// The same summary from findings read one at a time: the source hands each
// finding's check_id, url and severity to the visitor it is given.
using FlagVisitor =
    std::function<void(const Json& check_id, const Json& url, const Json& severity)>;
using FlagSource = std::function<void(const FlagVisitor&)>;
Json summary(const Json& checks, const FlagSource& findings, const Library& lib = shared());

}  // namespace zelto::library
