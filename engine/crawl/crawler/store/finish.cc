#include "store/finish.h"
#include "core/byte_units.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#define ZDICT_STATIC_LINKING_ONLY
#include <zdict.h>
#include <zstd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "core/digest.h"
#include "core/files.h"
#include "core/text.h"
#include "store/compact.h"
#include "store/ledger.h"
#include "store/pages_csv.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

// The save's page cache (4 MiB) in place of the crawl's: its passes read
// and write each page once, and its compaction copies the file through a
// second cache of the same size, which with the crawl's would double the
// crawl's peak memory. It also bounds the memory the sorts of its index
// take before they spill to the temporary folder.
constexpr std::string_view kSaveCache = "PRAGMA cache_size=-4096";

constexpr std::size_t kDictSize = 110 * KiB;
constexpr int kDictSamples = 300;
constexpr int kMinDictSamples = 10;
// The dictionary trainer reads the first kDictSampleMax bytes of each
// sample body and kDictSamplesMax bytes in all (about a hundred times the
// dictionary, as zstd advises): the save step's memory does not grow with
// the bodies.
constexpr std::size_t kDictSampleMax = 128u << 10;
constexpr std::size_t kDictSamplesMax = 12u << 20;
// zstd's default trainer, but with 2^18 rather than 2^20 counters of
// sample fragments: the tables shrink from about 6 MiB to 1.5 MiB, which
// the save step's peak memory feels, while the dictionary packs the bodies
// as well (measured on generated sites of 10,000 pages).
const ZDICT_fastCover_params_t kTrainer = [] {
  ZDICT_fastCover_params_t p{};
  p.d = 8;
  p.f = 18;
  p.steps = 4;
  p.accel = 1;
  p.zParams.compressionLevel = ZSTD_CLEVEL_DEFAULT;
  return p;
}();

// Progress lines: forced ones always, the others at most once a second.
class SaveProgress {
 public:
  void operator()(const std::string& step, std::int64_t done = 0, std::int64_t of = 0,
                  bool force = false) {
    double t = now();
    if (!force && t - last_ < 1.0) return;
    last_ = t;
    emit("@SAVE\t" + step + "\t" + std::to_string(done) + "\t" + std::to_string(of));
  }

 private:
  double last_ = 0;
};

struct Entry {
  std::int64_t offset = 0, length = 0;
};

// Index entries in the order of their first place.
struct Index {
  std::vector<std::string> order;
  std::map<std::string, Entry> entries;
  void put(const std::string& digest, Entry e) {
    if (!entries.count(digest)) order.push_back(digest);
    entries[digest] = e;
  }
};

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string> split_lines_crlf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0, start = 0;
  while (i < text.size()) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(text.substr(start, i - start));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string index_line(const std::string& digest, Entry e) {
  return digest + "\t" + std::to_string(e.offset) + "\t" + std::to_string(e.length) + "\n";
}

void write_all(int fd, std::string_view data, const fs::path& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("The file " + path.string() +
                      " could not be written: " + std::strerror(errno) + ".");
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

class Fd {
 public:
  Fd(const fs::path& path, int flags)
      : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0)
      throw FileError("The file " + path.string() +
                      " could not be opened: " + std::strerror(errno) + ".");
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void sync() {
    if (::fsync(fd_) != 0)
      throw FileError("The file " + path_.string() + " could not be synced to disk.");
  }

 private:
  fs::path path_;
  int fd_;
};

// Reads the valid entries of an earlier save; rewrites the index when some
// lines were torn or point past the end of bodies.zst.
Index read_existing(const fs::path& out) {
  Index index;
  fs::path idx = out / "bodies.index", zst = out / "bodies.zst";
  if (!fs::exists(idx) || !fs::exists(zst)) return index;
  std::int64_t size = 0;
  std::string text;
  try {
    size = static_cast<std::int64_t>(fs::file_size(zst));
    text = read_file(idx);
  } catch (const std::exception&) {
    throw StoreReadError("PermissionError");
  }
  if (!is_valid_utf8(text)) throw StoreReadError("UnicodeDecodeError");
  bool dropped = false;
  for (const auto& line : split_lines_crlf(text)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      auto tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() != 3 || !all_digits(fields[1]) || !all_digits(fields[2])) {
      dropped = true;
      continue;
    }
    Entry e;
    try {
      e = {std::stoll(fields[1]), std::stoll(fields[2])};
    } catch (const std::exception&) {
      throw StoreReadError("ValueError");
    }
    // Both are whole numbers; compared this way their sum cannot overflow.
    if (e.offset > size || e.length > size - e.offset) {
      dropped = true;
      continue;
    }
    index.put(fields[0], e);
  }
  if (dropped) {
    std::string rewritten;
    for (const auto& d : index.order) rewritten += index_line(d, index.entries[d]);
    try {
      write_atomic(idx, rewritten);
    } catch (const std::exception&) {
      throw StoreReadError("OSError");
    }
  }
  return index;
}

