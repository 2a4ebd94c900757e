// Archives found inside a log path (a zip inside the zip log, a tar.gz
// member, a tar file given itself): told apart from text by their first
// bytes, and read through libarchive one file at a time.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct archive;

namespace zelto::logformats {

// Bytes of a stream: up to `size`, 0 at the end. Throws LogError.
using ReadBytes = std::function<std::size_t(char*, std::size_t)>;

// How many first bytes tell a stream's kind (a tar header's mark sits at
// 257).
constexpr std::size_t kHeadBytes = 512;

// True while `inflated` bytes made from `packed` stay within what a packed
// log may inflate to; past that, refuse_bomb says why `what` was stopped.
bool log_inflate_within(std::uint64_t inflated, std::uint64_t packed);
[[noreturn]] void refuse_bomb(const std::string& what);

// What an archive's first bytes say it is ("a zip archive", "a tar
// archive", …), or empty for anything else (text, gzip).
std::string archive_words(std::string_view head);

// A stream whose first bytes were read ahead, handed out again in order.
class Peeked {
 public:
  explicit Peeked(ReadBytes bytes);
  const std::string& head() const { return head_; }
  std::size_t read(char* into, std::size_t size);

 private:
  ReadBytes bytes_;
  std::string head_;
  std::size_t at_ = 0;
};

// The regular files of an archive read from a stream, in the archive's
// order. The archive's filters and formats are libarchive's, read without
// seeking; what one cannot read that way (7-Zip, say) is refused on open.
class ArchiveStream {
 public:
  // `shown`: "The member logs.zip of the zip log /x/all.zip", for sentences.
  // Throws LogError when the stream is no archive libarchive can read.
  ArchiveStream(std::string shown, ReadBytes bytes);
  ~ArchiveStream();
  ArchiveStream(const ArchiveStream&) = delete;
  ArchiveStream& operator=(const ArchiveStream&) = delete;

  // Steps to the next regular file (hidden names and "__MACOSX" passed
  // over); false at the end. `name` is empty for a packed file that holds
  // no archive (a bzip2 log), the stream's one file. Throws LogError.
  bool next(std::string& name);
  // The open file's bytes, inflated within the log reader's limits.
  std::size_t read(char* into, std::size_t size);
  const std::string& shown() const { return shown_; }

 private:
  static long pull(struct archive*, void* self, const void** block);
  [[noreturn]] void fail(const std::string& doing);
  void rethrow();
  std::string shown_;
  ReadBytes bytes_;
  struct archive* a_ = nullptr;
  std::string block_;
  std::exception_ptr thrown_;
  std::uint64_t fed_ = 0, given_ = 0;
};

}  // namespace zelto::logformats
