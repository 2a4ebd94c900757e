// Reading one sheet of a checklist workbook through the engine's one .xlsx
// reader (folders/workbook_reader): its stored values, row by row.
#include "workbook.h"

#include <algorithm>
#include <utility>

#include "core/json.h"
#include "folders/workbook_reader/workbook_reader.h"

namespace zelto::checks {

namespace fs = std::filesystem;

namespace {

using sheets::Cell;

// A cell as the checklist reads it: numbers as their plain text ("3",
// "2.5"), truth values as "True"/"False", dates as the reader writes them.
std::string cell_text(const Cell& c) {
  switch (c.kind) {
    case Cell::Kind::Empty:
      return "";
    case Cell::Kind::Number:
      return float_repr(c.number);
    default:
      return c.text;
  }
}

}  // namespace

std::vector<SheetRow> read_sheet(const fs::path& file, const std::string& sheet) {
  sheets::Workbook book = sheets::Workbook::open_file(file.string(), file.string());
  std::vector<std::string> names = book.worksheets();
  auto found = std::find(names.begin(), names.end(), sheet);
  if (found == names.end()) {
    throw Error("The checklist workbook " + file.string() + " has no sheet named \"" + sheet +
                "\"; use the checklist that has it.");
  }
  std::vector<SheetRow> rows;
  std::size_t width = 0;
  book.rows(static_cast<std::size_t>(found - names.begin()),
            [&](std::int64_t number, sheets::CellRow&& cells) {
              // Row 1 holds the headings, which make the sheet as wide as they are.
              if (number <= 1) {
                width = std::max(width, cells.size());
                return;
              }
              // A row the file leaves out stays in its place as an empty row.
              while (static_cast<std::int64_t>(rows.size()) + 2 < number) rows.emplace_back();
              SheetRow row;
              for (const Cell& c : cells) {
                row.cells.push_back(cell_text(c));
                if (c.kind != Cell::Kind::Empty) row.empty = false;
              }
              width = std::max(width, row.cells.size());
              rows.push_back(std::move(row));
            });
  // Every row is as wide as the headings or the widest row.
  for (SheetRow& row : rows) row.cells.resize(width);
  return rows;
}

}  // namespace zelto::checks
