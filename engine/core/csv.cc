// CSV as Python's csv module writes and reads it (excel dialect).
#include "core/csv.h"

#include <string>

namespace zelto {

namespace {

// Characters that make a spreadsheet read a cell as a formula.
constexpr std::string_view kFormulaStarts = "=+-@\t\r";
// Characters that make QUOTE_MINIMAL quote a field.
constexpr std::string_view kQuoteTriggers = ",\"\r\n";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// "-5", "+1.5", ".5", "1e3", "-2.5E-3": a plain number a spreadsheet keeps.
bool is_plain_number(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::string formula_guard(std::string_view cell) {
  if (cell.empty() || kFormulaStarts.find(cell[0]) == std::string_view::npos ||
      is_plain_number(cell)) {
    return std::string(cell);
  }
  return "'" + std::string(cell);
}

std::string csv_field(std::string_view cell) {
  if (cell.find_first_of(kQuoteTriggers) == std::string_view::npos) return std::string(cell);
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string csv_row(const std::vector<std::string>& cells, bool guard) {
  // Python writes a row of one empty field as "" so it is not a blank line.
  if (cells.size() == 1 && cells[0].empty()) return "\"\"\r\n";
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) out.push_back(',');
    out += csv_field(guard ? formula_guard(cells[i]) : cells[i]);
  }
  return out + "\r\n";
}

// Python's csv.reader (strict=False): a quote inside an unquoted field is
// kept, text after a closing quote is appended, a quoted field left open at
// the end of the text ends there, and a blank line is a row with no fields.
std::vector<std::vector<std::string>> csv_parse(std::string_view text, char delimiter) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool in_quotes = false, row_started = false;
  auto end_field = [&] {
    row.push_back(std::move(field));
    field.clear();
  };
  auto end_row = [&] {
    if (row_started) end_field();
    rows.push_back(std::move(row));
    row.clear();
    row_started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_quotes) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"' && field.empty()) {
      in_quotes = true;
      row_started = true;
    } else if (c == delimiter) {
      row_started = true;
      end_field();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_row();
    } else {
      field.push_back(c);
      row_started = true;
    }
  }
  if (row_started || in_quotes) end_row();
  return rows;
}

}  // namespace zelto
