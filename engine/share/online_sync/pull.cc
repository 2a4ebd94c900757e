// The crawl download: one tar stream from the service, unpacked into the
// hidden folder ".incoming-RUN" of the runs folder and renamed into place
// only once it holds a sound crawl database.
//
// The archive comes from outside, so it may write nothing but regular files
// under safe names inside the incoming folder:
//   ../evil, /abs, a/../../b     passed over (no absolute name, no ".." piece)
//   symbolic and hard links      passed over, as are folders, devices, FIFOs
//   a set-user-id file           written 0755: no set-id or sticky bit, no
//                                write for group or others
// Each member must fit the free space, the whole download must match the
// length and SHA-256 the service announces (X-Zelto-Bytes, X-Zelto-Sha256),
// and crawl.sqlite must open as an SQLite crawl database. Nothing lands
// outside the incoming folder before the rename.
//
// The body arrives on a thread of its own (the network library pushes it)
// and is read here through a socket pair (the tar reader pulls it), so at
// most the socket's buffer and one read of 1 MiB are held in memory.
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "core/byte_units.h"
#include "core/safe_name.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "online_sync.h"
#include "transfer.h"

namespace zelto::online {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t READ_AHEAD = 1 << 20;
constexpr std::uint64_t SYNC_EVERY = 8 * MiB;
// Space a download always leaves free on the disk of the runs folder.
constexpr std::uint64_t KEEP_FREE = 64ull << 20;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

std::uint64_t free_space(const fs::path& dir) {
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// The reading side: counts and digests every byte and writes the "@SYNC"
// line each time the count passes a multiple of 8 MiB.
struct Count {
  int fd;
  const Say* say;
  std::uint64_t total = 0;
  std::uint64_t got = 0;
  EVP_MD_CTX* sha = EVP_MD_CTX_new();
  std::string buffer = std::string(READ_AHEAD, '\0');
  Count(int f, const Say* s) : fd(f), say(s) { EVP_DigestInit_ex(sha, EVP_sha256(), nullptr); }
  ~Count() { EVP_MD_CTX_free(sha); }

  std::size_t read_some() {
    ssize_t n;
    do {
      n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0)
      throw Error(std::string("The download could not be read: ") + std::strerror(errno) + ".");
    if (n > 0) {
      EVP_DigestUpdate(sha, buffer.data(), static_cast<std::size_t>(n));
      const std::uint64_t before = got;
      got += static_cast<std::uint64_t>(n);
      if (got / SYNC_EVERY != before / SYNC_EVERY)
        (*say)("@SYNC\t" + std::to_string(got) + "\t" + std::to_string(total));
    }
    return static_cast<std::size_t>(n);
  }

  std::string hexdigest() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(sha, md, &n);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < n; ++i) {
      out.push_back(hex[md[i] >> 4]);
      out.push_back(hex[md[i] & 15]);
    }
    return out;
  }
};

la_ssize_t read_count(struct archive*, void* user, const void** block) {
  auto* c = static_cast<Count*>(user);
  *block = c->buffer.data();
  return static_cast<la_ssize_t>(c->read_some());
}

// A member's name as folder pieces, or nothing when it may not be written.
std::optional<fs::path> safe_member(std::string_view name) {
  if (name.empty() || name.starts_with("/")) return std::nullopt;
  fs::path out;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    std::string_view piece =
        name.substr(start, slash == std::string_view::npos ? name.npos : slash - start);
    if (!piece.empty() && piece != ".") {
      if (!is_safe_component(piece)) return std::nullopt;
      out /= std::string(piece);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

mode_t masked(mode_t mode) {
  mode &= 0755;
  if (!(mode & 0100)) mode &= ~static_cast<mode_t>(0111);
  return mode | 0600;
}

void write_member(struct archive* a, archive_entry* e, const fs::path& incoming,
                  const fs::path& rel) {
  const std::int64_t size = archive_entry_size(e);
  if (size < 0 || static_cast<std::uint64_t>(size) + KEEP_FREE > free_space(incoming))
    throw Failure(
        "The crawl from Zelto Online does not fit on this computer's disk: free some space, then "
        "download it again.");
  const fs::path target = incoming / rel;
  fs::create_directories(target.parent_path());
  {
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw Error("The file " + target.string() + " cannot be written.");
    const void* buf;
    std::size_t len;
    la_int64_t offset;
    int r;
    while ((r = archive_read_data_block(a, &buf, &len, &offset)) == ARCHIVE_OK)
      out.write(static_cast<const char*>(buf), static_cast<std::streamsize>(len));
    if (r != ARCHIVE_EOF)
      throw Error(std::string("The crawl from Zelto Online is damaged: ") +
                  archive_error_string(a) + ".");
    if (!out)
      throw Error("The file " + target.string() + " cannot be written: the disk may be full.");
  }
  fs::permissions(target, static_cast<fs::perms>(masked(archive_entry_perm(e))),
                  fs::perm_options::replace);
  struct timeval times[2];
  times[0].tv_sec = times[1].tv_sec = archive_entry_mtime(e);
  times[0].tv_usec = times[1].tv_usec = 0;
  ::utimes(target.c_str(), times);
}

void unpack(Count& count, const fs::path& incoming) {
  std::unique_ptr<struct archive, decltype(&archive_read_free)> a(archive_read_new(),
                                                                  archive_read_free);
  archive_read_support_format_tar(a.get());
  if (archive_read_open(a.get(), &count, nullptr, read_count, nullptr) != ARCHIVE_OK)
    throw Error(std::string("The crawl from Zelto Online is not an archive: ") +
                archive_error_string(a.get()) + ".");
  archive_entry* e;
  int r;
  while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK) {
    if (archive_entry_filetype(e) != AE_IFREG || archive_entry_hardlink(e) ||
        archive_entry_symlink(e))
      continue;
    const char* name = archive_entry_pathname(e);
    auto rel = safe_member(name ? name : "");
    if (!rel) continue;
    write_member(a.get(), e, incoming, *rel);
  }
  if (r != ARCHIVE_EOF)
    throw Error(std::string("The crawl from Zelto Online is damaged: ") +
                archive_error_string(a.get()) + ".");
  // What follows the end of the archive is still counted and digested.
  while (count.read_some() > 0) {
  }
}

// An incoming crawl database opens read-only, passes SQLite's own check and
// holds the crawl's tables.
bool sound_crawl(const fs::path& db_path) {
  std::string head(16, '\0');
  std::ifstream in(db_path, std::ios::binary);
  in.read(head.data(), 16);
  if (head != std::string("SQLite format 3\0", 16)) return false;
  try {
    sql::Db db(db_path, {.read_only = true, .create = false});
    if (db.scalar("PRAGMA quick_check").as_text() != "ok") return false;
    return db.has_table("settings") && db.has_table("urls");
  } catch (const std::exception&) {
    return false;
  }
}

std::uint64_t announced(const http::Headers& h) {
  const std::string text = strip(h.get("X-Zelto-Bytes").value_or(""));
  if (text.empty()) return 0;
  if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19)
    throw Error("Zelto Online announced a length that is not a number: " + text + ".");
  return std::stoull(text);
}

}  // namespace

