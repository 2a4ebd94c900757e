// The core JSON reader over any bytes: a value is read or a ParseError
// says why not, and a value read and written again reads back the same
// (the writer refuses, with a sentence, only a value nested too deep).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zelto::Json value;
  try {
    value = zelto::loads(text);
  } catch (const zelto::ParseError&) {
    return 0;
  }
  std::string again;
  try {
    again = zelto::dumps(value);
  } catch (const zelto::Error&) {
    return 0;
  }
  try {
    if (zelto::dumps(zelto::loads(again)) != again) __builtin_trap();
  } catch (const zelto::ParseError&) {
    __builtin_trap();
  }
  return 0;
}
