// The files of a market folder: read as JSON with any failure as null,
// written whole through a temporary file renamed into place, and history
// lines appended whole; writers hold the folder's lock, so two engine
// processes never lose each other's settings or interleave a line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/files.h"
#include "market.h"

namespace zelto::market {

namespace {

std::filesystem::path lock_of(const std::filesystem::path& file) {
  return file.parent_path() / ".market.lock";
}

}  // namespace

Json read_json(const std::filesystem::path& path) {
  std::string text;
  try {
    if (!try_read_file(path, text)) return nullptr;
    return loads(text);
  } catch (const std::exception&) {
    return nullptr;
  }
}

void write_json(const std::filesystem::path& path, const Json& value) {
  FileLock held(lock_of(path));
  write_atomic(path, dumps(value));
}

void append_line(const std::filesystem::path& path, const Json& value) {
  std::string line = dumps(value) + "\n";
  FileLock held(lock_of(path));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    throw FileError("The market history " + path.string() +
                    " cannot be opened: " + std::strerror(errno) + ".");
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      throw FileError("The market history " + path.string() +
                      " cannot be written: " + std::strerror(e) + ".");
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace zelto::market
