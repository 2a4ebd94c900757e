// Whether a page's robots rules keep it out of Google's index, and where
// they say so: its robots meta, or an X-Robots-Tag answer header for every
// crawler or for Googlebot by name; noindex there, or an unavailable_after
// date that has passed. The crawl keeps the answer as the
// page's `noindex` field; every reader of a stored page asks it through
// noindex_sql, which derives it from the stored meta and headers for a
// crawl made before the field was kept.
//
//   x_robots_rules("googlebot: noindex, nofollow")
//     -> {{"googlebot", {"noindex", "nofollow"}}}
//   x_robots_rules("noarchive, otherbot: noindex")
//     -> {{"", {"noarchive"}}, {"otherbot", {"noindex"}}}
//   noindex_reason("", {"NONE"})                -> "header"
//   noindex_reason("", {"googlebot: noindex"})  -> "header:googlebot"
//   noindex_reason("", {"otherbot: noindex"})   -> ""
//   noindex_reason("noindex, follow", {})       -> "meta"
//   noindex_reason("unavailable_after: 2010-01-01", {})  -> "unavailable_after:meta"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.h"

namespace zelto {

// The reasons noindex_reason gives; "" is none.
inline constexpr std::string_view NOINDEX_META = "meta";
inline constexpr std::string_view NOINDEX_HEADER = "header";
// Followed by the crawler's name in lower case: "header:googlebot".
inline constexpr std::string_view NOINDEX_HEADER_FOR = "header:";
// An unavailable_after date that has passed, in the meta or in a header
// for every crawler or for Googlebot.
inline constexpr std::string_view NOINDEX_EXPIRED_META = "unavailable_after:meta";
inline constexpr std::string_view NOINDEX_EXPIRED_HEADER = "unavailable_after:header";

// The rules of one X-Robots-Tag value, grouped by the crawler they are
// written for ("" for every crawler), as Google reads them: a user agent's
// name and a colon before a rule make it and the rules after it that
// crawler's, until another name. The name of a rule with a value
// ("max-snippet: 20", "unavailable_after: …") is no crawler's.
struct AgentRules {
  std::string agent;               // lower case; "" for every crawler
  std::vector<std::string> rules;  // as written, trimmed
};
std::vector<AgentRules> x_robots_rules(std::string_view value);

// Whether the rules are for the crawler whose verdict a page's indexability
// follows: every crawler, or Googlebot.
bool rules_for_google(const AgentRules& rules);

// Why the robots meta `meta` or the X-Robots-Tag values keep the page out
// of the index: "" when nothing does, else NOINDEX_META, NOINDEX_HEADER or
// NOINDEX_HEADER_FOR and the crawler's name, or for a passed
// unavailable_after date NOINDEX_EXPIRED_META or NOINDEX_EXPIRED_HEADER.
// The meta is named first, noindex before a date.
std::string noindex_reason(std::string_view meta, const std::vector<std::string>& x_robots);

// The same from a stored headers value (a JSON list of [name, value]
// pairs, or empty).
std::string noindex_reason_stored(std::string_view meta, std::string_view headers);

// An SQL expression of the noindex reason of the page row of `responses`
// aliased `alias` in a query on db: the stored field, or for a row or a
// crawl without it, the reason derived from the row's stored robots meta
// and answer headers (through a function this registers on db). Never NULL.
std::string noindex_sql(sql::Db& db, std::string_view alias);

// Whether the robots meta or an X-Robots-Tag value for every crawler or
// for Googlebot asks for the page's links not to be followed (nofollow or
// none), and where, in the reasons noindex_reason names places by:
// "", NOINDEX_META, NOINDEX_HEADER or NOINDEX_HEADER_FOR and the name.
std::string nofollow_reason(std::string_view meta, const std::vector<std::string>& x_robots);

// An SQL expression of nofollow_reason for the page row of `responses`
// aliased `alias`, read from its stored robots meta and answer headers.
std::string nofollow_sql(sql::Db& db, std::string_view alias);

}  // namespace zelto
