// The core JSON reader over any bytes: a value is read or a ParseError
// says why not, and a value read and written again reads back the same
// (the writer refuses, with a sentence, only a value nested too deep). The
// writer recurses, and under AddressSanitizer its frames are large enough
// that its own limit of 10,000 levels would outgrow the stack: values nested
// past 1,000 levels are read only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"

namespace {

constexpr int kWrittenDepth = 1000;

// The deepest the brackets of a text nest, strings left out.
int nesting(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zelto::Json value;
  try {
    value = zelto::loads(text);
  } catch (const zelto::ParseError&) {
    return 0;
  }
  if (nesting(text) > kWrittenDepth) return 0;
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
