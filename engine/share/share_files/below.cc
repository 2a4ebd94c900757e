/*
 * Walks down from an open folder one name at a time, each step resolved against the descriptor
 * already held and not against a whole path.
 */
#include "below.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/errors.h"

namespace zelto::share {

Dir::~Dir() {
  if (fd_ >= 0) ::close(fd_);
}

Dir& Dir::operator=(Dir&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

Dir folder_below(int root, const std::vector<std::string>& parts) {
  // A duplicate, so closing the result leaves the caller's root open.
  Dir at(::dup(root));
  if (at.fd() < 0)
    throw Error(std::string("A folder could not be opened: ") + std::strerror(errno) + ".");
  for (const std::string& part : parts) {
    // An existing name passes here; the open below then decides whether it is a real folder.
    if (::mkdirat(at.fd(), part.c_str(), 0755) != 0 && errno != EEXIST)
      throw Error("The folder " + part + " could not be made: " + std::strerror(errno) + ".");
    const int fd = ::openat(at.fd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
      throw Error("The Zelto file uses " + part +
                  " both as a file and as a folder, or it is a link here; nothing was written "
                  "through it.");
    // The move assignment closes the parent's descriptor.
    at = Dir(fd);
  }
  return at;
}

bool taken(int dir, const std::string& name) {
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace zelto::share
