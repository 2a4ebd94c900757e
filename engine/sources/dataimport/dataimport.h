// Reading reports that a user downloaded by hand from Google Search Console,
// Google Analytics 4, Bing Webmaster Tools and Microsoft Clarity: every table
// of a file (delimited text, workbook, zip or gzip archive), its header row,
// the known columns, what the table is, and its rows converted into imported
// rows keyed by page, search, device, appearance or day. Nothing is stored
// here; a table that cannot be used is told by its table record, not by an
// error.
//
// What this reader deliberately does differently from a plain reading of
// the text forms of cells:
//   - A number cell of a workbook keeps its number beside its text, so `num`
//     of it gives that number: 0.125 stays 0.125 (its text "0.125" would read
//     as the digit group 125).
//   - `num` reads "nan" and "inf" as nothing, not as numbers.
//   - Files, gzip streams and zip members inflate within `Limits`; past them
//     the read stops with one sentence naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::dataimport {

// A file the reader refuses for the user's sake, with one sentence naming it.
class ReportError : public Error {
 public:
  using Error::Error;
};

// ---- Vocabulary -----------------------------------------------------------

// Source id to display name, in order.
extern const std::vector<std::pair<std::string, std::string>> SOURCES;
// Source id to the kinds a full import of that source gives.
extern const std::vector<std::pair<std::string, std::vector<std::string>>> WANT;
// Kind to the dashed name under which a missing kind is reported.
extern const std::vector<std::pair<std::string, std::string>> FAILED_NAME;
// (source, kind) to the words that describe it.
extern const std::vector<std::pair<std::pair<std::string, std::string>, std::string>> LABEL;
// The hosts of AI assistants, a regular expression alternation.
extern const std::string AI_SOURCES;

struct Field {
  std::string name;
  std::vector<std::string> names;  // exact header names, in normal form
  std::vector<std::string> words;  // contained words
  std::string exclude;             // pattern ruling a worded header out; "" for none
};
// The 24 fields, in order.
extern const std::vector<Field> FIELDS;

// The words of LABEL for (source, kind), or nothing.
std::optional<std::string> label_of(std::string_view source, std::string_view kind);
// "1 page cited in AI answers", "2 pages cited in AI answers": n rows of the
// source's table of that kind, counted in words (the kind itself unnamed).
std::string counted_label(std::string_view source, std::string_view kind, std::int64_t n);

// The header normal form: marks removed, trimmed of white space and outer
// double quotes, lower case, inner white space runs made one blank.
std::string nh(std::string_view h);

// ---- Cells and tables -----------------------------------------------------

// One cell: its text, and the number a workbook stored when it was a number.
struct Cell {
  std::string text;
  std::optional<double> number;
  Cell() = default;
  Cell(std::string t) : text(std::move(t)) {}  // NOLINT: a text cell
  Cell(const char* t) : text(t) {}             // NOLINT: a text cell
  Cell(std::string t, std::optional<double> n) : text(std::move(t)), number(n) {}
  bool operator==(const Cell& other) const = default;
};
using Cells = std::vector<Cell>;

struct Table {
  std::string name;
  std::vector<Cells> rows;
  // Its first lines hold no header row: the rows after them were not kept.
  bool headless = false;
  // Why a file of an archive was passed over unread ("" for a table read).
  std::string passed_over;
};

// Caps on what one file may hold and inflate to. A gzip stream or zip
// member past `ratio_floor` inflated bytes may be at most `max_ratio` times
// its packed size; nothing may pass `max_bytes`, all members together.
struct Limits {
  std::uint64_t max_bytes = 1ull << 30;
  std::uint64_t ratio_floor = 1ull << 20;
  std::uint64_t max_ratio = 200;
  // The most cells one file's tables may hold together.
  std::uint64_t max_cells = 10'000'000;
};

// Decoded text: UTF-16 by its mark, strict UTF-8 (mark dropped), strict
// Windows-1252, else UTF-8 with U+FFFD. Throws only after a UTF-16 mark.
std::string text_of(std::string_view raw);
// The rows of a delimited text, the separator chosen from its first three
// sample lines; wholly blank records dropped.
std::vector<std::vector<std::string>> csv_rows(std::string_view raw);
// One table per worksheet that holds text, named "<base name> › <sheet>".
std::vector<Table> xlsx_tables(std::string data, const std::string& name,
                               const Limits& limits = {});
// Every report table of a file, decided by its bytes.
std::vector<Table> tables(const std::string& path, const Limits& limits = {});
// The same for bytes already in memory, named `name` (a base name).
std::vector<Table> tables_of(std::string bytes, std::string name, const Limits& limits = {});

// Cell values; nothing when the cell holds no readable value.
std::optional<double> num(const Cell& v);
std::optional<double> secs(const Cell& v);
struct Date {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const Date&) const = default;
};
std::optional<Date> day(std::string_view v);
std::string iso(const Date& d);
// Days from a to b, both counted.
long days_between(const Date& a, const Date& b);

// ---- Header row and columns -----------------------------------------------

