// Cells of a sheet: written, styled, linked and read back in memory.
#include <algorithm>
#include <bit>
#include <limits>

#include "core/errors.h"
#include "workbook.h"

namespace zelto::workbook {

namespace {

constexpr std::int64_t MAX_ROWS = 1048576;
constexpr int MAX_COLS = 16384;

void check_place(std::int64_t row, int col) {
  if (row < 1 || row > MAX_ROWS || col < 1 || col > MAX_COLS) {
    throw Error("A workbook cell at row " + std::to_string(row) + ", column " +
                std::to_string(col) + " lies outside what a spreadsheet holds.");
  }
}

}  // namespace

std::string column_letters(int col) {
  std::string out;
  for (; col > 0; col = (col - 1) / 26) out.insert(out.begin(), char('A' + (col - 1) % 26));
  return out;
}

std::string Range::a1() const {
  std::string first = column_letters(static_cast<int>(first_col)) + std::to_string(first_row);
  if (first_row == last_row && first_col == last_col) return first;
  return first + ":" + column_letters(static_cast<int>(last_col)) + std::to_string(last_row);
}

std::string within_cell(std::string_view text) {
  if (text.size() <= MAX_CELL_CHARS) return std::string(text);
  std::size_t chars = 0, cut_at = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == MAX_CELL_CHARS - 1) cut_at = i;
    if (++chars > MAX_CELL_CHARS) return std::string(text.substr(0, cut_at)) + "\xe2\x80\xa6";
  }
  return std::string(text);
}

Sheet::Cell& Sheet::cell(std::int64_t row, int col) {
  check_place(row, col);
  if (static_cast<std::int64_t>(rows_.size()) < row) rows_.resize(static_cast<std::size_t>(row));
  auto& cells = rows_[static_cast<std::size_t>(row - 1)].cells;
  auto c16 = static_cast<std::uint16_t>(col);
  if (cells.empty() || cells.back().col < c16) {
    cells.push_back(Cell{});
    cells.back().col = c16;
    return cells.back();
  }
  auto it = std::lower_bound(cells.begin(), cells.end(), c16,
                             [](const Cell& c, std::uint16_t k) { return c.col < k; });
  if (it == cells.end() || it->col != c16) {
    it = cells.insert(it, Cell{});
    it->col = c16;
  }
  return *it;
}

const Sheet::Cell* Sheet::find(std::int64_t row, int col) const {
  if (row < 1 || row > static_cast<std::int64_t>(rows_.size())) return nullptr;
  const auto& cells = rows_[static_cast<std::size_t>(row - 1)].cells;
  auto c16 = static_cast<std::uint16_t>(col);
  auto it = std::lower_bound(cells.begin(), cells.end(), c16,
                             [](const Cell& c, std::uint16_t k) { return c.col < k; });
  return it == cells.end() || it->col != c16 ? nullptr : &*it;
}

void Sheet::put(Cell& c, const Value& v) {
  c.kind = v.kind();
  if (v.kind() == Value::Kind::text) {
    std::string_view t = v.text();
    std::string cut;
    if (t.size() > MAX_CELL_CHARS) {
      cut = within_cell(t);
      t = cut;
    }
    if (arena_.size() + t.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw Error("A workbook sheet outgrew 4 GB of text; write fewer rows to it.");
    }
    c.payload = (static_cast<std::uint64_t>(arena_.size()) << 32) | t.size();
    arena_.append(t);
  } else {
    c.payload = std::bit_cast<std::uint64_t>(v.number());
  }
}

void Sheet::reserve(std::int64_t rows, std::size_t text_bytes) {
  rows_.reserve(rows_.size() + static_cast<std::size_t>(std::max<std::int64_t>(rows, 0)));
  arena_.reserve(arena_.size() + text_bytes);
}

std::int64_t Sheet::append(const std::vector<Value>& cells, StyleId style) {
  std::int64_t row = last_row_ + 1;
  put_row(row, cells, style);
  return row;
}