std::string train_dictionary(Store& st) {
  DictionarySamples drawn = dictionary_samples(st);
  const std::string& samples = drawn.bytes;
  const std::vector<std::size_t>& sizes = drawn.sizes;
  if (static_cast<int>(sizes.size()) < kMinDictSamples) return "";
  std::string dict(kDictSize, '\0');
  ZDICT_fastCover_params_t params = kTrainer;  // the trainer writes back what it chose
  std::size_t n = ZDICT_optimizeTrainFromBuffer_fastCover(
      dict.data(), dict.size(), samples.data(), sizes.data(), static_cast<unsigned>(sizes.size()),
      &params);
  // Too few or too alike samples: pack without a dictionary rather than fail.
  if (ZDICT_isError(n)) return "";
  dict.resize(n);
  return dict;
}

void fail_zstd(std::size_t code, const char* what) {
  if (ZSTD_isError(code))
    throw Error(std::string("The page bodies could not be ") + what + ": " +
                ZSTD_getErrorName(code) + ".");
}

// Bodies are read from the table and compressed a piece at a time, the
// frames written as they come: a large body is never held whole. Each frame
// records its size, as a one-call frame does.
constexpr std::size_t kPackPiece = 1u << 20;

class Packer {
 public:
  Packer() : cctx_(ZSTD_createCCtx()), in_(kPackPiece, '\0'), out_(ZSTD_CStreamOutSize(), '\0') {
    if (cctx_ == nullptr) throw std::bad_alloc();
  }
  ~Packer() {
    ZSTD_freeCCtx(cctx_);
    ZSTD_freeCDict(cdict_);
  }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  void use_dictionary(const std::string& dict) {
    cdict_ = ZSTD_createCDict(dict.data(), dict.size(), zstd_level());
    if (cdict_ == nullptr) throw Error("The page bodies could not be compressed: no dictionary.");
  }

  // Compresses the body of row `rowid` of bodies_raw (size bytes long) to
  // fd; answers the frame's length.
  std::int64_t pack(Store& st, std::int64_t rowid, std::int64_t size, int fd,
                    const fs::path& path) {
    sqlite3_blob* blob = nullptr;
    if (size > 0 && sqlite3_blob_open(st.db.handle(), "main", "bodies_raw", "body", rowid, 0,
                                      &blob) != SQLITE_OK) {
      sqlite3_blob_close(blob);
      throw Error("A page body could not be read from the crawl database: " +
                  std::string(sqlite3_errmsg(st.db.handle())) + ".");
    }
    std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> held(blob, sqlite3_blob_close);
    fail_zstd(ZSTD_CCtx_reset(cctx_, ZSTD_reset_session_and_parameters), "compressed");
    if (cdict_) {
      fail_zstd(ZSTD_CCtx_refCDict(cctx_, cdict_), "compressed");
    } else {
      fail_zstd(ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, zstd_level()), "compressed");
    }
    fail_zstd(ZSTD_CCtx_setPledgedSrcSize(cctx_, static_cast<unsigned long long>(size)),
              "compressed");
    std::int64_t written = 0;
    std::int64_t read = 0;
    bool done = false;
    while (!done) {
      auto piece = static_cast<int>(std::min<std::int64_t>(size - read, kPackPiece));
      if (piece > 0 &&
          sqlite3_blob_read(blob, in_.data(), piece, static_cast<int>(read)) != SQLITE_OK)
        throw Error("A page body could not be read from the crawl database.");
      read += piece;
      const ZSTD_EndDirective how = read >= size ? ZSTD_e_end : ZSTD_e_continue;
      ZSTD_inBuffer in{in_.data(), static_cast<std::size_t>(piece), 0};
      do {
        ZSTD_outBuffer out{out_.data(), out_.size(), 0};
        std::size_t left = ZSTD_compressStream2(cctx_, &out, &in, how);
        fail_zstd(left, "compressed");
        write_all(fd, std::string_view(out_.data(), out.pos), path);
        written += static_cast<std::int64_t>(out.pos);
        done = how == ZSTD_e_end && left == 0;
      } while (how == ZSTD_e_end ? !done : in.pos < in.size);
    }
    return written;
  }

 private:
  ZSTD_CCtx* cctx_;
  ZSTD_CDict* cdict_ = nullptr;
  std::string in_;
  std::string out_;
};

// The index lines a save appended, read back one at a time from where it
// began appending: the save holds no list of what it wrote.
class IndexLines {
 public:
  IndexLines(const fs::path& idx, std::int64_t from)
      : path_(idx), f_(std::fopen(idx.c_str(), "rb")) {
    if (!f_ || ::fseeko(f_, from, SEEK_SET) != 0)
      throw FileError("The file " + idx.string() + " could not be read back.");
  }
  ~IndexLines() {
    if (f_) std::fclose(f_);
    std::free(line_);
  }
  IndexLines(const IndexLines&) = delete;
  IndexLines& operator=(const IndexLines&) = delete;

