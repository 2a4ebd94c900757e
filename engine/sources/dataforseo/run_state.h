// What the sections of one DataForSEO run share: the crawl database, the
// options, the client and the paid calls, the site, its brand, the prompts
// and the key pages, and the counts the summary reports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"
#include "dataforseo.h"

namespace zelto::dataforseo {

inline constexpr std::string_view SOURCE = "dataforseo";
inline constexpr std::string_view SERP_REGULAR = "serp/google/organic/live/regular";
inline constexpr std::string_view SERP_ADVANCED = "serp/google/organic/live/advanced";
inline constexpr std::string_view NO_ANSWER = "no answer";

struct RunState {
  sql::Db& db;
  const Options& a;
  const sources::Calls& calls;
  PaidCalls& paid;
  std::unique_ptr<checks::Crawl> crawl;
  std::string site, host, brand;
  std::vector<std::string> prompts;  // as read, before the cut to --max-prompts
  std::vector<std::string> pages;    // the key pages
  bool replay = false;
  std::size_t answered = 0;        // AI answer calls that gave a non-empty result
  std::size_t searches_asked = 0;  // tracked searches asked for the AI Overview

  // The message the paid calls keep for `path`, or "no answer".
  std::string failure(std::string_view path) const;
  // The search task fields every section sends: keyword, location, language.
  Json search_task(const std::string& keyword) const;
  void put(std::string_view kind, std::string_view key, const Json& data);
};

// The sections, in the order a run makes them.
void index_checks(RunState& r);
void brand_and_business(RunState& r);
void copies_check(RunState& r);
void ai_answers(RunState& r);
void probe_cited_pages(RunState& r);
void ai_overview(RunState& r);
void summary(RunState& r);

// The host of an address in lower case with one leading "www." removed;
// "" when it has none or cannot be read.
std::string site_host(const std::string& url);

// Readers of answer members that never throw on an unexpected type: the
// text of a string member ("" otherwise), the list of an array member (an
// empty one otherwise), whether a member is true (a boolean true).
std::string text_at(const Json& o, const char* key);
const Json& list_at(const Json& o, const char* key);
bool true_at(const Json& o, const char* key);

// Every member of `from` appended to the object `into`, in order.
void append_members(Json& into, const Json& from);

// `items` of every result of a result list, in order; none for a null or
// an empty list.
std::vector<const Json*> result_items(const Json& res);

}  // namespace zelto::dataforseo
