// The stored-bodies reader over a damaged run folder: the input is cut into
// bodies.index, dict.zst and bodies.zst (two length bytes before each of the
// first two), written to a scratch folder, and every indexed body is read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "folders/bodies/bodies.h"

namespace {

std::string_view take(std::string_view& in) {
  if (in.size() < 2) {
    std::string_view all = in;
    in = {};
    return all;
  }
  std::size_t n = static_cast<unsigned char>(in[0]) | static_cast<unsigned char>(in[1]) << 8;
  in.remove_prefix(2);
  std::string_view part = in.substr(0, n);
  in.remove_prefix(part.size());
  return part;
}

void put(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// The scratch folder of this process, removed when the fuzzer exits. Held
// through a pointer that is never freed, so it outlives every other static.
const std::filesystem::path* g_folder = nullptr;

const std::filesystem::path& folder() {
  if (!g_folder) {
    g_folder = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                         ("zelto-fuzz-bodies-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*g_folder);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*g_folder, ec);
    });
  }
  return *g_folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string_view index = take(in), dict = take(in), frames = in;
  const auto& dir = folder();
  put(dir / "bodies.index", index);
  if (dict.empty()) {
    std::filesystem::remove(dir / "dict.zst");
  } else {
    put(dir / "dict.zst", dict);
  }
  put(dir / "bodies.zst", frames);
  try {
    zelto::bodies::RawBodies store(dir.string());
    std::string text(index);
    std::size_t at = 0;
    while (at < text.size()) {
      auto end = text.find('\n', at);
      std::string line = text.substr(at, end == std::string::npos ? end : end - at);
      try {
        (void)store.get(line.substr(0, line.find('\t')));
      } catch (const zelto::bodies::BodyError&) {
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
  } catch (const zelto::Error&) {
    // a malformed index or dictionary: refused with a sentence, as documented
  }
  return 0;
}