  // The next line's digest and entry; a line that is not one the save
  // wrote is an error.
  std::pair<std::string, Entry> next() {
    ssize_t n = ::getline(&line_, &cap_, f_);
    std::string_view line = n > 0 ? std::string_view(line_, static_cast<std::size_t>(n)) : "";
    if (!line.ends_with('\n')) throw torn();
    line.remove_suffix(1);
    auto second = line.rfind('\t');
    auto first = second == std::string_view::npos || second == 0 ? std::string_view::npos
                                                                 : line.rfind('\t', second - 1);
    if (first == std::string_view::npos) throw torn();
    std::string_view offset = line.substr(first + 1, second - first - 1);
    std::string_view length = line.substr(second + 1);
    if (!all_digits(offset) || !all_digits(length)) throw torn();
    return {std::string(line.substr(0, first)),
            Entry{std::stoll(std::string(offset)), std::stoll(std::string(length))}};
  }

 private:
  FileError torn() const {
    return FileError("The file " + path_.string() + " changed while the page bodies were saved.");
  }
  fs::path path_;
  std::FILE* f_;
  char* line_ = nullptr;
  std::size_t cap_ = 0;
};

// Reads back the n frames this save wrote, as its index lines from byte
// `from` of bodies.index give them, and counts those that do not give
// their body again.
std::int64_t check_frames(const fs::path& out, const std::string& dict, std::int64_t from,
                          std::int64_t n, SaveProgress& save) {
  ZSTD_DCtx* dctx = ZSTD_createDCtx();
  ZSTD_DDict* ddict = dict.empty() ? nullptr : ZSTD_createDDict(dict.data(), dict.size());
  std::int64_t failures = 0, k = 0;
  Fd fd(out / "bodies.zst", O_RDONLY);
  try {
    IndexLines lines(out / "bodies.index", from);
    for (; k < n;) {
      const auto [digest, e] = lines.next();
      std::string frame(static_cast<std::size_t>(e.length), '\0');
      if (::pread(fd.get(), frame.data(), frame.size(), e.offset) != e.length)
        throw FileError("A stored page body could not be read back from bodies.zst.");
      unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
      std::string body;
      if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) {
        ++failures;
      } else {
        body.resize(size);
        std::size_t got =
            ddict ? ZSTD_decompress_usingDDict(dctx, body.data(), body.size(), frame.data(),
                                               frame.size(), ddict)
                  : ZSTD_decompressDCtx(dctx, body.data(), body.size(), frame.data(), frame.size());
        if (ZSTD_isError(got) || got != size || sha1_hex(body) != digest) ++failures;
      }
      save("check", ++k, n);
    }
  } catch (...) {
    ZSTD_freeDCtx(dctx);
    ZSTD_freeDDict(ddict);
    throw;
  }
  ZSTD_freeDCtx(dctx);
  ZSTD_freeDDict(ddict);
  save("check", n, n, true);
  return failures;
}

bool paused(Store& st) {
  bool queued = st.db.query_one("SELECT 1 FROM urls WHERE state='queued' LIMIT 1").has_value();
  std::string stopped = st.setting("stopped").value_or("");
  return !stopped.empty() && queued;
}

void write_marker(const fs::path& out) {
  try {
    write_atomic(out / "saving", std::to_string(::getpid()));
  } catch (const std::exception&) {
  }
}

void told(std::string_view step) {
  if (pack_step()) pack_step()(step);
}

struct PackRun {
  PackFigures figures;
  SaveProgress save;
};

