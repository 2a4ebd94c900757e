// Reading the body store of a finished crawl: the index is loaded whole,
// the dictionary once, and each read seeks to one frame of bodies.zst and
// decompresses it into a buffer of the size its header gives.
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fstream>
#include "bodies.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/name_hash.h"

namespace zelto::bodies {
namespace fs = std::filesystem;

namespace {

const char* const kIndexFile = "bodies.index";
const char* const kFrameFile = "bodies.zst";
const char* const kDictFile = "dict.zst";

// "123" -> 123; nullopt for anything but decimal digits.
std::optional<std::uint64_t> decimal(std::string_view s) {
  // Nineteen digits at most, since 9999999999999999999 still fits in 64 bits and v cannot overflow
  // below.
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

// Splits text at "\n", "\r\n" or a lone "\r"; a final line end ends the
// last line rather than starting an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into text, which must outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // A CRLF is stepped over as one line end; stepping by 1 would leave the LF to make an empty
    // line, which add_index_line() refuses.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::string where(const std::string& run, std::size_t line) {
  return "line " + std::to_string(line) + " of " + (fs::path(run) / kIndexFile).string();
}

// Checks the form only: each lead byte must be followed by its number of continuation bytes. 0xC3
// 0xA9 passes as a two-byte character, while 0xC3 at the end of the text fails.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

std::string zstd_reason(std::size_t code) {
  return ZSTD_getErrorName(code);
}

}  // namespace

RawBodies::RawBodies(std::string run) : RawBodies(std::move(run), nullptr) {}

RawBodies::RawBodies(std::string run, const NameSet& only) : RawBodies(std::move(run), &only) {}

// Checks a line in full even when keep is false, so a malformed line stops the load also when its
// hash was not asked for. The number n counts from 1 and serves the error message only.
void RawBodies::add_index_line(std::string_view line, std::size_t n, bool keep) {
  auto tab1 = line.find('\t');
  // With no first tab, tab2 takes the same "not found" value, so one test below covers a line with
  // no tab and a line with one.
  auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
  if (tab2 == std::string_view::npos || line.find('\t', tab2 + 1) != std::string_view::npos) {
    throw ParseError("The body index has a line that is not \"hash TAB offset TAB length\" at " +
                     where(run_, n) + "; the crawl's stored bodies cannot be read.");
  }
  auto offset = decimal(line.substr(tab1 + 1, tab2 - tab1 - 1));
  auto length = decimal(line.substr(tab2 + 1));
  if (!offset || !length) {
    throw ParseError("The body index has an offset or length that is not a whole number at " +
                     where(run_, n) + "; the crawl's stored bodies cannot be read.");
  }
  if (keep) index_.add(line.substr(0, tab1), *offset, *length);
}

// Both public constructors end here; a null `only` means every entry is kept. When this
// constructor throws, the destructor does not run, so each failure after the Zstandard objects
// exist has to free them itself.
RawBodies::RawBodies(std::string run, const NameSet* only) : run_(std::move(run)) {
  fs::path folder(run_);
  std::error_code ec;
  const bool have_index = fs::exists(folder / kIndexFile, ec);
  auto not_text = [&] {
    return ParseError("The body index " + (folder / kIndexFile).string() +
                      " is not UTF-8 text; the crawl's stored bodies cannot be read.");
  };
  if (!only) {
    std::string text;
    // A missing index leaves the text empty, which gives no lines and so a reader without bodies.
    if (have_index) text = read_file(folder / kIndexFile);
    if (!valid_utf8(text)) throw not_text();
    auto lines = lines_of(text);
    for (std::size_t n = 0; n < lines.size(); ++n) add_index_line(lines[n], n + 1, true);
  } else if (have_index) {
    std::ifstream in(folder / kIndexFile, std::ios::binary);
    if (!in) read_file(folder / kIndexFile);  // throws the file's own sentence
    // Lines end with LF, CRLF or CR, as for the whole-file read.
    std::string chunk;
    std::size_t n = 0;
    // getline cuts at LF only, so the inner loop cuts each chunk again at CR. Only one chunk is
    // held at a time, not the whole index.
    while (std::getline(in, chunk)) {
      std::size_t start = 0;
      while (start <= chunk.size()) {
        std::size_t cr = chunk.find('\r', start);
        if (cr == std::string::npos) cr = chunk.size();
        std::string_view line = std::string_view(chunk).substr(start, cr - start);
        const bool last = cr == chunk.size();
        start = cr + 1;
        // For "x" CR LF the chunk is "x" CR: the first turn gives "x", the second an empty rest at
        // position 1 or later, which is no line. A truly blank line has cr == 0, goes on and is
        // refused, as in the whole-file read.
        if (last && line.empty() && cr > 0) break;  // the CR of a CRLF
        ++n;
        if (!valid_utf8(line)) throw not_text();
        std::size_t tab = line.find('\t');
        // The hash is compared as written, so `only` must spell it as the index does.
        add_index_line(line, n, only->count(std::string(line.substr(0, tab))) > 0);
      }
    }
  }

  // Has to come after the last add and before any get(), as find() searches a sorted array.
  index_.seal();

  dctx_ = ZSTD_createDCtx();
  if (dctx_ == nullptr) throw BodyError("There is not enough memory to read stored bodies.");
  if (fs::exists(folder / kDictFile, ec)) {
    std::string dict = read_file(folder / kDictFile);
    // Zstandard copies the dictionary into its own object, so the local string may go at the end
    // of this block.
    ddict_ = ZSTD_createDDict(dict.data(), dict.size());
    if (ddict_ == nullptr) {
      ZSTD_freeDCtx(dctx_);
      throw BodyError("The dictionary " + (folder / kDictFile).string() +
                      " is damaged; the crawl's stored bodies cannot be read.");
    }
  }

  // With no entries bodies.zst is not opened, so its absence is no error then. In the reader with
  // `only`, this is also the case when none of the wanted hashes is in the index.
  if (!index_.empty()) {
    fh_ = std::fopen((folder / kFrameFile).c_str(), "rb");
    if (fh_ == nullptr) {
      // Saved first, because the calls that free memory may change errno.
      int err = errno;
      ZSTD_freeDDict(ddict_);
      ZSTD_freeDCtx(dctx_);
      throw FileError("The body store " + (folder / kFrameFile).string() + " cannot be opened (" +
                      std::strerror(err) + "); the crawl's stored bodies cannot be read.");
    }
    // Stays true after close(), which lets get() tell a reader that never had a store from one
    // that was closed.
    had_file_ = true;
  }
}

RawBodies::~RawBodies() {
  close();
  ZSTD_freeDDict(ddict_);
  ZSTD_freeDCtx(dctx_);
}

void RawBodies::close() {
  if (fh_ != nullptr) std::fclose(fh_);
  // The null pointer makes a second close(), or the destructor after a close(), do nothing, and it
  // is what get() tests.
  fh_ = nullptr;
}

// A hash the index lacks gives nullopt even after close(); only a hash it holds reaches the closed
// check. One decompression context and one file position are shared by all reads, so calls on the
// same reader must not overlap.
std::optional<std::string> RawBodies::get(std::string_view body_hash) {
  if (!had_file_) return std::nullopt;
  auto place = index_.find(body_hash);
  if (!place) return std::nullopt;
  if (fh_ == nullptr) {
    throw BodyError("The body store of " + run_ + " was closed; open a new reader to read bodies.");
  }
  auto [offset, length] = *place;
  std::string frame_path = (fs::path(run_) / kFrameFile).string();
  auto damaged = [&](const std::string& why) {
    return BodyError("The stored body " + std::string(body_hash) + " in " + frame_path +
                     " cannot be read: " + why + ".");
  };

  // Read at most what the file holds, so a wrong length cannot ask for
  // more memory than the store's size.
  if (fseeko(fh_, static_cast<off_t>(offset), SEEK_SET) != 0) throw damaged(std::strerror(errno));
  std::string frame;
  std::size_t want = length;
  std::size_t chunk = 1 << 20;
  while (frame.size() < want) {
    // The buffer grows by at most 1 MiB a turn: a frame of 2.5 MiB takes three reads, the last of
    // 512 KiB.
    std::size_t step = std::min(chunk, want - frame.size());
    std::size_t at = frame.size();
    frame.resize(at + step);
    std::size_t got = std::fread(frame.data() + at, 1, step, fh_);
    frame.resize(at + got);
    // A short read is not reported here; the cut frame fails in one of the Zstandard checks below.
    if (got < step) break;
  }

  unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
  if (size == ZSTD_CONTENTSIZE_ERROR) throw damaged("the frame is damaged or cut short");
  if (size == ZSTD_CONTENTSIZE_UNKNOWN) throw damaged("the frame does not record its size");
  // Tested before the buffer is allocated, since the size comes from the stored header and could
  // ask for any amount of memory.
  if (size > kMaxBodyBytes) {
    throw damaged("the frame claims " + std::to_string(size) + " bytes, more than the " +
                  std::to_string(kMaxBodyBytes) + " a body may have");
  }
  std::string body(static_cast<std::size_t>(size), '\0');
  // The frame must be read with the dictionary it was compressed with, so the plain call is used
  // only when the run has no dict.zst.
  std::size_t n =
      ddict_ ? ZSTD_decompress_usingDDict(dctx_, body.data(), body.size(), frame.data(),
                                          frame.size(), ddict_)
             : ZSTD_decompressDCtx(dctx_, body.data(), body.size(), frame.data(), frame.size());
  if (ZSTD_isError(n)) throw damaged(zstd_reason(n));
  if (n != body.size()) throw damaged("the frame holds fewer bytes than its header says");
  return body;
}

sql::Db ro(const std::string& run) {
  sql::OpenOptions options;
  options.read_only = true;
  options.create = false;
  options.busy_timeout = 5;
  return sql::Db(fs::path(run) / "crawl.sqlite", options);
}

}  // namespace zelto::bodies
