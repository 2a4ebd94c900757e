// The share file writer: the plan of the moment, the manifest, then every
// crawl's files and every property's data, streamed through a pax writer
// and one zstd frame (level 3, a worker thread per processor) into
// "<out>.part", renamed over <out> once the frame is closed. Only the
// manifest is held whole; every file is read once, in blocks of 1 MiB.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "core/clock.h"
#include "core/numbers.h"
#include "reader.h"
#include "share_files.h"

namespace zelto::share {

namespace {

// Shared by the tar writer's output blocks and the buffer add_file reads into.
constexpr std::size_t BLOCK = 1 << 20;
// Seconds that must pass between two progress lines.
constexpr double SAY_EVERY = 0.5;
// Each worker's piece of the stream: small enough that a worker per processor
// stays within a few hundred MB, large enough to keep them all busy.
constexpr int JOB = 4 << 20;

// A write failure the caller maps to the user's sentence: EFBIG and ENOSPC.
class WriteFailed : public Error {
 public:
  WriteFailed(const std::string& what, int err) : Error(what), err_(err) {}
  int err() const { return err_; }

 private:
  // The errno of the failure, from which make picks the user's sentence.
  int err_;
};

// write() may take fewer bytes than given, so the loop goes on from where it stopped. With n at 0
// nothing is written, which happens whenever the compressor has no output ready.
void write_all(int fd, const char* p, std::size_t n, const fs::path& where) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      // Kept at once, because building the message may change errno.
      const int e = errno;
      throw WriteFailed(
          "The share file " + where.string() + " could not be written: " + std::strerror(e) + ".",
          e);
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

// The compressor between the archive and the file (the file's owner closes it).
class Zstd {
 public:
  Zstd(int fd, fs::path where)
      : fd_(fd), where_(std::move(where)), out_(ZSTD_CStreamOutSize(), '\0') {
    cctx_ = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_compressionLevel, 3);
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_checksumFlag, 0);
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_contentSizeFlag, 0);
    // hardware_concurrency may return 0 when the number is unknown; one worker is used then.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_nbWorkers, static_cast<int>(threads));
    ZSTD_CCtx_setParameter(cctx_, ZSTD_c_jobSize, JOB);
  }
  ~Zstd() { ZSTD_freeCCtx(cctx_); }
  Zstd(const Zstd&) = delete;
  Zstd& operator=(const Zstd&) = delete;

  // Returning means the input has been taken, not that it has reached the file: compressed data
  // may still wait in the context or its workers. end() brings the rest out and closes the frame,
  // so it must come last.
  void write(const void* data, std::size_t n) { pump(data, n, ZSTD_e_continue); }
  void end() { pump(nullptr, 0, ZSTD_e_end); }

 private:
  void pump(const void* data, std::size_t n, ZSTD_EndDirective mode) {
    ZSTD_inBuffer in{data, n, 0};
    while (true) {
      ZSTD_outBuffer out{out_.data(), out_.size(), 0};
      const std::size_t left = ZSTD_compressStream2(cctx_, &out, &in, mode);
      if (ZSTD_isError(left))
        throw Error(std::string("The share file could not be compressed: ") +
                    ZSTD_getErrorName(left) + ".");
      write_all(fd_, out_.data(), out.pos, where_);
      // The two modes end differently. While continuing, the loop stops once the input is used up;
      // at the end there is no input, and left, the bytes still to be flushed, has to reach 0,
      // which can take several full output buffers.
      const bool done = mode == ZSTD_e_end ? left == 0 : in.pos == in.size;
      if (done) break;
    }
  }

  int fd_;
  fs::path where_;
  std::string out_;
  ZSTD_CCtx* cctx_;
};

