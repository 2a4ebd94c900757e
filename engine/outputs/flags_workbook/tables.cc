// The module's tables and the two row caps from the environment.
#include <cstdlib>

#include "core/text.h"
#include "flags_workbook.h"

namespace zelto::xlsx {

namespace {

std::int64_t read_cap(const char* variable, std::int64_t fallback) {
  const char* raw = std::getenv(variable);
  if (!raw || !*raw) return fallback;
  std::string text = strip(raw);
  try {
    std::size_t used = 0;
    long long n = std::stoll(text, &used, 10);
    if (used == text.size() && !text.empty()) return n;
  } catch (const std::exception&) {
  }
  throw Error(std::string(variable) + " is set to \"" + raw +
              "\", which is not a whole number of rows: set it to a number such as 1000, or "
              "unset it for the default.");
}

}  // namespace

const TypeEntry& type_of(std::string_view severity) {
  for (const auto& t : TYPES) {
    if (t.word == severity) return t;
  }
  return TYPES[1];
}

std::int64_t cap() {
  static const std::int64_t value = read_cap("ZELTO_XLSX_CAP", 1000);
  return value;
}

std::int64_t html_cap() {
  static const std::int64_t value = read_cap("ZELTO_XLSX_HTML_CAP", 200000);
  return value;
}

}  // namespace zelto::xlsx