PackFigures pack_with(Store& st, const fs::path& out, SaveProgress& save) {
  PackFigures figures;
  std::int64_t total = st.db.scalar("SELECT count(*) FROM bodies_raw").as_int();
  save("html", 0, total, true);
  Index index;
  try {
    index = read_existing(out);
  } catch (const StoreReadError& e) {
    throw StoreReadError("the stored page bodies could not be read back (" + std::string(e.what()) +
                         "): the store was left as it was");
  }
  figures.resumed = !index.order.empty();
  // Entries that a save killed before its ledger packed: their bytes were
  // never counted, so this save counts them as it meets their rows.
  std::set<std::string> uncounted;
  if (figures.resumed) {
    auto counted = static_cast<std::size_t>(ledgered_bodies(out));
    for (std::size_t k = counted; k < index.order.size(); ++k) uncounted.insert(index.order[k]);
  }
  std::string dict;
  if (figures.resumed) {
    if (fs::exists(out / "dict.zst")) dict = read_file(out / "dict.zst");
  } else {
    dict = train_dictionary(st);
    if (!dict.empty()) {
      write_atomic(out / "dict.zst", dict);
    } else {
      fs::remove(out / "dict.zst");
    }
  }
  figures.dictionary = !dict.empty();
  told("dictionary");
  Packer packer;
  if (!dict.empty()) packer.use_dictionary(dict);

  int mode = O_WRONLY | O_CREAT | (figures.resumed ? O_APPEND : O_TRUNC);
  // The bodies this save packs are new to the index (the table holds each
  // hash once): they are counted, and their lines read back for the check.
  std::int64_t written = 0, lines_from = 0;
  {
    Fd zst(out / "bodies.zst", mode);
    Fd idx(out / "bodies.index", mode);
    std::int64_t end = ::lseek(zst.get(), 0, SEEK_END);
    lines_from = ::lseek(idx.get(), 0, SEEK_END);
    std::int64_t i = 0;
    // The byte length of every body, also of one stored as text.
    st.db.each(
        "SELECT hash, rowid, CASE typeof(body) WHEN 'blob' THEN length(body) ELSE "
        "length(CAST(body AS BLOB)) END FROM bodies_raw",
        {}, [&](const sql::Row& r) {
          save("html", ++i, total);
          std::string digest = r[0].as_text();
          const std::int64_t size = r[2].as_int();
          if (index.entries.count(digest)) {
            if (uncounted.erase(digest)) figures.raw_bytes += size;
            return true;
          }
          Entry e{end, packer.pack(st, r[1].as_int(), size, zst.get(), out / "bodies.zst")};
          told("frame");
          end += e.length;
          figures.raw_bytes += size;
          write_all(idx.get(), index_line(digest, e), out / "bodies.index");
          told("line");
          ++written;
          return true;
        });
    zst.sync();
    idx.sync();
  }
  sync_path(out);
  save("html", total, total, true);
  figures.entries = static_cast<std::int64_t>(index.order.size()) + written;
  figures.roundtrip_failures = check_frames(out, dict, lines_from, written, save);
  return figures;
}

}  // namespace

DictionarySamples dictionary_samples(Store& st) {
  DictionarySamples out;
  // Only the head of each body is read into the samples, and no more than
  // the trainer can use in all, however large the bodies are.
  st.db.each("SELECT substr(body, 1, ?) FROM bodies_raw WHERE length(body) > 1000 LIMIT 300",
             {static_cast<long long>(kDictSampleMax)}, [&](const sql::Row& r) {
               std::string b = r[0].as_text();
               std::size_t room = kDictSamplesMax - out.bytes.size();
               if (b.size() > room) b.resize(room);
               if (b.empty()) return false;
               out.bytes += b;
               out.sizes.push_back(b.size());
               return static_cast<int>(out.sizes.size()) < kDictSamples &&
                      out.bytes.size() < kDictSamplesMax;
             });
  return out;
}

int zstd_level() {
  static const int level = [] {
    const char* v = std::getenv("ZELTO_ZST_LEVEL");
    if (!v || !*v) return 9;
    std::string text = strip(v);
    char* end = nullptr;
    long n = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0')
      throw Error("ZELTO_ZST_LEVEL must be a whole number such as 9; unset it or correct it.");
    return static_cast<int>(n);
  }();
  return level;
}

std::function<void(std::string_view)>& pack_step() {
  static std::function<void(std::string_view)> step;
  return step;
}

PackFigures pack(Store& st, const fs::path& out) {
  SaveProgress save;
  return pack_with(st, out, save);
}

void finish(Store& st, const fs::path& out, const std::string& start, std::int64_t keep_free) {
  zstd_level();  // a bad level stops here, before anything changes
  write_marker(out);
  // A save that fails (a full disk) leaves the crawl as it was before it,
  // resumable, and no marker that says it is still saving.
  struct Marker {
    const fs::path& out;
    ~Marker() {
      std::error_code ec;
      fs::remove(out / "saving", ec);
    }
  } marker{out};
  SaveProgress save;
  st.db.script(kSaveCache);
  bool is_paused = paused(st);
  PackFigures figures = pack_with(st, out, save);
  save("ledger", 0, 0, true);
  Json ledger = write_ledger(st, out, start, figures);
  st.index_links();
  write_pages_csv(st, out);
  bool damaged = figures.roundtrip_failures > 0;
  if (!damaged) {
    st.db.script("DROP TABLE bodies_raw");
    st.db.commit();
  }
  if (!is_paused && !damaged) {
    save("compact", 0, 0, true);
    st.db.commit();
    if (auto note = compact(st, out, keep_free)) emit("@NOTE\tsave\t" + *note);
  }
  st.close_log();
  save("done", 0, 0, true);
  SafeOut& o = safe_out();
  o.write(ledger_summary(ledger));
  o.flush();
}

}  // namespace zelto::crawl
