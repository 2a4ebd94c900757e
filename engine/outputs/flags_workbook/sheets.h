// What every sheet of the module shares on the workbook model: the head,
// link and note looks, the header row with its page layout, the status
// colours, and run pack values as cells.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "outputs/workbook/workbook.h"

namespace zelto::xlsx {

using workbook::Book;
using workbook::Range;
using workbook::Sheet;
using workbook::StyleId;
using workbook::Value;

// A run pack value as a cell: texts stay texts, numbers numbers, null and
// absent nothing; anything else as its JSON text.
Value cell_of(const Json& v);

// "F8D7DA" as a colour.
workbook::Rgb hex_rgb(std::string_view hex);

// A type cell: solid fill and bold font in the type's colours, centred.
StyleId type_look(Book& book, std::string_view fill, std::string_view font, bool bold = true,
                  bool centred = true);

// The module's shared looks in one book.
struct Looks {
  explicit Looks(Book& book);
  StyleId head, link, note;
};

// The next row of a sheet (row 1 of a new one, or the row below the
// notes a sheet opens with): the titles on the head look for as many
// columns as there are widths, the widths, landscape printing one page
// wide with that row repeated, the row 30 points high, and the pane frozen
// below it, after column A when the first title is "URL" or "Category".
void header(Book& book, Sheet& ws, const std::vector<std::string>& titles,
            const std::vector<double>& widths);

// Status classes of column col, rows 2 to last: 200-299 green, 300-399
// amber, 400 and above bold red.
void status_colors(Sheet& ws, int col, std::int64_t last);

// A note in column A of its own row, italic in colour rgb.
void note(Book& book, Sheet& ws, std::int64_t row, const std::string& text,
          workbook::Rgb rgb = 0x777777);

}  // namespace zelto::xlsx
