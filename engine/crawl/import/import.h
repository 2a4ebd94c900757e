// Reading other crawlers' exports: the content of a gzip file or of the
// largest table in a zip archive (inflated as a stream within limits), the
// text of a table file in whatever encoding it was saved, its delimiter, its
// rows, and the status and address values of its cells.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "folders/workbook_reader/workbook_reader.h"
#include "grade.h"
#include "readers.h"
#include "store_import.h"

namespace zelto::import {

// An export that Zelto refuses, with a sentence for the user naming the file.
class ExportError : public Error {
 public:
  using Error::Error;
};

// Limits on what an archive may inflate to. Past `ratio_floor` bytes, the
// inflated size may be at most `max_ratio` times the packed size; it may
// never pass `max_bytes`.
struct UnpackLimits {
  std::uint64_t max_bytes = 1ull << 30;
  std::uint64_t ratio_floor = 64ull << 20;
  std::uint64_t max_ratio = 200;
};

// The workbook endings.
inline constexpr std::string_view XLSX[] = {".xlsx", ".xlsm"};

// Candidate delimiters, in order of preference on a tie.
inline constexpr char DELIMITERS[] = {',', '\t', ';'};

// The longest CSV field read, in characters, unless a reader asks for less.
inline constexpr std::size_t kMaxFieldChars = std::size_t{1} << 30;

// The longest cell of an export of pages or of a downloaded report, in
// characters: the most the crawler reads of a page (its first 2 MiB), so no
// imported field or address is longer than a crawled page's can be.
inline constexpr std::size_t kMaxCellChars = std::size_t{2} << 20;

// Whether a cell's text is longer than kMaxCellChars characters.
bool past_cell_bound(std::string_view text);

// A field longer than its reader's bound, by its place: the record (from 1,
// as a spreadsheet numbers its rows) and the field in it (from 1).
class LongField : public ParseError {
 public:
  LongField(std::size_t row, std::size_t column, std::size_t bound);
  std::size_t row() const { return row_; }
  std::size_t column() const { return column_; }
  // The sentence for the user, naming the file as `file`.
  std::string sentence(std::string_view file) const;

 private:
  std::size_t row_;
  std::size_t column_;
  std::size_t bound_;
};

struct Unpacked {
  std::string name;                    // the name that decides the kind
  std::optional<std::string> content;  // absent: read the file at `name`
};

// A ".gz" file inflated (every member), a ".zip" archive's largest table
// member (members under "__MACOSX" skipped), or the path itself. Throws
// ExportError for an archive without a table member or one that inflates
// past `limits`, Error for a damaged archive.
Unpacked unpack(const std::string& path, const UnpackLimits& limits = {});

// The text of a table file: UTF-16 by byte-order mark, strict UTF-8 (its mark
// removed), strict Windows-1252, else UTF-8 with U+FFFD for invalid bytes.
std::string table_text(const std::string& path, std::optional<std::string> raw = {});
// The same with its NUL bytes kept, for a reader that tells where they were.
std::string decoded_text(const std::string& path, std::optional<std::string> raw = {});
// The text with each NUL byte as U+FFFD.
std::string without_nul(std::string text);

// The delimiter of a table text, chosen from its first two lines.
char choose_delimiter(std::string_view text);

// The records of a CSV text, read leniently as spreadsheets write them. A
// field longer than `max_chars` characters throws LongField.
Rows csv_records(std::string_view text, char delimiter, std::size_t max_chars = kMaxFieldChars);

// The same handed to `each` one at a time as they are read, so no more
// than one record is held. `passed`, when given, is told every megabyte or
// so how far the text has been read: the caller may let go of what lies
// before. A record of more than `most_fields` fields throws WideRecord once
// it is read, its fields past the most counted and never kept; a field
// longer than `max_chars` characters throws LongField as it is read.
void csv_each_record(std::string_view text, char delimiter, const std::function<void(Row&&)>& each,
                     const std::function<void(std::size_t)>& passed = {},
                     std::size_t most_fields = SIZE_MAX, std::size_t max_chars = kMaxFieldChars);

// A record with more fields than its reader was told to take.
class WideRecord : public ParseError {
 public:
  explicit WideRecord(std::size_t fields)
      : ParseError("A record of the table has " + std::to_string(fields) +
                   " fields, more than Zelto reads in one line."),
        fields_(fields) {}
  std::size_t fields() const { return fields_; }

 private:
  std::size_t fields_;
};

// Each cell's NUL bytes as U+FFFD, counted, with the first such cell's
// place (its record from 1, its field as a column letter): "Ti\0tle" in
// row 3, column C reads "Ti\uFFFDtle", and the file named `file` gets the
// sentence returned, since a NUL byte in a text export is damage. None when
// no cell held one.
std::optional<std::string> mend_nul_cells(Rows& rows, std::string_view file);

// The rows of an export, blank rows left out, a NUL byte in a cell read as
// U+FFFD. `notes`, when given, gains a sentence for each thing the reading
// had to mend (cells that held a NUL byte, with the first one's place).
// Throws ExportError for an Excel 97 workbook or a zip archive without a
// table member.
Rows raw_rows(const std::string& path, std::vector<std::string>* notes = nullptr);

// The rows of a workbook (its content, or the file at `path`): the worksheet
// with the most non-empty rows, the first of equals. `shown` names the file
// in messages.
Rows workbook_rows(const std::string& path, std::optional<std::string> content,
                   const std::string& shown);

// Python's str.strip() set of white space, at both ends.
std::string trim(std::string_view text);

// The HTTP status in a cell text ("301 Moved Permanently" -> 301,
// "200.0" -> 200); 0 when it holds none.
int status_of(std::string_view cell);

// A workbook cell as text: an integral number without its decimal point,
// other numbers as their shortest form, everything else trimmed.
std::string cell_text(const sheets::Cell& cell);

}  // namespace zelto::import
