// An open share file: the file and a tar reader over it that stands at the
// first member and only goes forward. A file that begins with the zstd
// magic number is decompressed across frame boundaries; any other file is
// read as a bare tar stream.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <zstd.h>

#include <filesystem>
#include <string>

namespace zelto::share {

class Opened {
 public:
  // Throws Refusal(NOT_ZELTO) when the file is no archive of an accepted
  // form; FileError when it cannot be opened.
  explicit Opened(const std::filesystem::path& path);
  ~Opened();
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  // The next member, or null at the end of the archive. The first call
  // gives the first member. Throws Error for a damaged archive.
  archive_entry* next();
  struct archive* archive() {
    return a_;
  }
  // Why the archive failed, as libarchive says it.
  std::string why() const;

  // For the read callback.
  long read_block(const void** block);

 private:
  void release();
  int fd_ = -1;
  bool zstd_ = false;
  ZSTD_DCtx* dctx_ = nullptr;
  std::string in_, out_;
  std::size_t in_pos_ = 0, in_end_ = 0;
  bool eof_ = false;
  struct archive* a_ = nullptr;
  archive_entry* first_ = nullptr;
  bool gave_first_ = false;
};

}  // namespace zelto::share

namespace zelto::share {

// Member names are UTF-8 whatever the process's locale: while one lives,
// this thread reads and writes texts as UTF-8 (libarchive names members in
// the thread's character set).
class Utf8Names {
 public:
  Utf8Names();
  ~Utf8Names();
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  void* mine_ = nullptr;
  void* before_ = nullptr;
};

}  // namespace zelto::share
