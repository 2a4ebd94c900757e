// The structured-data reader's JSON-LD text over any bytes, strict and
// lenient: a value or a ParseError; the node walks end on any value read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audit/groups/schema_markup/schema_markup.h"
#include "core/json_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sm = zelto::checks::schema_markup;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool lenient : {false, true}) {
    try {
      zelto::Json value = zelto::parse_json(text, lenient);
      std::size_t seen = 0;
      sm::all_nodes(value, [&](const zelto::Json&) { return ++seen > 100000; });
      sm::top(value, [](const zelto::Json&) { return false; });
    } catch (const zelto::Error&) {
    }
  }
  return 0;
}
