// The share installer's rules on a share's members over any tar archive:
// the input, packed as a share file is (one zstd frame), is previewed and
// installed into an empty runs and data folder. Whatever the members' names
// and kinds, the install writes only regular files and folders, inside the
// runs and data folders, with no set-id bit, and files a crawl only when
// its database is a sound crawl database.
#include <zstd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/errors.h"
#include "input_file.h"
#include "share/share_files/share_files.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root() {
  static const fs::path r = [] {
    fs::path dir = zelto::fuzzing::input_file(nullptr, 0, "none").parent_path();
    fs::create_directories(dir / "data");
    fs::create_directories(dir / "runs");
    ::setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
    ::setenv("ZELTO_RUNS", (dir / "runs").c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
    return dir;
  }();
  return r;
}

void check_tree(const fs::path& top) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::file_status st = it->symlink_status(ec);
    if (!fs::is_regular_file(st) && !fs::is_directory(st)) __builtin_trap();
    if ((st.permissions() & (fs::perms::set_uid | fs::perms::set_gid)) != fs::perms::none)
      __builtin_trap();
    if (fs::is_regular_file(st) && it->path().filename() == "crawl.sqlite") {
      const std::string folder = it->path().parent_path().filename().string();
      std::string why;
      if (!folder.starts_with(".") && !zelto::share::sound_crawl_db(it->path(), why))
        __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path& dir = root();
  std::string packed(ZSTD_compressBound(size), '\0');
  const std::size_t n = ZSTD_compress(packed.data(), packed.size(), data, size, 1);
  if (ZSTD_isError(n)) __builtin_trap();
  packed.resize(n);
  const fs::path file = zelto::fuzzing::input_file(
      reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size(), "crawls.zelto");
  try {
    (void)zelto::share::look(file);
  } catch (const zelto::Error&) {
  }
  try {
    (void)zelto::share::install(file, [](const std::string&) {});
  } catch (const zelto::Error&) {
  }
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name != "data" && name != "runs" && name != "none" && name != "crawls.zelto")
      __builtin_trap();
  }
  check_tree(dir / "runs");
  check_tree(dir / "data");
  for (const char* folder : {"runs", "data"}) {
    fs::remove_all(dir / folder, ec);
    fs::create_directories(dir / folder);
  }
  return 0;
}
