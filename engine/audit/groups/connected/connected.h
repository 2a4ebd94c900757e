// The connected-data check group: the crawl held against what Search
// Console says of the same site, stored with the crawl by the Search
// Console source (rows of source "gsc": "page", "page_device",
// "inspection"; probes of purpose "search console page"; the settings
// source_gsc, source_gsc_failed, source_gsc_file, source_gsc_capped).
//
//   clicks against the crawl   OR-003 OR-004 OR-005 OR-008 OR-009 OR-014 OR-012
//   device split, no traffic   OR-018 OR-010 OR-022
//   URL Inspection             OR-001 OR-015 OR-007 OR-016 OR-017 OR-025
//
// When the source cannot be used every id answers not checkable with the
// source's own reason. Every basis text ends with the source's status text
// in parentheses.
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
// The Search Console ids, in the order their not-checkable outcomes go.
extern const std::vector<std::string> GSC;

inline constexpr std::int64_t MIN_DEVICE_CLICKS = 10;

// What the checks share for one run.
struct Frame {
  Crawl& c;
  Results R;
  std::string home;                                        // the start page, normalised
  std::string why;                                         // the source's status text
  std::set<std::string> gfailed;                           // reports that failed or a file lacked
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

// A page address in the crawl's normal form, or as given when it has none.
std::string normal(const std::string& u);
// A member of a stored row as a count: numbers as they are, digits in a
// text read; anything else is 0.
std::int64_t count_of(const Json& row, const char* member);

void clicks_against_crawl(Frame& f);
void device_split(Frame& f);
void inspection(Frame& f);

Results run(Crawl& c);

}  // namespace zelto::checks::connected
