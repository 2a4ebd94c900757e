// The pack's ZIP file: the made folder's files written by libzip under a
// temporary name, then moved to the first free name, never over a file.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "client_pack.h"
#include "core/errors.h"

namespace zelto::client_pack {

namespace fs = std::filesystem;

namespace {

// Tries of the move to a free name when other files take the names first.
constexpr int MOVE_TRIES = 1000;

class Zip {
 public:
  explicit Zip(const fs::path& path) {
    int err = 0;
    zip_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!zip_) {
      zip_error_t e;
      zip_error_init_with_code(&e, err);
      std::string why = zip_error_strerror(&e);
      zip_error_fini(&e);
      throw Error("The client pack " + path.string() + " could not be started (" + why +
                  "); choose a folder you may write to.");
    }
  }
  ~Zip() {
    if (zip_) zip_discard(zip_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;

  void add_folder(const std::string& name) {
    if (zip_dir_add(zip_, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail(name);
  }
  // The file is read when the archive is closed.
  void add_file(const std::string& name, const fs::path& file) {
    zip_source_t* src = zip_source_file(zip_, file.c_str(), 0, 0);
    if (!src) fail(name);
    if (zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(src);
      fail(name);
    }
  }
  void close() {
    if (zip_close(zip_) != 0) {
      std::string why = zip_strerror(zip_);
      throw Error("The client pack could not be written (" + why +
                  "); make room on the disk or choose another folder.");
    }
    zip_ = nullptr;
  }

 private:
  [[noreturn]] void fail(const std::string& name) {
    throw Error("The client pack could not take " + name + " (" + zip_strerror(zip_) + ").");
  }
  zip_t* zip_ = nullptr;
};

// The files and folders below `from`, as names inside the pack, in name
// order so the same parts give the same archive.
std::vector<std::pair<std::string, fs::path>> entries_below(const fs::path& from) {
  std::vector<std::pair<std::string, fs::path>> out;
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    if (!e.is_regular_file() && !e.is_directory()) continue;
    std::string name = fs::relative(e.path(), from).generic_string();
    if (e.is_directory()) name += "/";
    out.emplace_back(std::move(name), e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Moves `from` to `to` when nothing is at `to`; false when something is.
bool move_if_free(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) {
    throw Error("The client pack could not be moved to " + to.string() + " (" +
                std::strerror(errno) + ").");
  }
  // A file system without the no-replace move: a new link fails on a taken name.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    throw Error("The client pack could not be moved to " + to.string() + " (" +
                std::strerror(errno) + ").");
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

fs::path free_name(const fs::path& folder, std::string_view stem) {
  fs::path path = folder / (std::string(stem) + ".zip");
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(path, ec)); ++n) {
    path = folder / (std::string(stem) + " (" + std::to_string(n) + ").zip");
  }
  return path;
}

fs::path write_zip(const fs::path& from, const std::string& top, const fs::path& temporary,
                   const fs::path& folder, std::string_view stem) {
  {
    Zip zip(temporary);
    zip.add_folder(top + "/");
    for (const auto& [name, path] : entries_below(from)) {
      if (name.ends_with("/")) {
        zip.add_folder(top + "/" + name);
      } else {
        zip.add_file(top + "/" + name, path);
      }
    }
    zip.close();
  }
  for (int i = 0; i < MOVE_TRIES; ++i) {
    fs::path target = free_name(folder, stem);
    if (move_if_free(temporary, target)) return target;
  }
  throw Error("The client pack found no free name in " + folder.string() +
              "; move older packs away and make it again.");
}

}  // namespace zelto::client_pack
