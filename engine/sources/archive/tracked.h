// A property's tracked searches: up to 25 Google searches the user chose,
// kept with their Search Console figures day by day in
// <data>/tracked/<site>.json ({"queries": [text…], "days": [[date, search,
// clicks, impressions, position]…], "read": unix seconds}). The file's
// "queries" is also what the DataForSEO run reads as the tracked searches.
//
//   get   {queries, days, suggest, max, read, path}: "suggest" holds the
//         searches of the newest archived month at positions 4 to 20, most
//         impressions first, that are not tracked yet
//   put   the new list (trimmed, lower case, each once); more than `max`
//         is refused with a sentence saying "at most"
//   pull  one Search Console request for the last 90 days of every tracked
//         search, which replaces the kept days
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "sources/client/client.h"

namespace zelto::archive {

inline constexpr std::size_t TRACKED_MAX = 25;
inline constexpr int TRACKED_DAYS = 90;
// Suggestions: positions from and to, and how many are offered.
inline constexpr double SUGGEST_FROM = 4, SUGGEST_TO = 20;
inline constexpr std::size_t SUGGEST_SHOWN = 30;

Json tracked_get(const std::string& host);
// Only the tracked searches, in the order chosen (what a market run tracks).
std::vector<std::string> tracked_queries(const std::string& host);
// `input` is {"queries": [text…]} or the list itself.
Json tracked_put(const std::string& host, const Json& input);
// `today` (ISO) fixes the calendar in tests; empty means the UTC date.
Json tracked_pull(const std::string& host, const sources::Calls& calls,
                  const std::string& today = "");

// The Search Console filter that matches exactly these searches.
std::string exact_searches_pattern(const Json& queries);

}  // namespace zelto::archive
