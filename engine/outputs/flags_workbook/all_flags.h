// The All flags workbook run: what the flag collection gathers once and
// every sheet step reads, and the sheet steps themselves.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/json.h"
#include "core/name_hash.h"
#include "flags_workbook.h"
#include "like_ground.h"
#include "page_table.h"
#include "sheets.h"

namespace zelto::xlsx {

// One finding of a check as its sheet and All flags show it.
struct FlagRow {
  std::string url;
  Json evidence;
  std::string severity;
  bool seen_before = false;  // the compared run flagged the address under the same check
  // The compared run's check did not read the address (its fetch failed,
  // a source failed for it): the flag is not known to be new.
  bool unread_before = false;
};

// A check of the run pack with at least one finding in this run.
struct Flagged {
  const Json* check;
  std::int64_t findings = 0;  // all of them
  std::int64_t urls = 0;      // their distinct addresses
  const TypeEntry* type;      // the most severe of its findings; GUESS_TYPE for a guess check
  std::vector<FlagRow> rows;  // the first cap() in sheet order
};

// A flagged address's clicks and inlinks: a page's, or the clicks of an
// address that is no page; 0 and 0 for neither.
using Reach = std::function<std::pair<std::int64_t, std::int64_t>(std::string_view url)>;

struct FlagRun {
  std::filesystem::path run;
  Json d;                     // the run pack, its findings and pages read apart
  std::string compared_with;  // empty: no compared run in effect
  // Why the run was not compared with the crawl its changes name: a run
  // that does not stand for its whole site differs from it for that alone.
  std::string not_compared;
  NameMap<std::int64_t> prev_urls;  // check id -> distinct addresses
  NameMap<std::int64_t> prev_judged;
  // Each flagged check's coverage on the pages both runs' checks read, its
  // Change measured there.
  NameMap<LikeGround> ground;
  // While the flags are gathered: each check's flagged addresses the
  // compared run's check did not read, until that run's findings show it
  // flagged them too (a flag is a reading), and those no check of this run
  // read, which its check read by flagging them.
  NameMap<NameSet> unread_before, flagged_unanswered;
  PageTable pages;  // with the flag counts of every finding
  // The Search Console clicks of the flagged addresses that are no pages
  // of the crawl (an orphan, a URL robots.txt keeps out), as the window
  // counts them.
  NameMap<std::int64_t> outside_clicks;
  bool clicks = false;
  std::vector<Flagged> flagged;               // Summary order
  std::map<std::string, std::int64_t> found;  // check id -> its findings
  // The first flagged address of each check in each page group.
  std::map<std::pair<std::string, std::string>, std::string> examples;

  // Settled by the Summary.
  std::string site;
  NameMap<std::string> sheet_names;  // check id -> tab
  Json links = Json{{"summary", Json::array()}, {"back", Json::object()}};
};

// Reads the run (and the run it was compared with) and gathers its flags.
FlagRun collect_flags(const std::filesystem::path& run);

const Json& member(const Json& m, std::string_view key);
std::string text_of(const Json& v);  // the empty text for absent or null

// Row orders. Checks: most severe type, most distinct URLs, topic, id.
// A check's findings: most clicks, most inlinks, URL, of which order_rows
// keeps the first keep. Tickets: their check's type, most URLs, check id,
// page group. All sorts are stable and compare texts by code point.
void sort_checks(std::vector<Flagged>& checks);
void order_rows(std::vector<FlagRow>& rows, const Reach& reach, std::int64_t keep);
// The reach of the table's pages.
Reach reach_of(const PageTable& pages, const NameMap<std::int64_t>& outside_clicks);

// The first keep rows of order_rows' order among rows offered one at a
// time, holding no more than keep of them: a check that flags every page
// of a large crawl costs its shown rows only.
class TopRows {
 public:
  TopRows(const Reach& reach, std::int64_t keep);
  void offer(FlagRow row);
  // The kept rows in order; the list is empty afterwards.
  std::vector<FlagRow> take();

 private:
  struct Key {
    std::int64_t clicks, inlinks;  // negated: most first
    std::size_t place;             // in the order offered
    std::size_t row;               // into rows_
  };
  bool before(const Key& a, const std::string& ua, const Key& b, const std::string& ub) const;
  bool before(const Key& a, const Key& b) const;
  const Reach& reach_;
  std::size_t keep_;
  std::size_t offered_ = 0;
  std::vector<FlagRow> rows_;
  std::vector<Key> heap_;  // the last kept row first
};
void sort_tickets(std::vector<const Json*>& tickets, const NameMap<const Flagged*>& by_id);

// The example URL of a ticket: the first flagged URL of its check in its
// page group (ex, by the name `group` shows it by), else the first line of
// its URL list in the run's tickets folder, else the empty text.
std::string example(const Json& ticket, const std::string& group,
                    const std::map<std::pair<std::string, std::string>, std::string>& ex,
                    const std::filesystem::path& run);

// The Summary on the book's first sheet.
void summary_sheet(Book& book, FlagRun& fr);
// Tickets and By Page Group, inserted after the Summary, when the run has
// open tickets of flagged checks. pack names a folder of ticket copies.
void ticket_sheets(Book& book, const FlagRun& fr, const std::string& pack);
// The HTML Pages tab (at the end, or at index at), with flag columns when
// the run has any finding (flagged), the table giving each page's counts;
// gives the number of HTML pages before the cap. The page texts are read
// again from the store, in address order, into their rows.
std::int64_t html_sheet(Book& book, const PageTable& pages,
                        std::optional<std::size_t> at = std::nullopt, bool flagged = false);
// The Rendering and AI Visibility tab; found, when given, counts each
// check's findings instead of d's own list, and pages, when given, lists
// the pages instead of d's own list.
void aivis_sheet(Book& book, const Json& d,
                 const std::map<std::string, std::int64_t>* found = nullptr,
                 const PageTable* pages = nullptr);
// The same for d taken from the run folder run without its findings and
// its pages' columns, which are read again from the store: the findings
// counted by check, the pages one at a time.
void aivis_sheet(Book& book, const Json& d, const std::filesystem::path& run);
// All flags and one sheet per flagged check; fills links["back"].
void flag_sheets(Book& book, FlagRun& fr);
// A brief workbook: only the overview tabs, without links into removed tabs.
void trim_to_brief(Book& book);

}  // namespace zelto::xlsx
