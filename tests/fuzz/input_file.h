// A harness's input as a file, for the readers that take a path: written
// once per input to a file of the harness process's own.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelto::fuzzing {

inline std::filesystem::path input_file(const std::uint8_t* data, std::size_t size,
                                        const std::string& name) {
  // Never freed, so it outlives every other static; removed when the process exits.
  static const std::filesystem::path& folder = *[] {
    auto* f = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                        ("zelto-fuzz-" + std::to_string(::getpid())));
    std::filesystem::create_directories(*f);
    static const std::filesystem::path* made = f;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*made, ec);
    });
    return f;
  }();
  std::filesystem::path path = folder / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace zelto::fuzzing
