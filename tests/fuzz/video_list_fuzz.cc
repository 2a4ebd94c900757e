// The reader of the video list a vendor address answers, over any body read
// as JSON as the engine host reads it: what it gives the window is always
// the two lists, and a video names only http or https addresses to play or
// show.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "core/video_list.h"

// The whole input is the answer.
#define ZELTO_JSON_PREFIX 0
#include "json_mutator.h"

namespace {

bool web(const zelto::Json& v) {
  if (!v.is_string()) return false;
  const std::string s = v.get<std::string>();
  return s.rfind("https://", 0) == 0 || s.rfind("http://", 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::Json list;
  try {
    list = zelto::loads(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const zelto::Error&) {
    return 0;
  }
  const zelto::Json told = zelto::videos_told(list);
  if (!told.is_object() || told.size() != 2 || !told["videos"].is_array() ||
      !told["coming"].is_array())
    __builtin_trap();
  for (const zelto::Json& v : told["videos"]) {
    if (!v.is_object()) continue;
    for (const char* key : {"src", "poster"})
      if (v.contains(key) && !web(v[key])) __builtin_trap();
  }
  (void)zelto::dumps(told);
  return 0;
}
