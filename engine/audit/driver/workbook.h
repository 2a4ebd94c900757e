// Reading one sheet of a checklist workbook: the stored value of every cell
// (a formula cell gives its last computed value; nothing is evaluated), row
// by row, through the engine's one .xlsx reader.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/errors.h"

namespace zelto::checks {

struct SheetRow {
  std::vector<std::string> cells;  // from column A; a cell without a value is ""
  bool empty = true;               // the row has no cell with a value
};

// The rows of the sheet named sheet from row 2 on (row 1 holds headings),
// every row as wide as the sheet's widest row. Numbers come as their plain
// text ("3", "2.5"), truth values as "True"/"False". Throws Error with a
// sentence for a file that is not a workbook or has no such sheet.
std::vector<SheetRow> read_sheet(const std::filesystem::path& file, const std::string& sheet);

}  // namespace zelto::checks
