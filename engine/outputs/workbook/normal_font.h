// The font of the Normal cell style, set after libxlsxwriter saved a file:
// the library always writes Calibri 11 as the first font of xl/styles.xml,
// which every cell without a font of its own shows.
#pragma once

#include <filesystem>

#include "workbook.h"

namespace zelto::workbook {

// Rewrites the first font of the saved file's styles to f. Gives false,
// leaving the file as it was, when the file or its styles cannot be read or
// written: the workbook is still whole, only in the library's default font.
bool set_normal_font(const std::filesystem::path& xlsx, const Book::Font& f);

}  // namespace zelto::workbook
