// The engine's folders, from zelto_paths so every module agrees.
#include "engine_folders.h"

#include <system_error>

#include "folders/paths/paths.h"

namespace zelto::bridge {

// Gives an empty path when the link cannot be read; engine_folders then passes on an empty string.
std::filesystem::path app_dir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return {};
  return exe.parent_path();
}

EngineFolders engine_folders() {
  paths::Folders f = paths::default_folders(app_dir().string());
  return {f.runs, f.data};
}

// A folder that cannot be made raises nothing here; the path is returned all the same.
std::filesystem::path data_file(std::string_view name) {
  std::filesystem::path data = engine_folders().data;
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  return data / name;
}

}  // namespace zelto::bridge
