// The sources under a log path: a folder is walked depth first in code-point
// order of its names (names beginning with "." skipped, each folder entered
// once by device and inode, so a link back into a parent ends nothing).
// Only regular files and folders are read: a link is followed only to a
// place inside the chosen folder, and whatever cannot be read (a FIFO, a
// device, a dangling link, a file without permission, a damaged archive) is
// skipped with a note. A file is told apart by its first bytes alone: gzip
// is inflated as it is read, a zip archive gives its members (folders,
// hidden names and "__MACOSX" skipped; each member streamed), anything else
// is plain text with a leading byte-order mark removed. A member or file
// that is itself an archive (a zip in the zip, a tar.gz, a tar) gives its
// files through libarchive, said in a note; an archive inside that one is
// passed over by name. Inflating is held to a ratio of the packed bytes read
// so far, so a bomb stops early.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>

#include "archive_stream.h"
#include "core/zip_member.h"
#include "line_source.h"
#include "logformats.h"

namespace zelto::logformats {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_file(const fs::path& path, const std::string& doing) {
  throw LogError("Zelto could not " + doing + " the log " + path.string() + ": " +
                 std::strerror(errno) + ". Check that the path is right and readable.");
}

class Fd {
 public:
  // Opened without waiting, so a FIFO cannot hang the reader; anything but
  // a regular file is refused.
  explicit Fd(const fs::path& path)
      : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) fail_file(path, "open");
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
      int saved = errno;
      ::close(fd_);
      errno = saved;
      fail_file(path, "open");
    }
    if (!S_ISREG(st.st_mode)) {
      ::close(fd_);
      throw LogError(path.string() +
                     " is not a regular file (it is a FIFO, a socket or a device), so Zelto "
                     "does not read it as a log. Choose the log file itself.");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_at_open_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~Fd() { ::close(fd_); }
  std::size_t read(char* into, std::size_t size) {
    for (;;) {
      ssize_t n = ::read(fd_, into, size);
      if (n >= 0) {
        read_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) fail_file(path_, "read");
    }
  }
  // At the end: the file ended before the size it had when it was opened
  // (cut while it was read, as a log rotation that truncates in place does).
  bool cut_short() const { return read_ < size_at_open_; }
  std::string cut_sentence() const {
    return path_.string() + " was cut short while Zelto read it: it held " +
           std::to_string(size_at_open_) + " bytes when it was opened and ended after " +
           std::to_string(read_) + ", so the lines after that were not read.";
  }

 private:
  fs::path path_;
  int fd_;
  std::uint64_t size_at_open_ = 0, read_ = 0;
};

using Note = std::function<void(const std::string&)>;

class PlainSource : public LineSource {
 public:
  PlainSource(const fs::path& path, Note note) : fd_(path), note_(std::move(note)) {}

 protected:
  std::size_t read(char* into, std::size_t size) override {
    std::size_t got = fd_.read(into, size);
    if (got == 0 && fd_.cut_short() && note_) {
      note_(fd_.cut_sentence());
      note_ = nullptr;  // said once
    }
    if (first_) {
      first_ = false;
      // The mark may straddle a short first read only for files under 3 bytes.
      if (got >= 3 && std::memcmp(into, "\xEF\xBB\xBF", 3) == 0) {
        std::memmove(into, into + 3, got - 3);
        got -= 3;
        if (got == 0) return read(into, size);
      }
    }
    return got;
  }

 private:
  Fd fd_;
  Note note_;
  bool first_ = true;
};