struct ArchiveFree {
  // Freeing an archive that is still open also closes it, which may push remaining bytes through
  // to_zstd. The Sink and the Zstd must therefore outlive the Tar.
  void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// libarchive's sink: a failure of the compressor or the file is kept and
// the archive told to stop; the caller throws the kept failure.
struct Sink {
  Zstd* z;
  // Null until a write fails; then the exception with its own type, so a WriteFailed still carries
  // its errno when Tar throws it again.
  std::exception_ptr failed;
};

la_ssize_t to_zstd(struct archive* a, void* user, const void* data, std::size_t n) {
  auto* s = static_cast<Sink*>(user);
  // An exception must not pass through libarchive's C frames. It is caught here and kept, and
  // libarchive sees only -1.
  try {
    s->z->write(data, n);
    return static_cast<la_ssize_t>(n);
  } catch (...) {
    s->failed = std::current_exception();
    archive_set_error(a, EIO, "the share file could not be written");
    return -1;
  }
}

class Tar {
 public:
  explicit Tar(Sink& sink) : sink_(sink), a_(archive_write_new()) {
    archive_write_set_format_pax_restricted(a_.get());
    archive_write_set_bytes_per_block(a_.get(), BLOCK);
    // Without this the last block would be filled up with zeros to the full 1 MiB.
    archive_write_set_bytes_in_last_block(a_.get(), 1);
    if (archive_write_open(a_.get(), &sink_, nullptr, to_zstd, nullptr) != ARCHIVE_OK) failed();
  }

  // A member: owner and group 0 without names, the file's permission bits
  // and modification time in whole seconds.
  void header(const std::string& name, mode_t type, mode_t perm, std::int64_t size,
              std::int64_t mtime, const std::string& link = "") {
    std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
    archive_entry_set_pathname(e.get(), name.c_str());
    archive_entry_set_filetype(e.get(), type);
    // Keeps the read, write and execute bits and drops setuid, setgid and sticky.
    archive_entry_set_perm(e.get(), perm & 0777);
    archive_entry_set_uid(e.get(), 0);
    archive_entry_set_gid(e.get(), 0);
    archive_entry_set_size(e.get(), size);
    archive_entry_set_mtime(e.get(), mtime, 0);
    if (!link.empty()) archive_entry_set_symlink(e.get(), link.c_str());
    // Warnings count as failures too, so no member goes in with a header libarchive had doubts
    // about.
    if (archive_write_header(a_.get(), e.get()) != ARCHIVE_OK) failed();
  }

  void data(const char* p, std::size_t n) {
    // A short count also fails: libarchive takes no more bytes for a member than its header
    // declared.
    if (archive_write_data(a_.get(), p, n) != static_cast<la_ssize_t>(n)) failed();
  }

  // Writes the end of the archive. It is called explicitly because a failure in the deleter would
  // go unreported.
  void close() {
    if (archive_write_close(a_.get()) != ARCHIVE_OK) failed();
  }

 private:
  [[noreturn]] void failed() {
    // The kept exception goes first, as libarchive knows only the general text set in to_zstd.
    if (sink_.failed) std::rethrow_exception(sink_.failed);
    const char* why = archive_error_string(a_.get());
    throw Error(std::string("The share file could not be written: ") +
                (why ? why : "unknown error") + ".");
  }
  Sink& sink_;
  std::unique_ptr<struct archive, ArchiveFree> a_;
};

void add_file(Tar& tar, const fs::path& path, const std::string& name) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    throw Error("The file " + path.string() + " cannot be read: " + std::strerror(errno) + ".");
  // A link travels as a link, with its target text and no data; the file it points to is not read.
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    tar.header(name, AE_IFLNK, 0777, 0, st.st_mtim.tv_sec, to.string());
    return;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    throw Error("The file " + path.string() + " cannot be read: " + std::strerror(errno) + ".");
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closer{fd};
  // The header fixes the size before any data is read, so exactly st_size bytes have to follow. A
  // file that grows meanwhile is cut at that size, and one that shrinks is an error.
  tar.header(name, AE_IFREG, st.st_mode, st.st_size, st.st_mtim.tv_sec);
  std::string block(BLOCK, '\0');
  std::int64_t left = st.st_size;
  while (left > 0) {
    // Asks for no more than is left: a file of 2.5 MiB is read as 1, 1 and 0.5 MiB if each read is
    // filled.
    ssize_t got =
        ::read(fd, block.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, BLOCK)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw Error("The file " + path.string() + " cannot be read: " + std::strerror(errno) + ".");
    if (got == 0)
      throw Error("The file " + path.string() +
                  " became shorter while it was written into the share file; share it again.");
    tar.data(block.data(), static_cast<std::size_t>(got));
    left -= got;
  }
}

