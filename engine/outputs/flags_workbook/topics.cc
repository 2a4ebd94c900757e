// Filing checks under the library's categories, and tab names of checks.
#include "audit/library/categories.h"
#include "core/text.h"
#include "flags_workbook.h"

namespace zelto::xlsx {

namespace {

constexpr std::string_view NOT_IN_TAB_NAMES = "[]:*?/\\";

// The first n code points of a UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == n) return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace

std::string category(const Json& check) {
  return library::category(check);
}

std::string sheet_name(std::string_view check_id, std::string_view title,
                       std::set<std::string>& used) {
  std::string base = std::string(check_id) + " " + std::string(title);
  for (char& c : base) {
    if (NOT_IN_TAB_NAMES.find(c) != std::string_view::npos) c = ' ';
  }
  base = strip(base);
  std::string name = rstrip(first_chars(base, 31));
  std::string stem = rstrip(first_chars(base, 25));
  // A suffixed name that is itself taken moves on to the next free number.
  for (std::size_t n = used.size(); used.contains(lower(name)); ++n) {
    name = stem + " (" + std::to_string(n) + ")";
  }
  used.insert(lower(name));
  return name;
}

}  // namespace zelto::xlsx
