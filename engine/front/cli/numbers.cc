// How numbers read in tables and summaries: counts with "," between groups
// of three digits, shares as whole percentages, halves to even.
#include <cmath>

#include "commands.h"
#include "core/numbers.h"

namespace zelto::cli {

namespace {

// "1234567.5" -> "1,234,567.5"; the sign and what follows the integer part
// (fraction, exponent) stay as they are.
std::string group_integer_part(const std::string& text) {
  std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
  std::size_t end = start;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  std::string digits = text.substr(start, end - start);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // The comma goes where the digits still to come are a multiple of three: in "123456" that is i
    // = 3, with 3 left. Testing i first keeps a comma from opening the number.
    if (i && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return text.substr(0, start) + grouped + text.substr(end);
}

}  // namespace

// Unsigned is tested before integer because the JSON library's integer test accepts unsigned
// values too, and one above the signed 64-bit maximum would not survive the signed read. Null
// gives an empty cell.
std::string n(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_unsigned()) return group_integer_part(std::to_string(v.get<std::uint64_t>()));
  if (v.is_number_integer()) return format_thousands(v.get<std::int64_t>());
  if (v.is_number_float()) return group_integer_part(float_repr(v.get<double>()));
  if (v.is_string()) return v.get<std::string>();
  return dumps(v, {.ensure_ascii = false});
}

// A null, false or zero whole gives "n/a" instead of a division by zero; a part that is no number
// counts as 0. 1 of 8 is 12.5, which rounds to "12%".
std::string share(const Json& a, const Json& b) {
  if (b.is_null() || (b.is_boolean() && !b.get<bool>()) ||
      (b.is_number() && b.get<double>() == 0)) {
    return "n/a";
  }
  double part = a.is_number() ? a.get<double>() : 0;
  double whole = b.is_number() ? b.get<double>() : 1;
  return std::to_string(round_to_int(part / whole * 100)) + "%";
}

std::string number_text(const Json& v) {
  if (v.is_number_float()) return float_repr(v.get<double>());
  return dumps(v);
}

std::string fixed(double v, int decimals) {
  return format_fixed(v, decimals);
}

// The result views the caller's words, so those must outlive it. The string "1" counts as single
// too.
std::string_view plural(const Json& count, std::string_view one, std::string_view many) {
  bool single = (count.is_number() && count.get<double>() == 1) ||
                (count.is_string() && count.get<std::string>() == "1");
  return single ? one : many;
}

std::string counted(const Json& count, std::string_view one, std::string_view many) {
  return n(count) + " " + std::string(plural(count, one, many));
}

}  // namespace zelto::cli
