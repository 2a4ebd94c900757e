// The sources under a log path: a folder is walked depth first in code-point
// order of its names (names beginning with "." skipped, each folder entered
// once by device and inode, so a link back into a parent ends nothing); a
// file is told apart by its first four bytes alone: gzip is inflated as it
// is read, a zip archive gives its members (folders, hidden names and
// "__MACOSX" skipped; a member is held whole, capped), anything else is
// plain text with a leading byte-order mark removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/gzip.h"
#include "line_source.h"
#include "logformats.h"

namespace zelto::logformats {

namespace fs = std::filesystem;

namespace {

// Past this many inflated bytes a gzip log is refused: a few kilobytes may
// claim terabytes.
constexpr std::uint64_t kMaxInflated = std::uint64_t(64) << 30;

[[noreturn]] void fail_file(const fs::path& path, const std::string& doing) {
  throw LogError("Zelto could not " + doing + " the log " + path.string() + ": " +
                 std::strerror(errno) + ". Check that the path is right and readable.");
}

class Fd {
 public:
  explicit Fd(const fs::path& path) : path_(path), fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) fail_file(path, "open");
  }
  ~Fd() { ::close(fd_); }
  std::size_t read(char* into, std::size_t size) {
    for (;;) {
      ssize_t n = ::read(fd_, into, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) fail_file(path_, "read");
    }
  }

 private:
  fs::path path_;
  int fd_;
};

class PlainSource : public LineSource {
 public:
  explicit PlainSource(const fs::path& path) : fd_(path) {}

 protected:
  std::size_t read(char* into, std::size_t size) override {
    std::size_t got = fd_.read(into, size);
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
  bool first_ = true;
};

class GzipSource : public LineSource {
 public:
  explicit GzipSource(const fs::path& path) : path_(path), fd_(path) {
    std::memset(&z_, 0, sizeof z_);
    if (inflateInit2(&z_, 15 + 32) != Z_OK) throw LogError("zlib could not start inflating.");
  }
  ~GzipSource() override { inflateEnd(&z_); }

 protected:
  std::size_t read(char* into, std::size_t size) override {
    z_.next_out = reinterpret_cast<Bytef*>(into);
    z_.avail_out = static_cast<uInt>(size);
    while (z_.avail_out == size) {
      if (z_.avail_in == 0) {
        z_.avail_in = static_cast<uInt>(fd_.read(in_, sizeof in_));
        z_.next_in = reinterpret_cast<Bytef*>(in_);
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
    if (total_ > kMaxInflated) {
      throw LogError("The gzip log " + path_.string() + " inflates to more than 64 GiB; Zelto " +
                     "stopped reading it. Unpack it yourself if it is genuine.");
    }
    return got;
  }

 private:
  [[noreturn]] void damaged(const std::string& why) {
    throw LogError("The gzip log " + path_.string() + " cannot be unpacked: " + why +
                   ". Check the file or unpack it with gzip to see what is wrong.");
  }
  fs::path path_;
  Fd fd_;
  z_stream z_;
  char in_[1 << 16];
  bool ended_ = false;
  std::uint64_t total_ = 0;
};

class MemorySource : public LineSource {
 public:
  explicit MemorySource(std::string text) : text_(std::move(text)) {}

 protected:
  std::size_t read(char* into, std::size_t size) override {
    std::size_t n = std::min(size, text_.size() - at_);
    std::memcpy(into, text_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

std::string first_bytes(const fs::path& path) {
  Fd fd(path);
  char head[4];
  std::size_t got = 0;
  while (got < 4) {
    std::size_t n = fd.read(head + got, 4 - got);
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

std::string member_bytes(Archive& a, zip_int64_t index, const std::string& name) {
  auto refuse = [&](const std::string& why) -> LogError {
    return LogError("The member " + name + " of the zip log " + a.path.string() +
                    " cannot be read: " + why + ". Unpack the archive and read its files instead.");
  };
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(a.zip, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    throw refuse(zip_strerror(a.zip));
  }
  if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxMember) throw refuse("it is larger than 1 GiB");
  zip_file_t* f = zip_fopen_index(a.zip, static_cast<zip_uint64_t>(index), 0);
  if (!f) throw refuse(zip_strerror(a.zip));
  std::string out;
  char chunk[1 << 16];
  zip_int64_t n;
  while ((n = zip_fread(f, chunk, sizeof chunk)) > 0) {
    out.append(chunk, static_cast<std::size_t>(n));
    if (out.size() > kMaxMember) {
      zip_fclose(f);
      throw refuse("it is larger than 1 GiB");
    }
  }
  std::string why = n < 0 ? zip_file_strerror(f) : "";
  zip_fclose(f);
  if (n < 0) throw refuse(why);
  if (out.size() >= 2 && out[0] == '\x1f' && out[1] == '\x8b') {
    try {
      auto g = gunzip(out, {.cap = kMaxMember});
      if (g.cut) throw refuse("it inflates to more than 1 GiB");
      out = std::move(g.data);
    } catch (const GzipError& e) {
      throw refuse(e.what());
    }
  }
  return out;
}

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
  std::unique_ptr<Archive> archive;

  bool next_member(Source& out) {
    while (archive && archive->next < zip_get_num_entries(archive->zip, 0)) {
      zip_int64_t i = archive->next++;
      const char* raw = zip_get_name(archive->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
      std::string name = raw ? raw : "";
      if (skipped_member(name)) continue;
      out = Source(name, std::make_unique<MemorySource>(member_bytes(*archive, i, name)));
      return true;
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
    if (head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b') {
      out = Source(base, std::make_unique<GzipSource>(path));
      return true;
    }
    if (head == std::string("PK\x03\x04", 4)) {
      auto a = std::make_unique<Archive>();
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
    out = Source(base, std::make_unique<PlainSource>(path));
    return true;
  }
};

Opened::Opened(fs::path path) : impl_(std::make_unique<Impl>()) {
  impl_->pending.push_back(path);
}
Opened::~Opened() = default;
Opened::Opened(Opened&&) noexcept = default;

bool Opened::next(Source& out) {
  if (impl_->next_member(out)) return true;
  while (!impl_->pending.empty()) {
    fs::path path = impl_->pending.back();
    impl_->pending.pop_back();
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      impl_->enter_folder(path);
      continue;
    }
    if (impl_->open_file(path, out)) return true;
  }
  return false;
}

}  // namespace zelto::logformats
