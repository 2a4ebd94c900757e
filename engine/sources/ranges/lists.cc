// Where the lists live: the shipped copies beside the engine, the updated
// copies in the module's own folder.
#include <dlfcn.h>

#include <cstdlib>

#include "core/endpoints.h"
#include "core/errors.h"
#include "ranges.h"

namespace zelto::ranges {
namespace {

std::string env_text(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The folder that holds this module's library file.
std::filesystem::path here() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&here), &info) == 0 || info.dli_fname == nullptr)
    throw Error(
        "The address lists cannot find the folder of their own module file; reinstall the engine.");
  return std::filesystem::absolute(info.dli_fname).parent_path();
}

}  // namespace

std::string address_of(const Source& source) {
  return endpoint(source.host_setting) + std::string(source.path);
}

std::filesystem::path own_dir() {
  if (auto dir = env_text("ZELTO_RANGES_DIR"); !dir.empty()) return dir;
  auto runs = env_text("ZELTO_RUNS");
  return (runs.empty() ? here() / "runs" : std::filesystem::path(runs)) / "_ranges";
}

std::filesystem::path shipped_dir() {
  return here() / "ranges";
}

std::pair<std::filesystem::path, std::string> path_of(std::string_view list) {
  auto file = std::string(list) + ".json";
  auto updated = own_dir() / file;
  std::error_code ec;
  if (std::filesystem::symlink_status(updated, ec).type() !=
          std::filesystem::file_type::not_found &&
      !ec)
    return {updated, "updated"};
  return {shipped_dir() / file, "shipped"};
}

}  // namespace zelto::ranges
