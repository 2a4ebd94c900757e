// The Clarity answer readers over any JSON: the live insights answer, the
// export table and the flat rows, and the AI visibility answer; each reads
// what it can or says why not in a sentence.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "sources/clarity/clarity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace c = zelto::clarity;
  zelto::Json answer;
  try {
    answer = zelto::loads(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zelto::ParseError&) {
    return 0;
  }
  auto quietly = [](auto&& read) {
    try {
      read();
    } catch (const zelto::Error&) {
    }
  };
  quietly([&] { (void)c::parse(answer); });
  quietly([&] { (void)c::table_of(answer); });
  quietly([&] { (void)c::parse_flat(answer); });
  quietly([&] { (void)c::ai_parse(answer, answer); });
  return 0;
}
