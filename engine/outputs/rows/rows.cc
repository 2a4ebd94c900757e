/*
 * Defines the columns of the row kinds and turns rows held as JSON objects into CSV or one JSON
 * array. Output goes straight to the caller's stream, row by row. csv runs a CsvStream over a
 * whole array; there the first row settles the header, and later rows are fitted to it through
 * csv_text. JsonStream wraps the dumps text of the rows in brackets and separators. Both streams
 * need finish after the last add, since it completes the output and covers a listing with no rows.
 */
#include "rows.h"

#include <algorithm>

#include "core/csv.h"

namespace zelto::rows {

const std::map<std::string, std::string, std::less<>> SEV = {
    {"fail", "Fix"}, {"review", "Review"}, {"advisory", "Review"}, {"optional", "Optional"}};

const std::vector<std::pair<std::string, Cols>> COLS = {
    {"pages",
     {{"url", "Address", 0},
      {"status", "Status", 1},
      {"content_type", "Content type", 0},
      {"size", "Bytes", 1},
      {"inlinks", "Inlinks", 1},
      {"title", "Title", 0}}},
    {"findings",
     {{"check_id", "Check", 0},
      {"type", "Type", 0},
      {"url", "Address", 0},
      {"evidence", "Evidence", 0}}},
    {"tickets",
     {{"state", "State", 0},
      {"severity", "Severity", 0},
      {"check_id", "Check", 0},
      {"template", "Template", 0},
      {"urls", "URLs", 1},
      {"summary", "Summary", 0}}},
    {"alerts",
     {{"severity", "Severity", 0},
      {"rule", "Rule", 0},
      {"url", "Address", 0},
      {"before", "Before", 0},
      {"after", "After", 0}}},
};

const Cols& cols_of(std::string_view kind) {
  for (const auto& [name, cols] : COLS) {
    if (name == kind) return cols;
  }
  // The fallback goes by position, so "alerts" has to stay the last entry of COLS.
  return COLS.back().second;
}

std::string csv_text(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_float()) return float_repr(v.get<double>());
  return dumps(v, {.ensure_ascii = false});
}

// Keeps a reference to cols, so the list must outlive the stream; one from cols_of does, as it
// lies in COLS.
CsvStream::CsvStream(const Cols& cols, std::ostream& out) : cols_(cols), out_(out) {}

// Fixes names_ for the whole stream. With the "pages" columns and a first row {"url", "depth"},
// the header is the six column keys, then depth; a member first seen in a later row gets no
// column.
void CsvStream::header(const Json* first) {
  started_ = true;
  for (const Column& c : cols_) names_.push_back(c.key);
  if (first && first->is_object()) {
    for (const auto& [key, value] : first->items()) {
      if (std::find(names_.begin(), names_.end(), key) == names_.end()) names_.push_back(key);
    }
  }
  out_ << csv_row(names_, false);
}

void CsvStream::add(const Json& row) {
  if (!started_) header(&row);
  std::vector<std::string> cells(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    auto it = row.find(names_[i]);
    // A field the row lacks gives an empty cell, just as null does, so the cells stay under their
    // headings.
    cells[i] = it == row.end() ? std::string() : csv_text(*it);
  }
  out_ << csv_row(cells, true);
  ++rows_;
}

void CsvStream::finish() {
  if (!started_) header(nullptr);
}

void csv(const Json& rows, const Cols& cols, std::ostream& out) {
  CsvStream stream(cols, out);
  for (const Json& row : rows) stream.add(row);
  stream.finish();
}

JsonStream::JsonStream(std::ostream& out, const DumpOptions& options)
    : out_(out), options_(options) {}

void JsonStream::add(const Json& row) {
  // The row's text as dumps writes it one level down: each of its lines
  // indented once more.
  std::string text = dumps(row, options_);
  const bool lines = options_.indent >= 0;
  std::string pad = lines ? "\n" + std::string(static_cast<std::size_t>(options_.indent), ' ') : "";
  // dumps' own separator between items.
  std::string_view separator = options_.compact ? "," : options_.item_separator;
  // With indentation a line break follows the separator, so the space of ", " would be left at the
  // end of a line.
  if (lines && !options_.compact && separator == ", ") separator = ",";
  if (rows_ == 0) {
    out_ << '[';
  } else {
    out_ << separator;
  }
  if (lines) {
    out_ << pad;
    // JSON escapes line breaks inside strings, so a '\n' here is layout. With indent 2, the lines
    // "{", "  "a": 1" and "}" come out indented by 2, 4 and 2 spaces.
    for (std::size_t at = 0, nl; at < text.size(); at = nl + 1) {
      nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      out_.write(text.data() + at, static_cast<std::streamsize>(nl - at));
      if (nl < text.size()) out_ << pad;
    }
  } else {
    out_ << text;
  }
  ++rows_;
}

void JsonStream::finish() {
  if (rows_ == 0) {
    out_ << "[]";
    return;
  }
  out_ << (options_.indent >= 0 ? "\n]" : "]");
}

}  // namespace zelto::rows
