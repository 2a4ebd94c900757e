// The share file reader and the manifest checks. Nothing of a file is used
// before its manifest, the first member, has passed them; the manifest is
// read without reading anything after it, so a preview costs the same
// whatever the file's size.
#include "reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/files.h"
#include "core/text.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// Bytes asked of one read() call, 1 MiB. For a bare tar stream it is also the largest block handed
// to libarchive.
constexpr std::size_t READ = 1 << 20;

// libarchive hands back the pointer given to archive_read_open, here the Opened itself. The result
// follows its convention: a byte count, 0 at the end, -1 on failure.
la_ssize_t read_cb(struct archive*, void* user, const void** block) {
  return static_cast<la_ssize_t>(static_cast<Opened*>(user)->read_block(block));
}

}  // namespace

Opened::Opened(const fs::path& path) {
  fd_ = open_regular_file(path);
  if (fd_ < 0)
    throw FileError("The file " + path.string() + " cannot be opened: " + std::strerror(errno) +
                    ".");
  // pread leaves the file position at 0, so read_block later sees these four bytes again as part
  // of the stream. A file shorter than four bytes fails the n == 4 test and is taken as a bare
  // tar.
  unsigned char head[4] = {0, 0, 0, 0};
  const ssize_t n = ::pread(fd_, head, 4, 0);
  zstd_ = n == 4 && std::memcmp(head, ZSTD_MAGIC, 4) == 0;
  in_.resize(READ);
  if (zstd_) {
    dctx_ = ZSTD_createDCtx();
    // The writer's frames need a small window; a bigger demand is refused
    // rather than given memory (1 << 27 is zstd's own default bound).
    ZSTD_DCtx_setParameter(dctx_, ZSTD_d_windowLogMax, 27);
    out_.resize(ZSTD_DStreamOutSize() * 8);
  }
  a_ = archive_read_new();
  archive_read_support_format_tar(a_);
  // libarchive already calls read_block inside these calls, so the buffers and the decoder have to
  // be ready by now. Even a warning on the first header counts as a refusal.
  if (archive_read_open(a_, this, nullptr, read_cb, nullptr) != ARCHIVE_OK ||
      archive_read_next_header(a_, &first_) != ARCHIVE_OK) {
    // No destructor runs for a constructor that throws: the file and the
    // zstd context go here.
    release();
    throw Refusal(std::string(NOT_ZELTO));
  }
}

Opened::~Opened() {
  release();
}

