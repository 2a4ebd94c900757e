// RFC 4180 CSV as Python's csv module writes it (QUOTE_MINIMAL, "\r\n" line
// ends), with a guard so crawled text never becomes a spreadsheet formula.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zelto {

// Text starting with =, +, -, @, TAB or CR gets a leading apostrophe.
// Plain numbers such as "-5" or "+1.5" are left as they are.
std::string formula_guard(std::string_view cell);

// One field, quoted when it holds a comma, quote, CR or LF.
std::string csv_field(std::string_view cell);

// One row with "\r\n"; guard=true applies formula_guard to every cell.
std::string csv_row(const std::vector<std::string>& cells, bool guard = true);

// Parses CSV text into rows (quoted fields, doubled quotes, embedded newlines);
// an empty line is a row without fields. `delimiter` may be a tab.
std::vector<std::vector<std::string>> csv_parse(std::string_view text, char delimiter = ',');

}  // namespace zelto
