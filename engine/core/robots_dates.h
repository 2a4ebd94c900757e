// The dates of an unavailable_after rule, read by three small readers in
// turn, and the clock the rule is judged against.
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
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace zelto::checks::indexation {

double read_rfc5322(std::string_view text);
double read_iso8601(std::string_view text);
double read_fixed(std::string_view text);
std::optional<double> read_date(std::string_view text);

// "Now" for the unavailable_after check: the system clock unless a test set
// another. Unix seconds.
std::function<double()>& clock();

}  // namespace zelto::checks::indexation
