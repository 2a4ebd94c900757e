// The delimiter choice and the CSV dialect of spreadsheets, read leniently:
// a quote only opens a field at its first character, text after a closing
// quote joins the field, and a quote left open runs to the end of the text.
#include <algorithm>
#include <cstdint>

#include "core/numbers.h"
#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

constexpr std::size_t kDelimiterLines = 2;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A spreadsheet's name of a column: A to Z, then AA, AB and on.
std::string column_letters(std::size_t column) {
  std::string out;
  for (; column > 0; column = (column - 1) / 26)
    out.insert(out.begin(), char('A' + (column - 1) % 26));
  return out;
}

}  // namespace

std::optional<std::string> mend_nul_cells(Rows& rows, std::string_view file) {
  std::size_t cells = 0, first_row = 0, first_column = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].find('\0') == std::string::npos) continue;
      if (cells++ == 0) {
        first_row = r + 1;
        first_column = c + 1;
      }
      rows[r][c] = without_nul(std::move(rows[r][c]));
    }
  }
  if (cells == 0) return std::nullopt;
  return std::string(file) + ": " + format_thousands(static_cast<std::int64_t>(cells)) +
         (cells == 1 ? " cell" : " cells") +
         " held a NUL byte, read as the replacement character \xEF\xBF\xBD (the first in row " +
         format_thousands(static_cast<std::int64_t>(first_row)) + ", column " +
         column_letters(first_column) +
         "): the file may be damaged; export it again if the text matters.";
}

namespace {

std::string long_field_words(std::size_t row, std::size_t column, std::size_t bound) {
  return "the cell in row " + format_thousands(static_cast<std::int64_t>(row)) + ", column " +
         column_letters(column) + " is longer than " +
         format_thousands(static_cast<std::int64_t>(bound)) +
         " characters, more than Zelto reads in one cell";
}

// Characters in UTF-8 text: bytes that do not continue a character.
bool starts_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

constexpr std::size_t kPassedEvery = 1 << 20;

class Reader {
 public:
  Reader(std::string_view text, char delimiter, std::size_t max_chars = kMaxFieldChars)
      : text_(text), delimiter_(delimiter), max_chars_(max_chars) {}

  Rows read() {
    while (at_ < text_.size()) {
      read_record();
      rows_.push_back(std::move(record_));
    }
    return std::move(rows_);
  }

  void each(const std::function<void(Row&&)>& take, const std::function<void(std::size_t)>& passed,
            std::size_t most_fields) {
    passed_ = &passed;
    most_fields_ = most_fields;
    std::size_t told = 0;
    while (at_ < text_.size()) {
      read_record();
      if (over_ != 0) throw WideRecord(record_.size() + over_);
      take(std::move(record_));
      if (passed && at_ - told >= kPassedEvery) passed(told = at_);
    }
  }

