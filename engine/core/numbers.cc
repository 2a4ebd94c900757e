// Python's rounding and number formats. glibc's printf converts a double to
// decimal exactly and rounds the exact binary value half to even, which is
// what Python's round() and format() do through their own dtoa.
#include "core/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "core/errors.h"

namespace zelto {

namespace {

// Beyond these, Python's round() returns the value itself or a signed zero.
constexpr int kMaxDigits = 323;
constexpr int kMinDigits = -308;

std::string printf_fixed(double value, int decimals) {
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, value);
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), "%.*f", decimals, value);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

double parse_rounded(const std::string& text) {
  const double result = std::strtod(text.c_str(), nullptr);
  if (std::isinf(result)) {
    throw Error("The rounded value " + text.substr(0, 24) +
                "… is too large to be represented as a number; round to fewer tens.");
  }
  return result;
}

// Rounds |value| to a multiple of 10^places (places >= 1), half to even on
// the exact decimal expansion of the double.
double round_to_tens(double value, int places) {
  // 1100 decimals hold every double's exact expansion.
  const std::string exact = printf_fixed(std::fabs(value), 1100);
  const std::size_t point = exact.find('.');
  const std::string whole = exact.substr(0, point);
  const bool fraction = exact.find_first_not_of('0', point + 1) != std::string::npos;

  const auto k = static_cast<std::size_t>(places);
  const std::string padded =
      whole.size() < k + 1 ? std::string(k + 1 - whole.size(), '0') + whole : whole;
  std::string kept = padded.substr(0, padded.size() - k);
  const std::string dropped = padded.substr(padded.size() - k);
  const std::string half = "5" + std::string(k - 1, '0');

  const int order = dropped.compare(half);
  const bool odd = (kept.back() - '0') % 2 == 1;
  if (order > 0 || (order == 0 && (fraction || odd))) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
      kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  return parse_rounded((std::signbit(value) ? "-" : "") + kept + "e" + std::to_string(places));
}

}  // namespace

double round_half_even(double value, int ndigits) {
  if (!std::isfinite(value) || ndigits > kMaxDigits) return value;
  if (ndigits < kMinDigits) return 0.0 * value;
  if (ndigits >= 0) return parse_rounded(printf_fixed(value, ndigits));
  return round_to_tens(value, -ndigits);
}

std::int64_t round_to_int(double value) {
  if (std::isnan(value)) {
    throw Error("A value that is not a number (NaN) cannot be rounded to an integer.");
  }
  double rounded = std::round(value);
  if (std::fabs(value - rounded) == 0.5) rounded = 2.0 * std::round(value / 2.0);
  // 2^63 is the first double past the int64 range.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
    throw Error("The value " + std::to_string(value) +
                " is too large to be rounded to a 64-bit integer.");
  }
  return static_cast<std::int64_t>(rounded);
}

std::string format_fixed(double value, int decimals) {
  if (decimals < 0) {
    throw Error("A fixed-point format needs zero or more decimals, not " +
                std::to_string(decimals) + ".");
  }
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  return printf_fixed(value, decimals);
}

std::string format_thousands(std::int64_t value) {
  // Work on the magnitude as unsigned so that INT64_MIN has one.
  const bool negative = value < 0;
  std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string out = negative ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string megabytes(std::uint64_t bytes) {
  const std::string fixed = format_fixed(static_cast<double>(bytes) / 1e6, 1);
  const auto dot = fixed.find('.');
  return format_thousands(std::stoll(fixed.substr(0, dot))) + fixed.substr(dot);
}

std::string size_text(std::int64_t bytes) {
  if (bytes < 1000000) return format_thousands(std::max<std::int64_t>(1, bytes / 1000)) + " KB";
  if (bytes < 1000000000) return format_thousands(bytes / 1000000) + " MB";
  return format_fixed(static_cast<double>(bytes) / 1e9, 1) + " GB";
}

std::string tries_text(int n) {
  return std::to_string(n) + (n == 1 ? " try" : " tries");
}

}  // namespace zelto