// A missing key, a missing host and an empty value all give an empty array, so the manifest has a
// list in each case.
Json list_of(const Json& m, const std::string& key, const std::string& host) {
  if (m.contains(key) && m[key].is_object() && m[key].contains(host)) {
    const Json& v = m[key][host];
    if (!v.empty() && !v.is_null()) return v;
  }
  return Json::array();
}

Json manifest_of(const Json& pl, const std::vector<Json>& ok, const std::vector<Json>& busy,
                 const MakeOptions& o) {
  const Json p = projects();
  Json crawls = Json::array(), left = Json::array(), props = Json::array();
  for (const Json& c : ok) {
    std::uint64_t bytes = c["bytes"].get<std::uint64_t>();
    // The manifest states what travels: a crawl of 100 MB with 80 MB of bodies is listed as 20 MB
    // when bodies are left out.
    if (!o.bodies) bytes -= c["bodies_bytes"].get<std::uint64_t>();
    crawls.push_back({{"run", c["run"]},
                      {"host", c["host"]},
                      {"start", c["start"]},
                      {"started_at", c["started_at"]},
                      {"bytes", bytes}});
  }
  for (const Json& c : busy) left.push_back({{"run", c["run"]}, {"why", c["busy"]}});
  for (const Json& prop : pl["properties"]) {
    const std::string host = prop["host"];
    Json data = Json::array();
    if (o.data) {
      for (const DataFile& f : data_files(host)) data.push_back(f.member);
    }
    props.push_back({{"host", host},
                     {"settings", prop["settings"]},
                     {"competitors", list_of(p, "competitors", host)},
                     {"competitors2", list_of(p, "competitors2", host)},
                     {"data", data}});
  }
  // Stays null when no portfolio is planned or no folder in projects() has its id. The first
  // folder that matches is taken.
  Json folio = nullptr;
  if (pl["portfolio"].is_object() && p.contains("folders") && p["folders"].is_array()) {
    for (const Json& f : p["folders"]) {
      if (!f.is_object() || f.value("id", Json()) != pl["portfolio"]["id"]) continue;
      // A field that is missing or no string becomes "", so the folio's text fields are strings
      // whatever the projects file holds.
      auto text = [&](const char* k) {
        return f.contains(k) && f[k].is_string() ? f[k] : Json("");
      };
      Json sites = Json::array();
      if (f.contains("sites") && f["sites"].is_array())
        for (const Json& s : f["sites"]) sites.push_back(bare_value(s));
      folio = {{"name", text("name")},
               {"color", text("color")},
               {"logo", text("logo")},
               {"sites", sites}};
      break;
    }
  }
  return {{"format", FORMAT},
          {"version", VERSION},
          {"kind", o.kind.empty() ? pl["kind"] : Json(o.kind)},
          {"made_at", iso8601_local(now())},
          {"made_with", o.version.empty() ? std::string("Zelto") : "Zelto " + o.version},
          {"bodies", o.bodies},
          {"data", o.data},
          {"crawls", crawls},
          {"left_out", left},
          {"properties", props},
          {"portfolio", folio}};
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp writes the chosen name over the X's in place, so it needs a string of its own to
    // change.
    std::string t = (fs::temp_directory_path() / "zelto-share-XXXXXX").string();
    if (!::mkdtemp(t.data()))
      throw Error(std::string("A temporary folder could not be made: ") + std::strerror(errno) +
                  ".");
    path = t;
  }
  // The error code form keeps a failed removal from throwing out of a destructor, which would end
  // the program.
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

