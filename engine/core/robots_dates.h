// The dates of an unavailable_after rule, read by three small readers in
// turn, the clock the rule is judged against, and the robots values cut
// into their directives.
//
//   read_rfc5322("Fri, 21 Nov 1997 09:55:06 -0600")   e-mail and HTTP dates,
//       obsolete forms too: no weekday, two- and three-digit years, the
//       zone names UT, GMT, EST … PDT, comments and folded lines;
//   read_iso8601("2030-06-25T10:00:00+00:00")         dates and date-times;
//   read_fixed("25 Jun 2010 15:00:00 UTC")            "%d %b %Y %H:%M:%S %Z"
//       with the zone UTC or GMT only, so no verdict hangs on the zone of
//       the computer that runs the audit.
// Each gives Unix seconds or throws ParseError; a time without a zone (or
// with -0000 or a zone name it does not know) is UTC. read_date tries them
// in that order and gives nullopt when none reads the text.
//
//   split_directives("unavailable_after: Monday, 25-Jun-2010 15:00:00 PST, noarchive")
//     -> {"unavailable_after: Monday, 25-Jun-2010 15:00:00 PST", "noarchive"}
//   unavailable_dates({"noarchive, unavailable_after: 2010-01-01"}) -> {"2010-01-01"}
//
// A directive is one trimmed comma-separated piece (a weekday right after
// "unavailable_after:" keeps the date that follows its comma).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/regex.h"

namespace zelto {

// A text that is only a weekday name or its abbreviation: a comma after it
// in an unavailable_after rule parts no date.
extern const Regex DIRECTIVE_WEEKDAY;

double read_rfc5322(std::string_view text);
double read_iso8601(std::string_view text);
double read_fixed(std::string_view text);
std::optional<double> read_date(std::string_view text);

// "Now" for the unavailable_after rule: the system clock unless a test set
// another. Unix seconds.
std::function<double()>& robots_clock();

std::vector<std::string> split_directives(std::string_view v);

// The date texts of the unavailable_after rules of the values, stripped:
// those of the directives that start with the rule's name, else what
// follows "unavailable_after:" anywhere in a value.
std::vector<std::string> unavailable_dates(const std::vector<std::string>& values);

// Whether an unavailable_after date of the values reads and has passed
// (robots_clock), which keeps the page out of the index as noindex does.
bool unavailable_passed(const std::vector<std::string>& values);

}  // namespace zelto
