// The connected-data check group: the crawl held against what Search
// Console, Analytics 4 and Bing Webmaster Tools say of the same site, stored with the crawl by
// the Search Console source (rows of source "gsc": "page", "page_device",
// "inspection"; probes of purpose "search console page"; the settings
// source_gsc, source_gsc_failed, source_gsc_file, source_gsc_capped).
//
//   clicks against the crawl   OR-003 OR-004 OR-005 OR-008 OR-009 OR-014 OR-012
//   device split, no traffic   OR-018 OR-010 OR-022
//   URL Inspection             OR-001 OR-015 OR-007 OR-016 OR-017 OR-025
//   AI answers' indexes        TE-014 (with Bing's page statistics where stored)
//   search appearances         TE-031
//   Analytics 4                OR-002 OR-006 OR-024 (organic landing
//                              pages; OR-024 reads each one's form in the
//                              page pass), OR-026 (daily organic
//                              sessions), TE-004 TE-028 (AI-referred
//                              landing pages), TE-027 (scroll events and
//                              views): rows of source "ga4"
//   Bing AI Performance        CO-002 CO-028 CO-034 TE-006 TE-017, and
//                              Bing's citations beside TE-031: the
//                              exports of source "bing" ("ai_page",
//                              "ai_query", "ai_topic", "ai_day")
//
// When a source cannot be used each of its ids answers not checkable with
// the source's own reason. Every basis text ends with the source's status
// text in parentheses.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::connected {

extern const Table EXPECT;
extern const Table SEVERITY;
// The ids of each source, in the order their not-checkable outcomes go.
extern const std::vector<std::string> GSC;
extern const std::vector<std::string> GA4;
extern const std::vector<std::string> BING;

inline constexpr std::int64_t MIN_DEVICE_CLICKS = 10;
inline constexpr std::size_t KEY_PAGES = 20;

// What the checks share for one run.
struct Frame {
  Crawl& c;
  Results R;
  std::string home;  // the start page, normalised
  // The indexable pages most linked to, most first (ties by URL), at most
  // KEY_PAGES.
  std::vector<std::string> key_pages;
  std::string why;                // the status text of the source being judged
  std::set<std::string> gfailed;  // reports that failed or a file lacked
  // Reports whose last read failed beside the earlier read's rows, which
  // the checks judge: report -> the failure's reason.
  std::map<std::string, std::string> gkept;
  std::string grefused;                                    // why such a report is missing
  std::map<std::string, Json> pages;                       // page -> its row of the page report
  std::map<std::string, std::map<std::string, Json>> dev;  // page -> DEVICE -> row
  std::map<std::string, Json> insp;                        // page -> its URL Inspection result
  std::vector<std::string> with_clicks;                    // pages with clicks, ascending

  // The clicks of a page in the page report, 0 when it has none.
  std::int64_t clicks(const std::string& u) const;
  // " (" + why + ")", the close of every basis text.
  std::string closing() const { return " (" + why + ")"; }
};

// The non-empty items of a comma-separated setting.
std::set<std::string> listed(const Crawl& c, const std::string& key);
// Why a part of a source's data is missing: the service `refused` it, or,
// where a kept file stands in, the file does not hold it (and the live read
// beside it failed, source_<source>_read_failed).
std::string missing_because(const Crawl& c, const std::string& source, const std::string& refused);
// Why a part of a source's read failed on this crawl, as the read kept the
// part's outcome (the setting source_<source>_parts): its reason when it
// failed and nothing earlier of it was kept (or, with `kept_too`, when the
// earlier read's rows were kept), "" when it did not fail.
std::string part_failure(const Crawl& c, const std::string& source, const std::string& part,
                         bool kept_too);
// The note a check judged on a report's kept rows adds to its basis ("; clicks
// by device of the earlier read, as the last read of them failed (...)"), "" when the report was
// read.
std::string kept_note(const Frame& f, const std::string& report, const std::string& words);
// A page address in the crawl's normal form, or as given when it has none.
std::string normal(const std::string& u);
// A member of a stored row as a number: numbers as they are, a number
// written as text read; anything else is 0. count_of rounds it.
double number_of(const Json& row, const char* member);
std::int64_t count_of(const Json& row, const char* member);

void clicks_against_crawl(Frame& f);
void device_split(Frame& f);
void inspection(Frame& f);
void appearances(Frame& f);
void analytics(Frame& f);
void bing(Frame& f);

Results run(Crawl& c);

}  // namespace zelto::checks::connected
