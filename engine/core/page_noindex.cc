/*
 * Turns a page's robots meta and X-Robots-Tag values into a short reason string, and gives SQL
 * queries the same answer. Each header value is split into per-crawler groups, groups for other
 * crawlers are dropped, and the remaining rules are joined back into one comma-separated string
 * for the directive and date checks. The SQL callbacks unpack the stored columns and call the same
 * reason functions as C++ code does. The SQL builders register a callback on the connection they
 * are given, so the expression they return must run on that connection.
 */
#include "core/page_noindex.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>

#include "core/json_parse.h"
#include "core/robots_dates.h"
#include "core/robots_directives.h"
#include "core/text.h"

namespace zelto {

namespace {

// The rule names a colon may follow: none of them is a crawler's name.
constexpr std::array<std::string_view, 19> RULE_NAMES = {"all",
                                                         "index",
                                                         "follow",
                                                         "noindex",
                                                         "nofollow",
                                                         "none",
                                                         "nosnippet",
                                                         "notranslate",
                                                         "noimageindex",
                                                         "noarchive",
                                                         "nocache",
                                                         "noodp",
                                                         "noydir",
                                                         "indexifembedded",
                                                         "max-snippet",
                                                         "max-image-preview",
                                                         "max-video-preview",
                                                         "unavailable_after",
                                                         "nositelinkssearchbox"};

// Must stay in lower case, because agent_of lower-cases a name before it is compared with this.
constexpr std::string_view GOOGLE = "googlebot";

// Expects text already in lower case. A space is refused, which keeps the "25 jun 2010 15" of a
// date with a time from passing as a crawler.
bool agent_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// The crawler a piece of a value names before its colon, or "" when the
// text before the colon is a rule's name, a date's part or nothing.
std::string agent_of(const std::string& piece) {
  auto colon = piece.find(':');
  if (colon == std::string::npos) return "";
  std::string name = ascii_lower(strip(std::string_view(piece).substr(0, colon)));
  if (name.empty() || !std::all_of(name.begin(), name.end(), agent_char)) return "";
  // "max-snippet: 20" and "unavailable_after: ..." pass the character test, so only this list
  // stops them from opening a crawler's group. A rule that takes a value has to be added there.
  if (std::find(RULE_NAMES.begin(), RULE_NAMES.end(), name) != RULE_NAMES.end()) return "";
  return name;
}

// Puts back the commas x_robots_rules split on, so a date written as "Fri, 25 Jun 2010" is whole
// again when it is checked.
std::string joined(const std::vector<std::string>& rules) {
  std::string out;
  for (const auto& r : rules) out += (out.empty() ? "" : ", ") + r;
  return out;
}

std::vector<std::string> header_values(std::string_view headers) {
  std::vector<std::string> out;
  if (headers.empty()) return out;
  const Json list = try_parse_json(headers);
  if (!list.is_array()) return out;
  for (const Json& h : list) {
    // The size test comes before the indexing; a malformed entry is skipped and the others still
    // count.
    if (!h.is_array() || h.size() < 2 || !h[0].is_string() || !h[1].is_string()) continue;
    if (ascii_lower(h[0].get<std::string>()) == "x-robots-tag")
      out.push_back(h[1].get<std::string>());
  }
  return out;
}

// The view borrows SQLite's buffer, so it is good only during the callback. The text is fetched
// before its byte count because fetching may convert the value and change its length.
std::string_view text_arg(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return {};
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_value_bytes(v)))
           : std::string_view();
}

