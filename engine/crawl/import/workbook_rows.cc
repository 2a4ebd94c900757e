// The rows of a workbook export: the worksheet with the most non-empty rows,
// each cell written as text the way the export's other forms write it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/json.h"
#include "core/text.h"
#include "folders/workbook_reader/workbook_reader.h"
#include "import.h"

namespace zelto::import {

namespace {

// An integral double's exact decimal digits (1e20 -> "100000000000000000000").
std::string integral_digits(double value) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f", value);
  std::string out = buffer;
  return out == "-0" ? "0" : out;
}

}  // namespace

std::string cell_text(const sheets::Cell& cell) {
  using Kind = sheets::Cell::Kind;
  switch (cell.kind) {
    case Kind::Empty:
      return "";
    case Kind::Number:
      if (std::isfinite(cell.number) && cell.number == std::floor(cell.number)) {
        return integral_digits(cell.number);
      }
      return trim(float_repr(cell.number));
    default:
      return trim(cell.text);
  }
}

Rows workbook_rows(const std::string& path, std::optional<std::string> content,
                   const std::string& shown) {
  sheets::Workbook book = content ? sheets::Workbook::open_bytes(std::move(*content), shown)
                                  : sheets::Workbook::open_file(path, shown);
  Rows kept;
  for (std::size_t i = 0, n = book.worksheets().size(); i < n; ++i) {
    Rows rows;
    book.rows(i, [&](std::int64_t number, sheets::CellRow&& cells) {
      Row row;
      row.reserve(cells.size());
      bool any = false;
      for (const sheets::Cell& cell : cells) {
        row.push_back(cell_text(cell));
        if (past_cell_bound(row.back())) {
          throw ExportError(LongField(static_cast<std::size_t>(number), row.size(), kMaxCellChars)
                                .sentence(shown));
        }
        any = any || !row.back().empty();
      }
      if (any) rows.push_back(std::move(row));
    });
    if (rows.size() > kept.size()) kept = std::move(rows);
  }
  // Every row as wide as the widest: the width comes from the cells present,
  // never from the width the sheet declares.
  std::size_t width = 0;
  for (const Row& row : kept) width = std::max(width, row.size());
  for (Row& row : kept) row.resize(width);
  return kept;
}

}  // namespace zelto::import