// A gzip stream's inflated bytes, over its packed bytes.
class GzipStream {
 public:
  // `shown`: "The gzip log /var/log/a.gz", for sentences.
  GzipStream(std::string shown, ReadBytes packed)
      : shown_(std::move(shown)), packed_read_(std::move(packed)) {
    std::memset(&z_, 0, sizeof z_);
    if (inflateInit2(&z_, 15 + 32) != Z_OK) throw LogError("zlib could not start inflating.");
  }
  ~GzipStream() { inflateEnd(&z_); }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  std::size_t read(char* into, std::size_t size) {
    z_.next_out = reinterpret_cast<Bytef*>(into);
    z_.avail_out = static_cast<uInt>(size);
    while (z_.avail_out == size) {
      if (z_.avail_in == 0) {
        z_.avail_in = static_cast<uInt>(packed_read_(in_, sizeof in_));
        z_.next_in = reinterpret_cast<Bytef*>(in_);
        packed_ += z_.avail_in;
        if (z_.avail_in == 0) {
          if (!ended_) damaged("it ends before its compressed data does");
          return 0;
        }
      }
      if (ended_) {
        // Another member follows, as `cat a.gz b.gz` makes.
        inflateReset(&z_);
        ended_ = false;
      }
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        damaged(z_.msg ? z_.msg : "the data is damaged");
      }
    }
    std::size_t got = size - z_.avail_out;
    total_ += got;
    if (!log_inflate_within(total_, packed_)) refuse_bomb(shown_);
    return got;
  }

 private:
  [[noreturn]] void damaged(const std::string& why) {
    throw LogError(shown_ + " cannot be unpacked: " + why +
                   ". Check the file or unpack it with gzip to see what is wrong.");
  }
  std::string shown_;
  ReadBytes packed_read_;
  z_stream z_;
  char in_[1 << 16];
  bool ended_ = false;
  std::uint64_t total_ = 0, packed_ = 0;
};

std::string first_bytes(const fs::path& path) {
  Fd fd(path);
  char head[kHeadBytes];
  std::size_t got = 0;
  while (got < kHeadBytes) {
    std::size_t n = fd.read(head + got, kHeadBytes - got);
    if (n == 0) break;
    got += n;
  }
  return std::string(head, got);
}

struct Archive {
  zip_t* zip = nullptr;
  zip_int64_t next = 0;
  fs::path path;
  ~Archive() {
    if (zip) zip_discard(zip);
  }
};

bool skipped_member(const std::string& name) {
  if (name.empty() || name.back() == '/') return true;
  std::string base = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
  return base.starts_with(".") || name.find("__MACOSX") != std::string::npos;
}

// One zip member's bytes, streamed: inflated within the size it declares
// and the ratio to the packed bytes read so far.
class MemberReader {
 public:
  MemberReader(std::shared_ptr<Archive> archive, zip_int64_t index, std::string name)
      : archive_(std::move(archive)), name_(std::move(name)) {
    try {
      member_ = std::make_unique<ZipMember>(archive_->zip, static_cast<zip_uint64_t>(index));
    } catch (const ZipMemberError& e) {
      throw refused(e.what());
    }
  }
  std::string shown() const {
    return "The member " + name_ + " of the zip log " + archive_->path.string();
  }
  std::size_t read(char* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      std::size_t n = 0;
      try {
        n = member_->read(into + got, size - got);
      } catch (const ZipMemberError& e) {
        throw refused(e.what());
      }
      if (n == 0) break;
      got += n;
      if (!log_inflate_within(member_->inflated(), member_->packed())) refuse_bomb(shown());
    }
    return got;
  }
  LogError refused(const std::string& why) const {
    return LogError(shown() + " cannot be read: it " + why +
                    ". Unpack the archive and read its files instead.");
  }
  std::shared_ptr<Archive> archive_;
  std::string name_;
  std::unique_ptr<ZipMember> member_;
};

// Text from a stream of bytes (a zip member, inflated gzip, an archive's
// file), as it stands.
class StreamSource : public LineSource {
 public:
  explicit StreamSource(ReadBytes bytes) : bytes_(std::move(bytes)) {}

 protected:
  std::size_t read(char* into, std::size_t size) override { return bytes_(into, size); }

 private:
  ReadBytes bytes_;
};

bool gzip_head(const std::string& head) {
  return head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b';
}

std::string lower_first(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// Whether an archive of these words can be read front to back: a 7-Zip
// archive's list of files is at its end.
bool streamed(const std::string& words) {
  return words != "a 7-Zip archive";
}

// Where a stream was found: the path itself, a member of a zip log, or a
// file inside an archive that was itself inside the path.
enum class Depth { path, member, inner };

}  // namespace

