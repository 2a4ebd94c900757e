// The three cell readers on any text: a number, seconds or a date, or
// nothing, never an error; a number read is finite and a date exists.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sources/dataimport/dataimport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelto::dataimport;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (auto n = num(Cell(text)); n && !std::isfinite(*n)) __builtin_trap();
  if (auto s = secs(Cell(text)); s && std::isnan(*s)) __builtin_trap();
  if (auto d = day(text); d && (d->month < 1 || d->month > 12 || d->day < 1 || d->day > 31)) {
    __builtin_trap();
  }
  (void)nh(text);
  return 0;
}
