// Number rules as Python applies them.
#pragma once

#include <cstdint>
#include <string>

namespace zelto {

// Python's round(x, ndigits): half to even, on the exact binary value
// (round(2.5) == 2, round(3.5) == 4, round(2.675, 2) == 2.67).
double round_half_even(double value, int ndigits = 0);

// Python's round(x) for ndigits omitted: an integer.
std::int64_t round_to_int(double value);

// Python's format(x, ".Nf"): fixed point with N decimals, correctly rounded.
std::string format_fixed(double value, int decimals);

// Python's format(n, ",") for integers: thousands separated by commas.
std::string format_thousands(std::int64_t value);

// Bytes as decimal megabytes with one decimal and thousands separated:
// 190840832 gives "190.8" (the caller adds " MB").
std::string megabytes(std::uint64_t bytes);

// A size on disk as a person reads it: "640 KB", "12 MB", "3.4 GB" (decimal
// units; at least "1 KB").
std::string size_text(std::int64_t bytes);

// How often a thing was asked for: "1 try", "3 tries".
std::string tries_text(int n);

}  // namespace zelto