Source::Source() = default;
Source::Source(std::string n, std::unique_ptr<LineSource> t)
    : name(std::move(n)), text(std::move(t)) {}
Source::Source(Source&&) noexcept = default;
Source& Source::operator=(Source&&) noexcept = default;
Source::~Source() = default;

struct Opened::Impl {
  std::vector<fs::path> pending;  // a stack: the next path is at the back
  std::set<std::pair<dev_t, ino_t>> folders_seen;
  std::shared_ptr<Archive> archive;
  std::shared_ptr<ArchiveStream> nested;      // an archive found inside the path
  std::string nested_name;                    // its name among the sources
  fs::path root;                              // the chosen folder, resolved; empty for one file
  std::vector<std::string>* notes = nullptr;  // where a skipped entry is told

  void note(const std::string& said) {
    if (notes) notes->push_back(said);
  }

  // Where an entry of the chosen folder leads, when it may be read: a
  // folder or a regular file inside the chosen folder, found through links
  // that stay inside it. Anything else is noted and skipped.
  std::optional<fs::path> inside(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      note("Zelto skipped " + path.string() + ": it cannot be read (" + std::strerror(errno) +
           ").");
      return std::nullopt;
    }
    fs::path place = path;
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      place = fs::canonical(path, ec);
      if (ec) {
        note("Zelto skipped " + path.string() +
             ": it is a link to something that does not exist or cannot be reached.");
        return std::nullopt;
      }
      auto [end, _] = std::mismatch(root.begin(), root.end(), place.begin(), place.end());
      if (end != root.end()) {
        note("Zelto skipped " + path.string() + ": it is a link to " + place.string() +
             ", outside the chosen folder, and Zelto follows no link out of it.");
        return std::nullopt;
      }
      if (::stat(place.c_str(), &st) != 0) {
        note("Zelto skipped " + path.string() + ": it cannot be read (" + std::strerror(errno) +
             ").");
        return std::nullopt;
      }
    }
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
      note("Zelto skipped " + path.string() +
           ": it is not a regular file (it is a FIFO, a socket or a device).");
      return std::nullopt;
    }
    return place;
  }

  // The source of a stream told by its first bytes: gzip is inflated and
  // looked into again, an archive is opened to give its files (one deep),
  // anything else is text. False when it gave no source (noted).
  bool open_stream(const std::string& name, const std::string& shown, ReadBytes bytes, Depth depth,
                   Source& out) {
    auto peeked = std::make_shared<Peeked>(std::move(bytes));
    std::string words;
    if (gzip_head(peeked->head())) {
      auto gz = std::make_shared<GzipStream>(
          shown, [peeked](char* into, std::size_t size) { return peeked->read(into, size); });
      peeked = std::make_shared<Peeked>(
          [gz](char* into, std::size_t size) { return gz->read(into, size); });
      if (!archive_words(peeked->head()).empty()) words = "a gzip-packed tar archive";
    } else {
      words = archive_words(peeked->head());
    }
    ReadBytes text = [peeked](char* into, std::size_t size) { return peeked->read(into, size); };
    if (words.empty()) {
      out = Source(name, std::make_unique<StreamSource>(std::move(text)));
      return true;
    }
    if (depth == Depth::inner) {
      note(shown + " is " + words +
           " inside an archive, and Zelto reads only one archive deep, so it passed it over. "
           "Unpack it and read its files instead.");
      return false;
    }
    if (!streamed(words)) {
      // Its file list is at its end: read as it comes, nothing can be found.
      std::string said = shown + " is " + words +
                         ", which Zelto cannot read from inside another file or as it comes. "
                         "Unpack it and read its files instead.";
      if (depth == Depth::path) throw LogError(said);
      note(said);
      return false;
    }
    try {
      nested = std::make_shared<ArchiveStream>(shown, std::move(text));
    } catch (const LogError& e) {
      if (depth == Depth::path) throw;
      note(e.what());
      return false;
    }
    nested_name = name;
    note(shown + " is " + words + "; Zelto unpacked it and read what it holds.");
    return next_nested(out);
  }

  bool next_nested(Source& out) {
    while (nested) {
      std::string entry;
      bool more = false;
      try {
        more = nested->next(entry);
      } catch (const LogError& e) {
        note(e.what());
      }
      if (!more) {
        nested.reset();
        break;
      }
      std::string name = entry.empty() ? nested_name : nested_name + "/" + entry;
      std::string shown = entry.empty()
                              ? nested->shown()
                              : "The file " + entry + " in " + lower_first(nested->shown());
      auto from = nested;
      ReadBytes bytes = [from](char* into, std::size_t size) { return from->read(into, size); };
      if (open_stream(name, shown, std::move(bytes), Depth::inner, out)) return true;
    }
    return false;
  }

  bool next_member(Source& out) {
    if (next_nested(out)) return true;
    while (archive && archive->next < zip_get_num_entries(archive->zip, 0)) {
      zip_int64_t i = archive->next++;
      const char* raw = zip_get_name(archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      std::string name = raw ? raw : "";
      if (skipped_member(name)) continue;
      auto reader = std::make_shared<MemberReader>(archive, i, name);
      ReadBytes bytes = [reader](char* into, std::size_t size) { return reader->read(into, size); };
      if (open_stream(name, reader->shown(), std::move(bytes), Depth::member, out)) return true;
    }
    archive.reset();
    return false;
  }

  void enter_folder(const fs::path& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) fail_file(path, "open");
    if (!folders_seen.insert({st.st_dev, st.st_ino}).second) return;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (!name.starts_with(".")) names.push_back(name);
    }
    if (ec) {
      throw LogError("Zelto could not list the log folder " + path.string() + ": " + ec.message() +
                     ". Check that the folder is readable.");
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    for (const auto& name : names) pending.push_back(path / name);
  }

  bool open_file(const fs::path& path, Source& out) {
    std::string head = first_bytes(path);
    std::string base = path.filename().string();
    if (head.starts_with(std::string("PK\x03\x04", 4))) {
      auto a = std::make_shared<Archive>();
      a->path = path;
      int err = 0;
      a->zip = zip_open(path.c_str(), ZIP_RDONLY, &err);
      if (!a->zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw LogError("The zip log " + path.string() + " cannot be opened: " + why +
                       ". Check the archive or unpack it and read its files instead.");
      }
      archive = std::move(a);
      return next_member(out);
    }
    if (gzip_head(head) || !archive_words(head).empty()) {
      auto fd = std::make_shared<Fd>(path);
      std::string shown = (gzip_head(head) ? "The gzip log " : "The log ") + path.string();
      return open_stream(
          base, shown, [fd](char* into, std::size_t size) { return fd->read(into, size); },
          Depth::path, out);
    }
    out = Source(base,
                 std::make_unique<PlainSource>(path, [this](const std::string& s) { note(s); }));
    return true;
  }
};

