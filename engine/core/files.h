// Files: atomic writes (temporary file, fsync, rename, fsync of the folder),
// whole-file reads, advisory locks, and per-process temporary names.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zelto {

namespace fs = std::filesystem;

// Writes data to path so a reader sees the old file or the new one, never
// half of either. Throws FileError with a sentence.
void write_atomic(const fs::path& path, std::string_view data, mode_t mode = 0644);

// Writes what fill puts in the stream to path the same way, without holding
// it whole: into a temporary file beside path, flushed to disk and renamed
// into place once whole. Throws FileError with a sentence; a failure of fill
// passes on. Either way no temporary file is left.
void write_atomic_stream(const fs::path& path, const std::function<void(std::ostream&)>& fill);

// Reads a whole file. Throws FileError when it cannot be read.
std::string read_file(const fs::path& path);

// A descriptor of `path` opened for reading without waiting, so a FIFO in
// a file's place cannot hang its reader; anything but a regular file is
// refused with a FileError saying so. -1 with errno set when it cannot be
// opened (the caller names that failure in its own words). The descriptor
// blocks as usual once returned; the caller closes it.
int open_regular_file(const fs::path& path);

// Reads a whole file into out; false (out empty) when it is missing, as is a
// file of /proc whose process ends before it is read.
bool try_read_file(const fs::path& path, std::string& out);

// The bytes of the regular files under `folder`, links not followed; what
// cannot be read counts nothing.
std::uint64_t folder_bytes(const fs::path& folder);

// The bytes this process may still write on the disk holding `path`, or -1
// when that cannot be read.
std::int64_t free_bytes(const fs::path& path);

// Whether a and b lie on one disk (false when either cannot be read).
bool same_disk(const fs::path& a, const fs::path& b);

// A temporary name beside path, unique to this process and call:
// "<path>.<pid>.<n>.tmp".
fs::path temp_name(const fs::path& path);

// fsync of a file or folder by path (throws FileError).
void sync_path(const fs::path& path);

// An advisory flock held for the object's lifetime. The lock file is
// created when missing. Blocks until the lock is taken.
class FileLock {
 public:
  explicit FileLock(const fs::path& lock_path, bool exclusive = true);
  // Non-blocking form: owns() tells whether the lock was taken.
  static FileLock try_lock(const fs::path& lock_path, bool exclusive = true);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool owns() const { return fd_ >= 0; }

 private:
  FileLock() = default;
  int fd_ = -1;
};

}  // namespace zelto