Json make(const fs::path& out, const MakeOptions& o, const Say& say) {
  Utf8Names utf8;
  const Json pl = plan(o.runs, o.hosts, o.portfolio);
  // A damaged crawl, or one whose store lost its crawl, is refused first, in
  // the sentence every command gives: the receiver's install would refuse
  // the file only after it was sent.
  for (const Json& c : pl["crawls"]) {
    // A missing crawl has no database to examine; its "busy" text deals with it further down.
    if (c.value("missing", false)) continue;
    const fs::path db = RUNS() / c["run"].get<std::string>() / "crawl.sqlite";
    if (const std::string fault = store_fault(db); !fault.empty()) throw Refusal(fault);
  }
  std::vector<Json> ok, busy;
  // Splits the rows by "busy": the empty ones are packed, the others end up in "left_out" or in
  // the refusal below.
  for (const Json& c : pl["crawls"]) (c["busy"] == "" ? ok : busy).push_back(c);
  std::string refused;
  for (const Json& c : busy) {
    const std::string run = c["run"];
    // A busy crawl stops the share only when the caller named it in o.runs. One that came in
    // through a host or portfolio is left out and listed in the manifest with its reason.
    if (std::find(o.runs.begin(), o.runs.end(), run) == o.runs.end()) continue;
    if (!refused.empty()) refused += "; ";
    refused += run + ": " + c["busy"].get<std::string>();
  }
  if (!refused.empty()) throw Refusal("This crawl cannot be shared now: " + refused);
  if (ok.empty() && pl["properties"].empty()) throw Refusal("Nothing to share.");
  const Json m = manifest_of(pl, ok, busy, o);

  // The full list is settled before the output is opened. Its order is the order in the archive:
  // the crawls' files first, then the properties' data.
  std::vector<std::pair<fs::path, std::string>> files;
  for (const Json& c : ok) {
    const std::string run = c["run"];
    const fs::path dir = RUNS() / run;
    for (const fs::path& p : files_of(dir, o.bodies))
      files.emplace_back(p, "runs/" + run + "/" + p.lexically_relative(dir).generic_string());
  }
  if (o.data) {
    for (const Json& prop : pl["properties"])
      for (const DataFile& f : data_files(prop["host"].get<std::string>()))
        files.emplace_back(f.source, f.member);
  }
  // Sums the regular files before compression; links add nothing. A file that cannot be examined
  // stops the work here, before a ".part" exists.
  std::uint64_t total = 0;
  for (const auto& [p, name] : files) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0)
      throw Error("The file " + p.string() + " cannot be read: " + std::strerror(errno) + ".");
    if (S_ISREG(st.st_mode)) total += static_cast<std::uint64_t>(st.st_size);
  }
  say("STEP 1/1 writing " + out.filename().string() + ": " + std::to_string(ok.size()) + " crawl" +
      (ok.size() == 1 ? "" : "s") + ", " + megabytes(total) + " MB before compression");

  const fs::path absolute = fs::absolute(out);
  fs::create_directories(absolute.parent_path());
  // Next to the target, so the rename stays on one drive and replaces an existing file in a single
  // step.
  const fs::path part = fs::path(out.string() + ".part");
  // Declared outside the try block so that it outlives the copying future. A future from
  // std::async waits in its destructor, so after a failure a running copy ends before its folder
  // is removed.
  TempFolder temp;
  std::uint64_t done = 0;
  auto last = std::chrono::steady_clock::time_point{};
  bool first = true;
  int fd = -1;
  try {
    fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
      throw WriteFailed(
          "The share file " + part.string() + " could not be made: " + std::strerror(errno) + ".",
          errno);
    {
      // The order of these three matters: they are destroyed in reverse, and freeing the Tar may
      // still write through the Sink into the Zstd.
      Zstd z(fd, part);
      Sink sink{&z, nullptr};
      Tar tar(sink);
      DumpOptions as_manifest;
      as_manifest.indent = 1;
      as_manifest.ensure_ascii = false;
      as_manifest.item_separator = ",";
      const std::string text = dumps(m, as_manifest);
      // Has to be the first member, since manifest() in the reader refuses a file that starts with
      // anything else.
      tar.header(std::string(MANIFEST), AE_IFREG, 0644, static_cast<std::int64_t>(text.size()),
                 static_cast<std::int64_t>(now()));
      tar.data(text.data(), text.size());
      // The next crawl database is copied on a thread of its own while the
      // files before it are compressed; one copy exists at a time.
      const fs::path snap = temp.path / "crawl.sqlite";
      std::future<void> copying;
      // Starts the copy of the first crawl database at or after from, and none when no more are
      // left.
      auto copy_after = [&](std::size_t from) {
        for (std::size_t i = from; i < files.size(); ++i) {
          if (!files[i].second.ends_with("/crawl.sqlite")) continue;
          copying = std::async(std::launch::async,
                               [src = files[i].first, snap] { snapshot_db(src, snap); });
          return;
        }
      };
      copy_after(0);
      for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [path, name] = files[i];
        if (name.ends_with("/crawl.sqlite")) {
          // Waits for the copy and throws here, on this thread, whatever snapshot_db threw on the
          // other.
          copying.get();
          add_file(tar, snap, name);
          // The next copy goes to the same path, so this one is removed before copy_after starts
          // another.
          fs::remove(snap);
          copy_after(i + 1);
        } else {
          add_file(tar, path, name);
        }
        std::error_code ec;
        // Adds the size of the source, not of the snapshot, because total was counted from the
        // sources as well.
        const auto n = fs::file_size(path, ec);
        if (!ec) done += n;
        const auto t = std::chrono::steady_clock::now();
        // The first file is reported at once, later ones at most every half second, so many small
        // files do not flood the output.
        if (first || std::chrono::duration<double>(t - last).count() > SAY_EVERY) {
          first = false;
          last = t;
          say("@SHARE\t" + std::to_string(done) + "\t" + std::to_string(total));
        }
      }
      // The archive is closed before the frame: close() still sends its last blocks through the
      // compressor, and end() then flushes them to the file.
      tar.close();
      z.end();
    }
    // The data is forced to the drive before the rename, so a power cut does not leave the final
    // name on a file with missing contents. EINVAL comes from outputs that do not support syncing
    // and is let pass.
    if (::fsync(fd) != 0 && errno != EINVAL)
      throw WriteFailed(
          "The share file could not be written: " + std::string(std::strerror(errno)) + ".", errno);
    ::close(fd);
    // Marks the descriptor as closed, so that a failing rename does not make the handlers below
    // close it a second time.
    fd = -1;
    fs::rename(part, out);
  } catch (const WriteFailed& e) {
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    fs::remove(part, ec);
    // Two failures become sentences the user can act on: a file too big for the drive and a full
    // drive. The others go on unchanged, in each case after the ".part" has been removed.
    if (e.err() == EFBIG) throw Refusal(std::string(TOO_BIG));
    if (e.err() == ENOSPC) throw Refusal(std::string(DRIVE_FULL));
    throw;
  } catch (...) {
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    fs::remove(part, ec);
    throw;
  }
  // Ends the progress at exactly the total, even when a file changed size and the running sum came
  // out different.
  say("@SHARE\t" + std::to_string(total) + "\t" + std::to_string(total));
  Json runs = Json::array();
  for (const Json& c : ok) runs.push_back(c["run"]);
  std::string folio;
  // Remains "" when the manifest holds no portfolio.
  if (m["portfolio"].is_object()) folio = m["portfolio"]["name"];
  return {{"file", out.string()},
          {"bytes", fs::file_size(out)},
          {"raw_bytes", total},
          {"crawls", ok.size()},
          {"runs", runs},
          {"properties", pl["properties"].size()},
          {"portfolio", folio},
          {"bodies", o.bodies},
          {"left_out", m["left_out"]},
          {"kind", m["kind"]}};
}

}  // namespace zelto::share