Opened::Opened(fs::path path, std::vector<std::string>* notes) : impl_(std::make_unique<Impl>()) {
  impl_->notes = notes;
  std::error_code ec;
  if (fs::is_directory(path, ec)) impl_->root = fs::canonical(path, ec);
  impl_->pending.push_back(path);
}
Opened::~Opened() = default;
Opened::Opened(Opened&&) noexcept = default;

bool Opened::in_folder() const {
  return !impl_->root.empty();
}

bool Opened::next(Source& out) {
  for (;;) {
    try {
      if (impl_->next_member(out)) return true;
      if (impl_->pending.empty()) return false;
      fs::path path = impl_->pending.back();
      impl_->pending.pop_back();
      bool top = impl_->pending.empty() && impl_->folders_seen.empty();
      if (top && impl_->root.empty()) return impl_->open_file(path, out);
      std::optional<fs::path> place = top ? impl_->root : impl_->inside(path);
      if (!place) continue;
      std::error_code ec;
      if (fs::is_directory(*place, ec)) {
        impl_->enter_folder(*place);
        continue;
      }
      if (impl_->open_file(*place, out)) return true;
    } catch (const LogError& e) {
      if (!in_folder()) throw;
      impl_->note(e.what());
    }
  }
}

}  // namespace zelto::logformats