 private:
  void add(char c) {
    field_.push_back(c);
    if (starts_character(c) && ++field_chars_ > max_chars_) too_long();
    // A field running over megabytes tells how far it has come too.
    if ((++added_ & (kPassedEvery - 1)) == 0 && passed_ && *passed_) (*passed_)(at_);
  }
  [[noreturn]] void too_long() const {
    throw LongField(records_, record_.size() + over_ + 1, max_chars_);
  }
  // Fields past the most a record may hold are counted, not kept.
  void end_field() {
    if (record_.size() >= most_fields_) {
      ++over_;
    } else {
      record_.push_back(std::move(field_));
    }
    field_.clear();
    field_chars_ = 0;
  }
  // Past a record's line end: LF, CR or CR LF.
  // (The text before what a caller is told may leave memory for a while; it
  // comes back when read again.)
  void skip_line_end() {
    if (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ++at_;
    ++at_;
  }

  void read_record() {
    record_.clear();
    ++records_;
    // A record that opens with a byte order mark (exports joined end to
    // end each keep theirs): the mark is no part of its first cell, whose
    // address was otherwise no address and the row left out unsaid.
    if (text_.substr(at_).starts_with(kByteOrderMark)) at_ += kByteOrderMark.size();
    if (at_ >= text_.size()) return;
    if (text_[at_] == '\n' || text_[at_] == '\r') {  // an empty line: no fields
      skip_line_end();
      return;
    }
    while (true) {
      if (at_ < text_.size() && text_[at_] == '"') read_quoted();
      read_plain();
      end_field();
      if (at_ >= text_.size()) break;
      if (text_[at_] == delimiter_) {
        ++at_;
        continue;
      }
      skip_line_end();
      break;
    }
  }

  // The unquoted text up to the next delimiter or line end, copied in one
  // allocation of its exact size, in steps that tell how far they came.
  void read_plain() {
    std::size_t end = at_;
    for (;;) {
      std::size_t step = std::min(text_.size(), end + kPassedEvery);
      while (end < step && text_[end] != delimiter_ && text_[end] != '\n' && text_[end] != '\r')
        ++end;
      if (end < step || step == text_.size()) break;
      tell(end);
    }
    field_.reserve(field_.size() + (end - at_));
    while (at_ < end) {
      std::size_t step = std::min(end, at_ + kPassedEvery);
      for (std::size_t i = at_; i < step; ++i) {
        if (starts_character(text_[i]) && ++field_chars_ > max_chars_) too_long();
      }
      field_.append(text_.substr(at_, step - at_));
      at_ = step;
      if (at_ < end) tell(at_);
    }
  }

  void tell(std::size_t offset) {
    if (passed_ && *passed_) (*passed_)(offset);
  }

  void read_quoted() {
    ++at_;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c != '"') {
        add(c);
      } else if (at_ < text_.size() && text_[at_] == '"') {
        add('"');
        ++at_;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  char delimiter_;
  std::size_t max_chars_;
  std::size_t at_ = 0;
  std::string field_;
  std::size_t field_chars_ = 0;
  std::size_t added_ = 0;
  const std::function<void(std::size_t)>* passed_ = nullptr;
  Row record_;
  std::size_t most_fields_ = SIZE_MAX;
  std::size_t over_ = 0;
  std::size_t records_ = 0;  // read so far, the one being read among them
  Rows rows_;
};

bool blank(const Row& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& f) { return trim(f).empty(); });
}

// The first lines of a text, looking only at as much of it as they need.
std::vector<std::string> first_lines(std::string_view text, std::size_t count) {
  for (std::size_t window = 1 << 16;; window *= 2) {
    if (window >= text.size()) {
      std::vector<std::string> lines = splitlines(text);
      if (lines.size() > count) lines.resize(count);
      return lines;
    }
    std::size_t cut = window;
    while (cut > 0 && !starts_character(text[cut])) --cut;  // whole characters only
    std::vector<std::string> lines = splitlines(text.substr(0, cut));
    if (lines.size() > count) {  // the lines wanted are whole: another one follows
      lines.resize(count);
      return lines;
    }
  }
}

}  // namespace

LongField::LongField(std::size_t row, std::size_t column, std::size_t bound)
    : ParseError("In the table, " + long_field_words(row, column, bound) +
                 "; check that the file is the export you meant."),
      row_(row),
      column_(column),
      bound_(bound) {}

std::string LongField::sentence(std::string_view file) const {
  return std::string(file) + ": " + long_field_words(row_, column_, bound_) +
         ", so nothing of the file was imported; check that it is the export you meant, or "
         "export it again.";
}

char choose_delimiter(std::string_view text) {
  std::vector<std::string> lines = first_lines(text, kDelimiterLines);
  char best = DELIMITERS[0];
  std::size_t best_count = 0;
  for (char d : DELIMITERS) {
    std::size_t count = 0;
    for (const std::string& line : lines) count += std::count(line.begin(), line.end(), d);
    if (count > best_count) {
      best = d;
      best_count = count;
    }
  }
  return best;
}

Rows csv_records(std::string_view text, char delimiter, std::size_t max_chars) {
  return Reader(text, delimiter, max_chars).read();
}

void csv_each_record(std::string_view text, char delimiter, const std::function<void(Row&&)>& each,
                     const std::function<void(std::size_t)>& passed, std::size_t most_fields,
                     std::size_t max_chars) {
  Reader(text, delimiter, max_chars).each(each, passed, most_fields);
}

bool past_cell_bound(std::string_view text) {
  return text.size() > kMaxCellChars && code_points(text) > kMaxCellChars;
}

Rows raw_rows(const std::string& path, std::vector<std::string>* notes) {
  Unpacked unpacked = unpack(path);
  std::string lower = ascii_lower(unpacked.name);
  std::string shown = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  if (lower.ends_with(".xls")) {
    throw ExportError(shown +
                      " is an Excel 97 workbook (.xls), which Zelto does not read: open it in "
                      "Excel, Numbers or LibreOffice and save it as .xlsx or CSV");
  }
  if (std::any_of(std::begin(XLSX), std::end(XLSX),
                  [&](std::string_view e) { return lower.ends_with(e); })) {
    return workbook_rows(path, std::move(unpacked.content), shown);
  }
  std::string text = decoded_text(path, std::move(unpacked.content));
  if (text.empty()) return {};
  Rows rows;
  try {
    rows = csv_records(text, choose_delimiter(text), kMaxCellChars);
  } catch (const LongField& e) {
    throw ExportError(e.sentence(shown));
  }
  text = std::string();
  // Counted before blank rows go, so the row named is the file's own.
  std::optional<std::string> mended = mend_nul_cells(rows, shown);
  if (mended && notes) notes->push_back(std::move(*mended));
  std::erase_if(rows, [](const Row& row) { return row.empty() || blank(row); });
  return rows;
}

}  // namespace zelto::import
