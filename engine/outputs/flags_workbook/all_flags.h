// The All flags workbook run: what the flag collection gathers once and
// every sheet step reads, and the sheet steps themselves.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/json.h"
#include "sheets.h"
#include "zelto_xlsx.h"

namespace zelto::xlsx {

// A check of the run pack with at least one finding in this run.
struct Flagged {
  const Json* check;
  std::vector<const Json*> findings;  // in run pack order
  std::unordered_set<std::string> urls;
  const TypeEntry* type;  // the most severe of its findings
};

struct FlagRun {
  std::filesystem::path run;
  Json d;                     // the run pack
  std::string compared_with;  // empty: no compared run in effect
  std::unordered_map<std::string, std::unordered_set<std::string>> prev_urls;
  std::unordered_map<std::string, std::int64_t> prev_judged;
  std::unordered_map<std::string, const Json*> pages;  // by url
  bool clicks = false;
  std::vector<Flagged> flagged;  // Summary order

  // Settled by the Summary.
  std::string site;
  std::unordered_map<std::string, std::string> sheet_names;  // check id -> tab
  Json links = Json{{"summary", Json::array()}, {"back", Json::object()}};
};

// Reads the run (and the run it was compared with) and gathers its flags.
FlagRun collect_flags(const std::filesystem::path& run);

const Json& member(const Json& m, std::string_view key);
std::string text_of(const Json& v);  // the empty text for absent or null

// Row orders. Checks: most severe type, most distinct URLs, topic, id.
// A check's findings: most clicks, most inlinks, URL. Tickets: their
// check's type, most URLs, check id, page group. All sorts are stable and
// compare texts by code point.
void sort_checks(std::vector<Flagged>& checks);
std::vector<const Json*> ordered_findings(const Flagged& check, const FlagRun& fr);
void sort_tickets(std::vector<const Json*>& tickets,
                  const std::unordered_map<std::string, const Flagged*>& by_id);

// The example URL of a ticket: the first flagged URL of its check in its
// page group (ex), else the first line of its URL list in the run's
// tickets folder, else the empty text.
std::string example(const Json& ticket,
                    const std::map<std::pair<std::string, std::string>, std::string>& ex,
                    const std::filesystem::path& run);

// The Summary on the book's first sheet.
void summary_sheet(Book& book, FlagRun& fr);
// Tickets and By Page Group, inserted after the Summary, when the run has
// open tickets of flagged checks. pack names a folder of ticket copies.
void ticket_sheets(Book& book, const FlagRun& fr, const std::string& pack);
// The HTML Pages tab; gives the number of HTML pages before the cap.
std::int64_t html_sheet(Book& book, const Json& d, const Json& findings);
// The Rendering and AI Visibility tab.
void aivis_sheet(Book& book, const Json& d);
// All flags and one sheet per flagged check; fills links["back"].
void flag_sheets(Book& book, FlagRun& fr);
// A brief workbook: only the overview tabs, without links into removed tabs.
void trim_to_brief(Book& book);

}  // namespace zelto::xlsx