// Serves both the destructor and a constructor that fails; resetting the handles makes a second
// call do nothing.
void Opened::release() {
  if (a_) archive_read_free(a_);
  a_ = nullptr;
  if (dctx_) ZSTD_freeDCtx(dctx_);
  dctx_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string Opened::why() const {
  const char* w = a_ ? archive_error_string(a_) : nullptr;
  return w ? w : "the file ends too soon";
}

// The constructor has already read the first header, so the first call only hands it out. An entry
// belongs to the archive and is reused: what is needed from it must be taken before the following
// call, which also skips unread data of the current member.
archive_entry* Opened::next() {
  if (!gave_first_) {
    gave_first_ = true;
    return first_;
  }
  archive_entry* e = nullptr;
  const int r = archive_read_next_header(a_, &e);
  if (r == ARCHIVE_EOF) return nullptr;
  if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
    throw Error("The Zelto file is damaged or cut short (" + why() + "); ask for it again.");
  return e;
}

long Opened::read_block(const void** block) {
  // Makes sure unread input is in in_. False means either the end of the file or a failed read,
  // and eof_ tells the two apart: the callers turn the first into 0 and the second into -1.
  auto fill = [&]() -> bool {
    if (in_pos_ < in_end_ || eof_) return in_pos_ < in_end_;
    ssize_t n;
    do {
      n = ::read(fd_, in_.data(), in_.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      archive_set_error(a_, errno, "%s", std::strerror(errno));
      return false;
    }
    in_pos_ = 0;
    in_end_ = static_cast<std::size_t>(n);
    if (n == 0) eof_ = true;
    return n > 0;
  };
  // The block points straight into in_, without a copy. It stays valid until the next call, which
  // is as long as libarchive needs it.
  if (!zstd_) {
    if (!fill()) return eof_ ? 0 : -1;
    *block = in_.data() + in_pos_;
    const long got = static_cast<long>(in_end_ - in_pos_);
    in_pos_ = in_end_;
    return got;
  }
  // Frames follow one another: the decoder goes on into the next one.
  while (true) {
    if (!fill()) {
      if (!eof_) return -1;
      return 0;
    }
    ZSTD_inBuffer in{in_.data(), in_end_, in_pos_};
    ZSTD_outBuffer out{out_.data(), out_.size(), 0};
    const std::size_t r = ZSTD_decompressStream(dctx_, &out, &in);
    // Input the decoder did not take stays in in_ for the next call, since one full input buffer
    // can unpack to many output blocks.
    in_pos_ = in.pos;
    if (ZSTD_isError(r)) {
      archive_set_error(a_, EINVAL, "the compressed data is damaged (%s)", ZSTD_getErrorName(r));
      return -1;
    }
    // The decoder may take input and give nothing yet, for instance after a frame header. The loop
    // then goes on, because returning 0 would tell libarchive that the stream has ended.
    if (out.pos > 0) {
      *block = out_.data();
      return static_cast<long>(out.pos);
    }
  }
}

Json manifest(const fs::path& path) {
  Utf8Names utf8;
  std::string text;
  {
    Opened f(path);
    archive_entry* e = nullptr;
    try {
      e = f.next();
    } catch (const Error&) {
      throw Refusal(std::string(NOT_ZELTO));
    }
    const char* name = e ? archive_entry_pathname_utf8(e) : nullptr;
    if (e && !name) name = archive_entry_pathname(e);
    // The size is held against MAX_MANIFEST before text is resized, so a header claiming gigabytes
    // costs no memory.
    if (!e || !name || std::string_view(name) != MANIFEST ||
        archive_entry_filetype(e) != AE_IFREG || archive_entry_hardlink(e) ||
        archive_entry_size(e) < 0 ||
        static_cast<std::uint64_t>(archive_entry_size(e)) > MAX_MANIFEST)
      throw Refusal(std::string(NOT_ZELTO));
    text.resize(static_cast<std::size_t>(archive_entry_size(e)));
    std::size_t at = 0;
    // One call may give fewer bytes than asked. No bytes before the declared size is reached means
    // the member is cut short.
    while (at < text.size()) {
      const la_ssize_t n = archive_read_data(f.archive(), text.data() + at, text.size() - at);
      if (n <= 0) throw Refusal(std::string(NOT_ZELTO));
      at += static_cast<std::size_t>(n);
    }
  }
  if (!is_valid_utf8(text)) throw Refusal(std::string(NOT_ZELTO));
  Json m;
  try {
    m = loads(text);
  } catch (const std::exception&) {
    throw Refusal(std::string(NOT_ZELTO));
  }
  if (!m.is_object() || !m.contains("format") || m["format"] != FORMAT)
    throw Refusal(std::string(NOT_ZELTO));
  // "version" as a whole number: missing, null, false, 0 and "" give 0.
  long double version = 0;
  const Json v = m.value("version", Json());
  if (v.is_boolean()) {
    version = v.get<bool>() ? 1 : 0;
  } else if (v.is_number()) {
    version = std::trunc(v.get<long double>());
  } else if (v.is_string()) {
    const std::string t = v.get<std::string>();
    if (!t.empty() && t.find_first_not_of("0123456789") == t.npos) {
      // More than 18 digits might not fit a long long, so such text becomes a number above VERSION
      // and ends as NEWER. With VERSION 1, the number 1.9 is cut to 1 and accepted, "2" is NEWER
      // and "1a" is NOT_ZELTO.
      version = t.size() > 18 ? 1e30L : static_cast<long double>(std::stoll(t));
    } else if (!t.empty()) {
      throw Refusal(std::string(NOT_ZELTO));
    }
  } else if (!v.is_null()) {
    throw Refusal(std::string(NOT_ZELTO));
  }
  if (version > VERSION) throw Refusal(std::string(NEWER));
  // A missing or null list counts as empty; any other value that is not an array refuses the file.
  auto list = [&](const char* key) -> Json {
    if (!m.contains(key) || m[key].is_null()) return Json::array();
    if (!m[key].is_array()) throw Refusal(std::string(NOT_ZELTO));
    return m[key];
  };
  // Run names become folder names, so one bad entry refuses the whole manifest: "../x" fails on
  // its first character.
  for (const Json& c : list("crawls")) {
    if (!c.is_object() || !c.contains("run") || !c["run"].is_string() ||
        !run_name_ok(c["run"].get<std::string>()))
      throw Refusal(std::string(BAD_CRAWL));
  }
  for (const Json& p : list("properties")) {
    if (!p.is_object() || !p.contains("host") || !p["host"].is_string() ||
        !host_ok(p["host"].get<std::string>()))
      throw Refusal(std::string(BAD_PROPERTY));
  }
  return m;
}

}  // namespace zelto::share

#include <locale.h>

namespace zelto::share {

Utf8Names::Utf8Names() {
  // When the locale cannot be had, mine_ stays null, the thread keeps its own locale and the
  // destructor has nothing to undo.
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (utf8) {
    mine_ = utf8;
    before_ = ::uselocale(utf8);
  }
}

Utf8Names::~Utf8Names() {
  // The old locale is put back before the new one is freed, since a locale still in use must not
  // be freed.
  if (!mine_) return;
  ::uselocale(static_cast<locale_t>(before_));
  ::freelocale(static_cast<locale_t>(mine_));
}

}  // namespace zelto::share
