#include "archive_stream.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>

#include "core/inflate_limits.h"
#include "logformats.h"

namespace zelto::logformats {

namespace {

// Past 64 MiB inflated, a packed log may inflate to at most 200 times the
// packed bytes read so far (access logs pack to a tenth or so, zeros to a
// thousandth), and never past 64 GiB.
constexpr InflateLimits kInflate{
    .max_bytes = std::uint64_t(64) << 30, .ratio_floor = std::uint64_t(64) << 20, .max_ratio = 200};

constexpr std::size_t kBlock = 1 << 16;

struct Mark {
  std::size_t at;
  std::string_view bytes;
  const char* words;
};

// Archive marks near the start of a stream (tar's sits in its first
// header), none of which a line of a log begins with.
const Mark kMarks[] = {
    {0, std::string_view("PK\x03\x04", 4), "a zip archive"},
    {0, std::string_view("PK\x05\x06", 4), "an empty zip archive"},
    {257, "ustar", "a tar archive"},
    {0, std::string_view("7z\xBC\xAF\x27\x1C", 6), "a 7-Zip archive"},
    {0, "Rar!\x1A\x07", "a RAR archive"},
    {4, "1AY&SY", "a bzip2 file"},  // after "BZh" and the block size
    {0,
     std::string_view("\xFD"
                      "7zXZ\x00",
                      6),
     "an xz file"},
    {0, std::string_view("\x28\xB5\x2F\xFD", 4), "a zstd file"},
};

bool hidden(const std::string& name) {
  std::size_t slash = name.rfind('/');
  std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
  return base.empty() || base.starts_with(".") || name.find("__MACOSX") != std::string::npos;
}

}  // namespace

bool log_inflate_within(std::uint64_t inflated, std::uint64_t packed) {
  return inflate_within(kInflate, inflated, packed);
}

void refuse_bomb(const std::string& what) {
  throw LogError(what + " inflates to more than " + size_words(kInflate.max_bytes) +
                 ", or to more than " + std::to_string(kInflate.max_ratio) +
                 " times its packed size, which no real log does; Zelto stopped reading it. "
                 "Unpack it yourself and check what it holds.");
}

std::string archive_words(std::string_view head) {
  for (const Mark& m : kMarks) {
    if (head.size() >= m.at + m.bytes.size() && head.substr(m.at, m.bytes.size()) == m.bytes)
      return m.words;
  }
  return "";
}

Peeked::Peeked(ReadBytes bytes) : bytes_(std::move(bytes)) {
  head_.resize(kHeadBytes);
  std::size_t got = 0;
  while (got < kHeadBytes) {
    std::size_t n = bytes_(head_.data() + got, kHeadBytes - got);
    if (n == 0) break;
    got += n;
  }
  head_.resize(got);
}

std::size_t Peeked::read(char* into, std::size_t size) {
  if (at_ < head_.size()) {
    std::size_t n = std::min(size, head_.size() - at_);
    std::memcpy(into, head_.data() + at_, n);
    at_ += n;
    return n;
  }
  return bytes_(into, size);
}

ArchiveStream::ArchiveStream(std::string shown, ReadBytes bytes)
    : shown_(std::move(shown)), bytes_(std::move(bytes)), a_(archive_read_new()) {
  block_.resize(kBlock);
  archive_read_support_filter_all(a_);
  archive_read_support_format_all(a_);
  // Bid last: a bzip2, xz or zstd file holding no archive is the one file.
  archive_read_support_format_raw(a_);
  if (archive_read_open(a_, this, nullptr, &ArchiveStream::pull, nullptr) != ARCHIVE_OK) {
    rethrow();
    std::string why = archive_error_string(a_) ? archive_error_string(a_) : "it is damaged";
    archive_read_free(a_);
    a_ = nullptr;
    throw LogError(shown_ + " is an archive Zelto cannot read (" + why +
                   "). Unpack it and read its files instead.");
  }
}

ArchiveStream::~ArchiveStream() {
  if (a_) archive_read_free(a_);
}

long ArchiveStream::pull(struct archive*, void* self, const void** block) {
  auto* me = static_cast<ArchiveStream*>(self);
  // A reader's LogError must not cross libarchive's C frames: it is kept
  // and thrown again once libarchive has returned.
  try {
    std::size_t n = me->bytes_(me->block_.data(), me->block_.size());
    me->fed_ += n;
    *block = me->block_.data();
    return static_cast<long>(n);
  } catch (...) {
    me->thrown_ = std::current_exception();
    return ARCHIVE_FATAL;
  }
}

void ArchiveStream::rethrow() {
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void ArchiveStream::fail(const std::string& doing) {
  rethrow();
  const char* why = archive_error_string(a_);
  throw LogError(shown_ + " cannot be " + doing + ": " + (why ? why : "it is damaged") +
                 ". Unpack it and read its files instead.");
}

bool ArchiveStream::next(std::string& name) {
  for (;;) {
    archive_entry* entry = nullptr;
    int rc = archive_read_next_header(a_, &entry);
    if (rc == ARCHIVE_EOF) return false;
    if (rc < ARCHIVE_WARN) fail("read as an archive");
    if (archive_format(a_) == ARCHIVE_FORMAT_RAW) {
      name.clear();
      return true;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    const char* raw = archive_entry_pathname_utf8(entry);
    if (!raw) raw = archive_entry_pathname(entry);
    name = raw ? raw : "";
    if (!hidden(name)) return true;
  }
}

std::size_t ArchiveStream::read(char* into, std::size_t size) {
  la_ssize_t n = archive_read_data(a_, into, size);
  if (n < 0) fail("read");
  given_ += static_cast<std::uint64_t>(n);
  if (!log_inflate_within(given_, fed_)) refuse_bomb(shown_);
  return static_cast<std::size_t>(n);
}

}  // namespace zelto::logformats
