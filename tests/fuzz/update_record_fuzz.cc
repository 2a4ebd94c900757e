// The update check's reader of the update address's answer: the input's
// text up to its first NUL byte is this copy's version number, the rest the
// answer's body, read as JSON as the check reads it. A body that is not JSON
// is refused with the reader's sentence; any other gives either a sentence
// (no version number) or the version told, whether it is newer, and only an
// http or https download address, all of it text the window can be sent.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "core/update_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = text.find('\0');
  const std::string current(text.substr(0, nul == std::string_view::npos ? 0 : nul));
  const std::string_view body = nul == std::string_view::npos ? text : text.substr(nul + 1);
  zelto::Json record;
  try {
    record = zelto::loads(body);
  } catch (const zelto::Error&) {
    return 0;
  }
  const zelto::Json told = zelto::update_told(record, current);
  if (told.contains("said") == told.contains("version")) __builtin_trap();
  if (told.contains("version")) {
    const std::string version = told["version"].get<std::string>();
    if (version.empty() || !told["available"].is_boolean()) __builtin_trap();
    // One order: a version is never newer than itself, nor both ways.
    if (zelto::newer_version(version, version)) __builtin_trap();
    if (told["available"] && zelto::newer_version(current, version)) __builtin_trap();
  }
  if (told.contains("url")) {
    const std::string url = told["url"].get<std::string>();
    if (!url.starts_with("https://") && !url.starts_with("http://")) __builtin_trap();
  }
  (void)zelto::dumps(told);
  return 0;
}
