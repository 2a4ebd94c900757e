// The server log checks: their tables, and the two halves of their run
// over a crawl's logs.json.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "audit/base/group.h"
#include "core/json.h"

namespace zelto::checks::logs_group {

extern const Table EXPECT;
extern const Table SEVERITY;

// The AI bots, in the order findings come out, and their companies.
extern const std::vector<std::string> AI;
extern const std::vector<std::string> SEARCH;
// The company whose address lists prove Googlebot.
extern const std::set<std::string> GOOGLE;
const std::string& operator_of(const std::string& bot);  // "" for another name

inline constexpr double RISE = 2.0;
inline constexpr double SLOWER = 1.5;
inline constexpr std::int64_t MIN_REQUESTS = 100;
inline constexpr std::int64_t MIN_BAD = 10;
inline constexpr int WARM_UP = 3;
inline constexpr std::size_t MIN_DAYS = 14;
inline constexpr std::size_t RECENT_DAYS = 7;

// What both halves read: the record, the address every finding is for and
// the log's window in words.
struct LogInput {
  Json record;
  std::string home;
  std::string window;
  // The operators whose address lists the analysis could not read: their
  // bots' unverified requests prove nothing, so no check judges them.
  std::set<std::string> unread;
  std::string basis() const;
  bool judged(const std::string& bot) const;
  // The clause naming the unread lists of `operators` (every unread one when
  // empty), "; the bots of … not judged: …"; "" when all of them were read.
  std::string unread_note(const std::set<std::string>& operators = {}) const;
};

Results run(Crawl& c);
// TE-040, TE-052 and TE-045, added to `out` in that order.
void trends(const LogInput& in, Results& out);

}  // namespace zelto::checks::logs_group
