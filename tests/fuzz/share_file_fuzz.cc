// The share file reader over any bytes, and its name rules over the same
// bytes as a member name: a file is read or refused with a sentence; a safe
// name climbs nowhere; a portable name is never empty and holds no byte
// Windows refuses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input_file.h"
#include "share/share_files/share_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zelto::share;
  std::string_view name(reinterpret_cast<const char*>(data), size);
  if (_safe(name)) {
    if (name.starts_with("/") || name == ".." || name.starts_with("../") ||
        name.find("/../") != name.npos || name.ends_with("/..") || name.find('\\') != name.npos) {
      __builtin_trap();
    }
  }
  std::string portable_name = portable(name);
  if (portable_name.empty()) __builtin_trap();
  for (char c : portable_name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == ':' || c == '*' || c == '?') __builtin_trap();
  }
  auto path = zelto::fuzzing::input_file(data, size, "crawl.zelto");
  try {
    (void)manifest(path);
  } catch (const zelto::Error&) {
  }
  return 0;
}
