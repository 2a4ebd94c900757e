// Where the engine host is and which folders it works in.
#pragma once

#include <filesystem>
#include <string_view>

namespace zelto::bridge {

// The folder of the running bridge executable (the engine's app folder,
// where the modules lie).
std::filesystem::path app_dir();

struct EngineFolders {
  std::filesystem::path runs;  // one run folder per crawl
  std::filesystem::path data;  // the engine's own files and the job markers
};

// ZELTO_RUNS / ZELTO_DATA when set, else the desktop shell's rule.
EngineFolders engine_folders();

// The file `name` in the data folder, the folder made when it is missing.
std::filesystem::path data_file(std::string_view name);

}  // namespace zelto::bridge
