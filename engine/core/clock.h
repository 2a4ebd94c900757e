// Time: Unix seconds with fraction, ISO 8601, local time and the fixed
// zone America/Chicago (through the date/tz library over the system zone
// database, so it is right across daylight-saving changes).
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// Seconds since the epoch with microseconds, as Python's time.time().
double now();

// "2026-12-17T18:04:05Z" (seconds precision, UTC); with fraction when asked.
std::string iso8601_utc(double unix_seconds, bool with_fraction = false);

// "2026-12-17T12:04:05-06:00" in the computer's local time zone.
std::string iso8601_local(double unix_seconds);

// strftime-style formatting in local time, UTC, or America/Chicago.
std::string format_local(double unix_seconds, std::string_view format);
std::string format_utc(double unix_seconds, std::string_view format);
std::string format_chicago(double unix_seconds, std::string_view format);

// The exports and the client report are dated in this computer's own zone
// (TZ, else /etc/localtime), as the window shows times: today as their
// file names stamp it ("2026-12-30"), and a day as their covers and file
// names write it out ("December 30, 2026").
std::string export_date();
std::string export_day(double unix_seconds);

// Parses ISO 8601 dates and date-times ("2024-05-01", "2024-05-01T10:00:00Z",
// "…+02:00", fractions allowed; no zone means UTC). Throws ParseError.
double parse_iso8601(std::string_view text);

}  // namespace zelto
