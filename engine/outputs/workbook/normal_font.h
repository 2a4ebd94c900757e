// The font of the Normal cell style, set after libxlsxwriter saved a file:
// the library always writes Calibri 11 as the first font of xl/styles.xml,
// which every cell without a font of its own shows.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "workbook.h"

namespace zelto::workbook {

// Rewrites the first font of the saved file's styles to f, and, when
// rule_face is not empty, gives every conditional format's font that face
// (libxlsxwriter writes none there). Gives false, leaving the file as it
// was, when the file or its styles cannot be read or written: the workbook
// is still whole, only in the library's default fonts.
bool set_normal_font(const std::filesystem::path& xlsx, const std::optional<Book::Font>& f,
                     const std::string& rule_face = "");

}  // namespace zelto::workbook
