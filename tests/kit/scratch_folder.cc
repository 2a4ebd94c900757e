#include "scratch_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace zelto::testkit {

namespace fs = std::filesystem;

namespace {

struct Scratches {
  pid_t owner = ::getpid();
  std::vector<fs::path> dirs;
  ~Scratches() {
    if (::getpid() != owner) return;
    std::error_code ec;
    for (const auto& d : dirs) fs::remove_all(d, ec);
  }
};

Scratches& scratches() {
  static Scratches made;
  return made;
}

}  // namespace

fs::path scratch_folder(const std::string& prefix, const std::string& name) {
  fs::path dir =
      fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  scratches().dirs.push_back(dir);
  return dir;
}

fs::path temp_folder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "making the folder " + pattern);
  return pattern;
}

TmpdirOfItsOwn::TmpdirOfItsOwn(const std::string& prefix) : folder_(temp_folder(prefix)) {
  if (const char* t = std::getenv("TMPDIR")) saved_ = t;
  ::setenv("TMPDIR", folder_.c_str(), 1);
}

TmpdirOfItsOwn::~TmpdirOfItsOwn() {
  if (saved_)
    ::setenv("TMPDIR", saved_->c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

}  // namespace zelto::testkit