Json pull(const std::string& run, const Say& say) {
  if (!run_name_ok(run)) throw Failure("not a crawl name");
  const fs::path dest = RUNS() / run;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dest / "crawl.sqlite", ec)))
    return {{"run", run}, {"where", "both"}, {"already", true}};
  const fs::path incoming = RUNS() / (".incoming-" + run);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    throw Error(std::string("The download could not start: ") + std::strerror(errno) + ".");
  Fd reader{pair[0]}, writer{pair[1]};
  std::promise<http::Headers> head_promise;
  auto head_future = head_promise.get_future();
  Online o;
  std::exception_ptr stream_failed;
  std::thread body([&] {
    bool head_set = false;
    try {
      o.stream(
          "/api/sync/crawl?run=" + query_value(run),
          [&](const http::Headers& h) {
            head_set = true;
            head_promise.set_value(h);
          },
          [&](std::string_view chunk) {
            while (!chunk.empty()) {
              ssize_t n = ::send(writer.fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
              if (n < 0 && errno == EINTR) continue;
              if (n < 0) throw Error("The download was left unread.");
              chunk.remove_prefix(static_cast<std::size_t>(n));
            }
          });
    } catch (...) {
      if (!head_set) {
        head_promise.set_exception(std::current_exception());
      } else {
        stream_failed = std::current_exception();
      }
    }
    writer.close();
  });
  struct Joiner {
    std::thread& t;
    Fd& r;
    ~Joiner() {
      r.close();  // a sender still writing stops at once
      if (t.joinable()) t.join();
    }
  } joiner{body, reader};

  const http::Headers head = head_future.get();
  Count count(reader.fd, &say);
  count.total = announced(head);
  const std::string sha = ascii_lower(strip(head.get("X-Zelto-Sha256").value_or("")));
  say("STEP 1/1 bringing " + run + " from Zelto Online (" + megabytes(count.total) + " MB)");
  fs::remove_all(incoming, ec);
  if (!fs::create_directories(incoming))
    throw Error("The folder " + incoming.string() + " could not be made for the download.");
  unpack(count, incoming);
  reader.close();
  body.join();
  if (stream_failed) std::rethrow_exception(stream_failed);
  const bool whole = (head.get("X-Zelto-Bytes").has_value() ? count.got == count.total : true) &&
                     (sha.empty() || sha == count.hexdigest());
  if (!whole) {
    fs::remove_all(incoming, ec);
    throw Failure("The crawl from Zelto Online arrived incomplete: download it again.");
  }
  if (!fs::is_regular_file(fs::symlink_status(incoming / "crawl.sqlite", ec))) {
    fs::remove_all(incoming, ec);
    throw Failure("Zelto Online sent no crawl");
  }
  if (!sound_crawl(incoming / "crawl.sqlite")) {
    fs::remove_all(incoming, ec);
    throw Failure(
        "The crawl from Zelto Online is not a crawl database this computer can read: download it "
        "again.");
  }
  fs::rename(incoming, dest);
  say("@SYNC\t" + std::to_string(count.total) + "\t" + std::to_string(count.total));
  return {{"run", run}, {"where", "both"}, {"bytes", count.total}};
}

}  // namespace zelto::online