void Sheet::put_row(std::int64_t row, const std::vector<Value>& cells, StyleId style) {
  last_row_ = std::max(last_row_, row);
  if (static_cast<std::int64_t>(rows_.size()) < row) rows_.resize(static_cast<std::size_t>(row));
  // A new row's cells take just their places.
  auto& held = rows_[static_cast<std::size_t>(row - 1)].cells;
  if (held.empty()) held.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].kind() == Value::Kind::blank && style == 0) continue;
    Cell& c = cell(row, static_cast<int>(i + 1));
    put(c, cells[i]);
    c.style = style;
  }
}

void Sheet::set(std::int64_t row, int col, const Value& v, StyleId style) {
  Cell& c = cell(row, col);
  put(c, v);
  if (style != 0 || v.kind() != Value::Kind::blank) c.style = style;
  last_row_ = std::max(last_row_, row);
}

void Sheet::style(std::int64_t row, int col, StyleId style) {
  cell(row, col).style = style;
}

StyleId Sheet::style_at(std::int64_t row, int col) const {
  const Cell* c = find(row, col);
  return c ? c->style : 0;
}

Value Sheet::value_at(std::int64_t row, int col) const {
  const Cell* c = find(row, col);
  if (!c) return {};
  switch (c->kind) {
    case Value::Kind::text:
      return std::string_view(arena_).substr(c->payload >> 32, c->payload & 0xFFFFFFFFu);
    case Value::Kind::number:
      return std::bit_cast<double>(c->payload);
    case Value::Kind::flag:
      return Value::flag(std::bit_cast<double>(c->payload) != 0);
    case Value::Kind::blank:
      break;
  }
  return {};
}

bool Sheet::link(std::int64_t row, int col, std::string_view target, StyleId style) {
  Cell& c = cell(row, col);
  c.style = style;
  if (links_.size() >= MAX_LINKS && !links_.contains(key(row, col))) {
    links_cut_ = true;
    return false;
  }
  if (target.size() > MAX_URL_CHARS) return false;
  links_.insert_or_assign(key(row, col), std::string(target));
  return true;
}

std::optional<std::string> Sheet::link_at(std::int64_t row, int col) const {
  auto it = links_.find(key(row, col));
  if (it == links_.end()) return std::nullopt;
  return it->second;
}

void Sheet::unlink(std::int64_t row, int col) {
  links_.erase(key(row, col));
}

void Sheet::each_cell(const std::function<void(std::int64_t row, int col)>& fn) const {
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    for (const Cell& c : rows_[r].cells) fn(static_cast<std::int64_t>(r + 1), c.col);
  }
}

std::int64_t Sheet::max_row() const {
  for (auto r = static_cast<std::int64_t>(rows_.size()); r > 0; --r) {
    if (!rows_[static_cast<std::size_t>(r - 1)].cells.empty()) return r;
  }
  return 1;
}

void Sheet::column_width(int col, double width) {
  check_place(1, col);
  for (auto& [c, w] : widths_) {
    if (c == col) {
      w = width;
      return;
    }
  }
  widths_.emplace_back(col, width);
}

void Sheet::row_height(std::int64_t row, double height) {
  check_place(row, 1);
  if (static_cast<std::int64_t>(rows_.size()) < row) rows_.resize(static_cast<std::size_t>(row));
  rows_[static_cast<std::size_t>(row - 1)].height = height;
}

void Sheet::note(std::int64_t row, int col, Note n) {
  check_place(row, col);
  notes_.insert_or_assign(key(row, col), std::move(n));
}

std::optional<Note> Sheet::note_at(std::int64_t row, int col) const {
  auto it = notes_.find(key(row, col));
  if (it == notes_.end()) return std::nullopt;
  return it->second;
}

void Sheet::merge(const Range& r, const Value& v, StyleId style) {
  set(r.first_row, static_cast<int>(r.first_col), v, style);
  merges_.push_back({r, style});
}

}  // namespace zelto::workbook
