// Opening an export as a table: whether it has a header row, where that row
// is (below any title lines), and the names of its columns.
#include <map>

#include "core/text.h"
#include "import.h"

namespace zelto::import {

namespace {

// Table::cell returns a reference, so its answer for a missing cell needs an object that outlives
// the call.
const std::string kEmpty;

bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// A cell that starts (after white space) with "http://" or "https://".
bool starts_with_url(std::string_view cell) {
  std::u32string cps = to_u32(cell);
  std::size_t i = 0;
  while (i < cps.size() && is_space(cps[i])) ++i;
  std::u32string_view rest = std::u32string_view(cps).substr(i);
  return rest.starts_with(U"http://") || rest.starts_with(U"https://");
}

bool row_has_url(const Row& row) {
  for (const std::string& cell : row) {
    if (starts_with_url(cell)) return true;
  }
  return false;
}

// Blank names become "Column N"; repeats of a name get " (2)", " (3)"...
std::vector<std::string> column_names(const Row& header) {
  std::map<std::string, int> counts;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string base = trim(header[i]);
    if (base.empty()) base = "Column " + std::to_string(i + 1);
    // "URL", "URL", "" become "URL", "URL (2)", "Column 3". A name made here can still equal a
    // later literal one, as in "URL", "URL", "URL (2)"; the Table constructor merges such columns.
    int n = ++counts[base];
    names.push_back(n == 1 ? base : base + " (" + std::to_string(n) + ")");
  }
  return names;
}

}  // namespace

Table::Table(std::vector<std::string> columns, Rows rows) {
  // Columns that end with one name share one cell: the first place, the
  // later column's cell.
  std::vector<std::size_t> slot(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // emplace keeps the first position of a repeated name: columns A, B, A give slots 0, 1, 0, and
    // the row 1, 2, 3 is stored as 3, 2. A row too short to reach the second A keeps its first
    // value.
    auto [it, added] = index_.emplace(columns[i], columns_.size());
    if (added) columns_.push_back(columns[i]);
    slot[i] = it->second;
  }
  rows_.reserve(rows.size());
  for (Row& row : rows) {
    // Every stored row gets the full width: missing cells stay empty, and cells beyond the last
    // column are dropped.
    Row cells(columns_.size());
    for (std::size_t i = 0; i < columns.size() && i < row.size(); ++i) {
      cells[slot[i]] = std::move(row[i]);
    }
    rows_.push_back(std::move(cells));
  }
}

std::vector<std::string> Table::headers() const {
  return rows_.empty() ? std::vector<std::string>{} : columns_;
}

const std::string& Table::cell(std::size_t row, const std::string& column) const {
  auto it = index_.find(column);
  // The last check covers a released row, which still counts in rows_ but has no cells left.
  if (it == index_.end() || row >= rows_.size() || it->second >= rows_[row].size()) return kEmpty;
  return rows_[row][it->second];
}

// Nothing means that the caller expressed no choice, and table_of then decides from the first row;
// a number counts as true unless it is 0.
std::optional<bool> header_of(const Json& override_map) {
  if (!override_map.is_object() || override_map.empty()) return std::nullopt;
  auto it = override_map.find("_header");
  if (it == override_map.end() || it->is_null()) return std::nullopt;
  const Json& v = *it;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return true;
}

// Title lines are passed over until a row matches a preset: with two of them above the header the
// result is 2. If no row in the window matches, the first row is taken.
std::size_t header_at(const Rows& rows, std::optional<std::string_view> preset) {
  for (std::size_t i = 0; i < rows.size() && i < kHeaderWindow; ++i) {
    if (detect_preset(rows[i], preset)) return i;
  }
  return 0;
}

bool first_row_is_header(const std::string& path) {
  Rows rows = raw_rows(path);
  return rows.empty() || !row_has_url(rows.front());
}

Table table_of(Rows rows, std::optional<bool> header, std::optional<std::string_view> preset) {
  if (rows.empty()) return {};
  // An explicit choice wins; otherwise a web address in the first row marks it as data, since
  // column names do not start with one.
  bool header_mode = header ? *header : !row_has_url(rows.front());
  if (header_mode) {
    std::size_t at = header_at(rows, preset);
    std::vector<std::string> names = column_names(rows[at]);
    // Removes the header and any title lines above it, so a header at index 2 takes rows 0 to 2
    // away. The names must be read before this.
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    return Table(std::move(names), std::move(rows));
  }
  // The widest row sets the number of columns, so uneven rows lose no cells: widths 3, 5 and 4
  // give "Column 1" to "Column 5".
  std::size_t width = 0;
  for (const Row& row : rows) width = std::max(width, row.size());
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= width; ++i) names.push_back("Column " + std::to_string(i));
  return Table(std::move(names), std::move(rows));
}

Table open_table(const std::string& path, std::optional<bool> header,
                 std::optional<std::string_view> preset, std::vector<std::string>* notes) {
  return table_of(raw_rows(path, notes), header, preset);
}

}  // namespace zelto::import
