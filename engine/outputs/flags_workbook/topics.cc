// Filing checks under the library's categories, and tab names of checks.
#include "core/text.h"
#include "flags_workbook.h"
#include "folders/check_library/check_library.h"

namespace zelto::xlsx {

namespace {

constexpr std::string_view NOT_IN_TAB_NAMES = "[]:*?/\\";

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
  std::string name = rstrip(first_code_points(base, 31));
  std::string stem = rstrip(first_code_points(base, 25));
  // A suffixed name that is itself taken moves on to the next free number.
  for (std::size_t n = used.size(); used.contains(lower(name)); ++n) {
    name = stem + " (" + std::to_string(n) + ")";
  }
  used.insert(lower(name));
  return name;
}

}  // namespace zelto::xlsx
