// Atomic writes, whole-file reads and flock-based locks.
#include "core/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/errors.h"

namespace zelto {

namespace {

std::atomic<std::uint64_t> temp_counter{0};

[[noreturn]] void fail(const std::string& action, const fs::path& path, int error,
                       const std::string& advice) {
  throw FileError("Could not " + action + " \"" + path.string() + "\": " + std::strerror(error) +
                  "; " + advice);
}

constexpr const char* kWriteAdvice =
    "check that the folder exists, is writable and has free space.";
constexpr const char* kReadAdvice = "check that the file exists and can be read.";
constexpr const char* kLockAdvice = "check that the folder exists and is writable.";

// A FIFO in a file's place would hang its reader, so the readers here take
// regular files alone.
std::string not_regular_file(const fs::path& path) {
  return "\"" + path.string() +
         "\" is not a regular file (it is a folder, a FIFO, a socket or a device), so Zelto does "
         "not read it; remove it or put the file itself in its place.";
}

// Closes a descriptor at scope end unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

void write_all(int fd, std::string_view data, const fs::path& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write", path, errno, kWriteAdvice);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

// fsync that tolerates file systems which cannot sync a folder.
void sync_fd(int fd, const fs::path& path) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    fail("flush to disk", path, errno, kWriteAdvice);
  }
}

fs::path folder_of(const fs::path& path) {
  fs::path parent = path.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

int lock_descriptor(const fs::path& lock_path) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open the lock file", lock_path, errno, kLockAdvice);
  return fd;
}

// Whether a read failed because the file is not there: missing, or a file
// of /proc whose process ended while it was opened or read (ESRCH).
bool gone(int error) {
  return error == ENOENT || error == ESRCH;
}

}  // namespace

fs::path temp_name(const fs::path& path) {
  return fs::path(path.string() + "." + std::to_string(::getpid()) + "." +
                  std::to_string(temp_counter.fetch_add(1)) + ".tmp");
}

void write_atomic(const fs::path& path, std::string_view data, mode_t mode) {
  fs::path temp = temp_name(path);
  Descriptor fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd.get() < 0) fail("write", path, errno, kWriteAdvice);
  try {
    write_all(fd.get(), data, path);
    // fchmod, not the open mode, so the umask does not change the result.
    if (::fchmod(fd.get(), mode) != 0) fail("set the permissions of", path, errno, kWriteAdvice);
    sync_fd(fd.get(), path);
    if (::close(fd.release()) != 0) fail("write", path, errno, kWriteAdvice);
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("replace", path, errno, kWriteAdvice);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  sync_path(folder_of(path));
}

void write_atomic_stream(const fs::path& path, const std::function<void(std::ostream&)>& fill) {
  const fs::path temp = temp_name(path);
  try {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) fail("write", path, errno, kWriteAdvice);
    fill(out);
    out.close();
    if (!out) fail("write", path, errno, kWriteAdvice);
    sync_path(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) fail("replace", path, errno, kWriteAdvice);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
  sync_path(folder_of(path));
}

std::string read_file(const fs::path& path) {
  std::string out;
  if (!try_read_file(path, out)) fail("read", path, ENOENT, kReadAdvice);
  return out;
}

int open_regular_file(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return -1;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) throw FileError(not_regular_file(path));
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd.release();
}

bool try_read_file(const fs::path& path, std::string& out) {
  out.clear();
  // Opened without waiting, so a FIFO in a file's place cannot hang the
  // reader; then anything but a regular file is refused.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (gone(errno)) return false;
    fail("read", path, errno, kReadAdvice);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("read", path, errno, kReadAdvice);
  if (!S_ISREG(st.st_mode)) throw FileError(not_regular_file(path));
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (gone(errno)) {
        out.clear();
        return false;
      }
      fail("read", path, errno, kReadAdvice);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

void sync_path(const fs::path& path) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail("open", path, errno, "check that it exists.");
  sync_fd(fd.get(), path);
}

FileLock::FileLock(const fs::path& lock_path, bool exclusive) {
  Descriptor fd(lock_descriptor(lock_path));
  while (::flock(fd.get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) fail("lock", lock_path, errno, kLockAdvice);
  }
  fd_ = fd.release();
}

FileLock FileLock::try_lock(const fs::path& lock_path, bool exclusive) {
  Descriptor fd(lock_descriptor(lock_path));
  FileLock lock;
  while (::flock(fd.get(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return lock;
    if (errno != EINTR) fail("lock", lock_path, errno, kLockAdvice);
  }
  lock.fd_ = fd.release();
  return lock;
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::uint64_t folder_bytes(const fs::path& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_symlink(e2) && it->is_regular_file(e2)) bytes += it->file_size(e2);
  }
  return bytes;
}

std::int64_t free_bytes(const fs::path& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return -1;
  return static_cast<std::int64_t>(sv.f_bavail) * static_cast<std::int64_t>(sv.f_frsize);
}

bool same_disk(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

}  // namespace zelto