// A data record: trimmed header text to untrimmed cell, in column order.
using Record = std::vector<std::pair<std::string, Cell>>;
const Cell* cell_of(const Record& r, std::string_view header);

// The lines a header row is looked for in.
constexpr std::size_t kHeaderWindow = 15;
std::optional<std::size_t> header_row(const std::vector<Cells>& rows);
// Adds one row to a table being read. Once the first kHeaderWindow rows
// hold no header row the table keeps no more: it is reported unused, so
// the rest of it is never held.
void keep_row(Table& t, Cells&& row);
bool gsc_shape(const std::vector<Cells>& rows, std::size_t hi);
// The header texts and the records below them; the cells are taken out of
// `rows`, which keeps its header row and those above it.
std::pair<std::vector<std::string>, std::vector<Record>> rows_of(std::vector<Cells>& rows,
                                                                 std::size_t hi);

// The user's column choices (field to header text; "" for none), or nothing.
using Override = std::optional<std::map<std::string, std::string>>;
// Field name to header text (or nothing), every field in FIELDS order.
using ColumnMap = std::vector<std::pair<std::string, std::optional<std::string>>>;
bool present(const ColumnMap& f, std::string_view field);
std::string column(const ColumnMap& f, std::string_view field);

std::optional<std::string> find(const std::vector<std::string>& headers, std::string_view field,
                                const Override& override_map = std::nullopt);

struct Description {
  std::optional<std::string> source;
  std::optional<std::string> kind;
  ColumnMap columns;  // when kind is given
  std::string why;    // when source and kind are nothing
};
Description what1(const std::string& name, const std::vector<std::string>& headers,
                  const std::optional<std::string>& source = std::nullopt,
                  const Override& override_map = std::nullopt);
std::vector<Description> what(const std::string& name, const std::vector<std::string>& headers,
                              const std::optional<std::string>& source = std::nullopt,
                              const Override& override_map = std::nullopt, bool shape = false);

// ---- Conversion and reading -----------------------------------------------

// The address rule of one read: a page address made absolute against the
// crawl's start address.
using Absu = std::function<std::string(const std::string&)>;
Absu absu_for(const std::string& start);

struct ReadOptions {
  std::optional<std::string> source;
  std::optional<std::string> traffic;
  Override override_map;
  std::string start;
  Limits limits;
};
// {"rows": {source: {kind: {key: record}}}, "tables", "needs", "days",
// "dates"}.
Json read(const std::string& path, const ReadOptions& options = {});

// One entry per (source, kind) with rows, sorted: source, kind, rows, what.
Json summary(const Json& read_result);
// What a file holds, for the import dialog, without keeping it. `run`: the
// crawl the file is meant for ("" for none).
Json detect(const std::string& path, const ReadOptions& options, const std::string& run = "");

// ---- Kept imports ----------------------------------------------------------

// A refusal meant for the user; the command line answers it as
// {"ok": false, "error": text}.
class Refusal : public Error {
 public:
  using Error::Error;
};

// The folder name an earlier version kept a site's imports under, from
// its host alone: lower case, one leading "www." dropped, every character
// but a-z, 0-9, "." and "-" made "_". A site is now kept under its key
// (core/site.h).
std::string site_key(const std::string& host);
// The host of an address, lower case, without its port; an address
// without "//" is read as https. "" when it has none.
std::string site_host(const std::string& address);
// The crawl's start address, "" when it has none. Throws for a run folder
// without a crawl database.
std::string run_start(const std::string& run);

// The site's kept import descriptions in the order they were kept (their
// second "added", then their place "seq" among the site's imports, never
// their names); any spelling of the site names it ("127.0.0.1_41801",
// "127.0.0.1:41801", its start address).
Json kept(const std::string& host);

struct AddOptions {
  std::optional<std::string> source;
  std::optional<std::string> traffic;
  std::optional<long> days;
  Override override_map;
};
// Keeps a copy of the report for the site of the crawl in `run` and applies
// it to that crawl as to a later crawl of the site (`beside_live`): a kind
// the crawl's live read filled stays the read's.
Json add(const std::string& run, const std::string& path, const AddOptions& options = {});

// Applies the site's kept imports to the crawl in `run`: source to its note
// (its source_<src> setting), or "removed". `only`: nothing for every
// source. An import replaces only the kinds of rows it holds: rows of other
// kinds a live read stored stay, and the note says the live read's words
// first. `beside_live` (the crawl's own Data Sources, after its live
// reads): a kind a live read filled on this crawl is left alone too, and a
// source whose imported kinds it all filled is LIVE_READ_KEPT.
inline constexpr std::string_view LIVE_READ_KEPT = "kept the live read";
Json apply(const std::string& run, const std::vector<std::string>& skip = {},
           const std::optional<std::vector<std::string>>& only = std::nullopt,
           bool beside_live = false);

// Removes one kept import; with a run, applies its sources again there,
// beside its live reads (whose rows and words stay).
Json forget(const std::string& host, const std::string& id, const std::string& run = "");

}  // namespace zelto::dataimport
