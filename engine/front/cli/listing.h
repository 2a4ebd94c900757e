// The rows of the read subcommands, shared by their files: the command
// line's filters and the forms of the rows (row_filters.cc), and the rows
// read from a crawl's database (stored_rows.cc).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "commands.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "folders/runs/runs.h"

namespace zelto::cli {

namespace fs = std::filesystem;

// ------------------------------------------------------------ filters

// A severity as the tables word it ("fail" -> "Fix").
std::string sev_word(const Json& severity);
// A text option of the record; empty when the record lacks it or it is null.
std::string opt(const Args& a, const char* key);
bool flag(const Args& a, const char* key);
// A finding row as the table shows it: the stored columns and its type.
Json finding_row(Json f);
// A ticket row as the table shows it: its severity as the tables word it,
// its page group by its readable name (`labels`, runs::template_labels).
Json ticket_row(Json t, const std::map<std::string, std::string>& labels);
// Whether a row passes --search, --type, --status and --html, --open.
bool searched(const Json& row, const Args& a);
bool typed(const Json& row, const Args& a);
bool page_kept(const Json& row, const std::optional<Regex>& status, const Args& a);
bool ticket_kept(const Json& row, const Args& a);
// A ticket or alert row as a CSV file holds it: its times (Unix seconds in
// the database) as UTC dates a spreadsheet reads, "2026-12-29 20:09:15".
Json csv_dates(Json row);
// The pattern of --status as a regular expression, and as a GLOB when
// SQL can match it.
std::optional<Regex> status_pattern(const Args& a);
std::optional<std::string> status_glob(const Args& a);
// The rows a table shows at most: --limit, else 50 for a table and all
// for CSV and JSON; 0 or less for all.
long long row_limit(const Args& a);

// ------------------------------------------------------------ stored rows

using FindingVisit = std::function<void(Json&&)>;

// The database of the crawl named in a, for reading its rows: found and
// opened, and the filters read, before any output is made, so a crawl
// that cannot be read leaves a file to write as it was. The filters SQL
// answers go into the query (`select`); --search and a --status pattern
// SQL cannot match are left to the rows, one at a time (`by_row`).
struct RowSource {
  std::string what;
  Json crawl;
  std::string run;
  fs::path dir;
  std::optional<sql::Db> db;  // findings: none when the crawl has no findings table
  std::optional<Regex> status;
  runs::RowSelect select;
  bool by_row = false;
  // pages --check: the check's record, and whether the rows can hold its
  // findings on addresses without a page (`unpaged`); `none` when the
  // crawl has no findings table.
  std::string check;
  Json judged;
  bool unpaged = false, none = false;
};

RowSource row_source(const std::string& what, const Args& a);
// Visits the first `limit` rows of src that the filters keep (all with a
// limit of 0 or less), one at a time; gives how many rows match.
long long each_row(RowSource& src, const Args& a, long long limit, const FindingVisit& visit);
// The columns of src's rows.
Cols listing_cols(const RowSource& src);
// The first rows of a page, ticket or alert listing as a table shows
// them, with the counts of its summary line.
Selection listed_rows(const std::string& what, const Args& a);
// The counts and words of src's summary line and its columns, without rows.
Selection listing_of(RowSource& src);
// The findings and checks of a crawl, as select_rows reads them.
Json stored_findings(const std::string& run, const Args& a, long long limit);

}  // namespace zelto::cli