void sql_noindex(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    std::string r = noindex_reason_stored(text_arg(argv[0]), text_arg(argv[1]));
    // SQLITE_TRANSIENT makes SQLite copy the text, since r is gone when this block ends.
    sqlite3_result_text(ctx, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    // An exception must not unwind through SQLite's C frames, so it becomes an error of the query.
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void sql_nofollow(sqlite3_context* ctx, int, sqlite3_value** argv) {
  try {
    std::string r = nofollow_reason(text_arg(argv[0]), header_values(text_arg(argv[1])));
    sqlite3_result_text(ctx, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// The stored headers of the page row aliased a, or NULL in a crawl
// without them.
std::string headers_of(sql::Db& db, const std::string& a) {
  return db.has_table("headers")
             ? "(SELECT nx_h.headers FROM headers nx_h WHERE nx_h.url=" + a + ".url)"
             : "NULL";
}

}  // namespace

std::vector<AgentRules> x_robots_rules(std::string_view value) {
  std::vector<AgentRules> out;
  std::size_t i = 0;
  // "<=" lets an empty value, or the end after a trailing comma, go round once more with an empty
  // piece. An empty value thus gives one group for every crawler with no rules.
  while (i <= value.size()) {
    std::size_t comma = value.find(',', i);
    std::string piece =
        strip(value.substr(i, comma == std::string_view::npos ? value.npos : comma - i));
    std::string agent = agent_of(piece);
    if (!agent.empty()) {
      out.push_back({agent, {}});
      // Only the first colon is cut off: "googlebot: unavailable_after: 2010-01-01" leaves
      // "unavailable_after: 2010-01-01" as the rule.
      piece = strip(std::string_view(piece).substr(piece.find(':') + 1));
    } else if (out.empty()) {
      out.push_back({"", {}});
    }
    if (!piece.empty()) out.back().rules.push_back(std::move(piece));
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  return out;
}

bool rules_for_google(const AgentRules& rules) {
  return rules.agent.empty() || rules.agent == GOOGLE;
}

std::string noindex_reason(std::string_view meta, const std::vector<std::string>& x_robots) {
  if (robots_noindex(meta)) return std::string(NOINDEX_META);
  std::vector<std::string> google_rules;
  for (const auto& value : x_robots) {
    for (const auto& group : x_robots_rules(value)) {
      if (!rules_for_google(group)) continue;
      std::string rules = joined(group.rules);
      if (robots_noindex(rules)) {
        return group.agent.empty() ? std::string(NOINDEX_HEADER)
                                   : std::string(NOINDEX_HEADER_FOR) + group.agent;
      }
      // Dates wait until every value has been searched for noindex, so a noindex in a later header
      // wins over an expired date in an earlier one.
      google_rules.push_back(std::move(rules));
    }
  }
  // A page past its unavailable_after date is out of the index as one
  // marked noindex is.
  if (unavailable_passed({std::string(meta)})) return std::string(NOINDEX_EXPIRED_META);
  if (unavailable_passed(google_rules)) return std::string(NOINDEX_EXPIRED_HEADER);
  return "";
}

std::string noindex_reason_stored(std::string_view meta, std::string_view headers) {
  return noindex_reason(meta, header_values(headers));
}

std::string nofollow_reason(std::string_view meta, const std::vector<std::string>& x_robots) {
  if (robots_nofollow(meta)) return std::string(NOINDEX_META);
  for (const auto& value : x_robots) {
    for (const auto& group : x_robots_rules(value)) {
      if (!rules_for_google(group) || !robots_nofollow(joined(group.rules))) continue;
      return group.agent.empty() ? std::string(NOINDEX_HEADER)
                                 : std::string(NOINDEX_HEADER_FOR) + group.agent;
    }
  }
  return "";
}

std::string noindex_sql(sql::Db& db, std::string_view alias) {
  // SQLite keeps functions per connection; registering again on a later call just replaces the
  // same function.
  sqlite3_create_function_v2(db.handle(), "zelto_noindex", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                             nullptr, sql_noindex, nullptr, nullptr, nullptr);
  const std::string a(alias);
  const std::string derived = "zelto_noindex(" + a + ".robots, " + headers_of(db, a) + ")";
  auto cols = db.columns("responses");
  // Naming a column the table lacks would make the whole query fail to compile, so the stored
  // field is used only when it exists.
  if (std::find(cols.begin(), cols.end(), "noindex") == cols.end()) return derived;
  // A stored empty string is an answer, "no reason", and is kept; only NULL falls through to the
  // derived value.
  return "COALESCE(" + a + ".noindex, " + derived + ")";
}

std::string nofollow_sql(sql::Db& db, std::string_view alias) {
  sqlite3_create_function_v2(db.handle(), "zelto_nofollow", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                             nullptr, sql_nofollow, nullptr, nullptr, nullptr);
  const std::string a(alias);
  // No stored column is consulted here, so the answer is worked out anew for each row.
  return "zelto_nofollow(" + a + ".robots, " + headers_of(db, a) + ")";
}

}  // namespace zelto
