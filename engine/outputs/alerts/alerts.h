// Change alerts: a watch crawl of a site compared with an earlier crawl of
// the same site over a watch list and a few site-wide rules; the alert
// events are delivered as payload files in <current run>/alerts, one
// webhook post per event, alert tickets (files and "ALERT-" rows of the
// shared tickets table) and the rows of the alerts table.
//
//   checks::Crawl P(prev), C(cur);
//   auto [events, coverage] = compare(P, C, default_watch(P), "shop-2025-03-04");
//   Json result = deliver(C, events, cur / "alerts", "shop.test", std::nullopt);
//
// The command line is `bridge -m zelto_alerts PREV CUR [--watch FILE]
// [--webhook SRC]`: SRC is "-" (the address on standard input) or
// "secret:NAME" (an item of the secret store); a webhook address is a
// secret and is never taken from the command line itself.
//
// Watch lists and alert keys reach SQL through temporary tables, never one
// "?" per entry, so any length stays under SQLite's parameter limit.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"
#include "crawl/crawler/crawler.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::alerts {

inline constexpr double INLINK_DROP = 0.5;
inline constexpr double FINDINGS_UP = 0.1;
inline constexpr double SITEMAP_LOSS = 0.05;
inline constexpr double COMPLETENESS_DROP = 0.02;
inline constexpr std::size_t TOP_PAGES = 100;
inline constexpr std::size_t SLACK_BLOCKS = 50;
inline constexpr std::size_t SLACK_TEXT = 3000;
inline constexpr std::size_t NTFY_TITLE = 120;
inline constexpr std::size_t ERROR_CHARS = 120;
inline constexpr double WEBHOOK_WAIT = 5;
extern const std::set<std::string, std::less<>> FAIL;

// ---- page rules ----
std::vector<PageChange> page_changes(const std::string& url, const PageRecord& p,
                                     const PageRecord& c);
bool noindex(const PageRecord& r);
// A record from a row whose first eight columns are RECORD_COLUMNS.
PageRecord record_of(const sql::Row& row, std::size_t first = 0);
// "+30%", "-50%": the signed whole percent of a ratio, halves to even.
std::string signed_percent(double ratio);

// ---- text forms ----
// A value as alert texts show it: text as is, 3, 3.0, True, None.
std::string text_form(const Json& value);

// ---- watch list and comparison ----
// Fills the connection's temporary watch table with the list (in order,
// repeats kept) and commits it, so queries can join it.
void load_watch(sql::Db& db, const std::vector<std::string>& watch);
std::vector<std::string> default_watch(checks::Crawl& P);
// The watch list of a file: trimmed non-blank lines. Throws zelto::Error.
std::vector<std::string> read_watch_file(const std::filesystem::path& file);

// One alert event, fields in their fixed order.
Json make_event(const std::string& crawl_id, const std::string& rule, const std::string& url,
                const Json& before, const Json& after, const std::string& evidence, double ts);

struct Comparison {
  std::vector<Json> events;  // sorted by (rule, url), stable
  Json coverage = Json::object();
};
Comparison compare(checks::Crawl& P, checks::Crawl& C, const std::vector<std::string>& watch,
                   const std::string& crawl_id);

// ---- messages and delivery ----
Json render(const Json& event);
// Slack's own escaping of &, < and > in any text it shows.
std::string slack_escape(std::string_view text);
// The delivery: payload files, webhook posts, alert tickets and rows.
// Returns {"files", "tickets", "webhook_posts"}.
Json deliver(checks::Crawl& C, const std::vector<Json>& events, const std::filesystem::path& out,
             const std::optional<std::string>& site, const std::optional<std::string>& webhook);
// One webhook post: {"status": N} or {"error": sentence}; the sentence never
// holds the address.
Json post_event(const std::string& address, const std::string& body);
// The alerts' JSON file layout (one space per level, ASCII, no final newline).
std::string file_json(const Json& value);

// The alert run; returns the summary.
Json alert_run(const std::filesystem::path& previous, const std::filesystem::path& current,
               const std::optional<std::string>& watch_file,
               const std::optional<std::string>& webhook);
std::string crawl_id_of(const std::filesystem::path& current);

}  // namespace zelto::alerts
