// The crawl upload: the crawl folder as one uncompressed pax archive,
// produced as a stream, cut into parts of 32 MiB, each part the service
// already holds skipped, then a closing request with the archive's length
// and SHA-256.
//
// Resuming works only when the archive comes out byte for byte the same at
// every attempt, so nothing in it depends on the moment or the process: the
// members come in a fixed order (a folder's files by name, then its
// subfolders by name), every entry has mode 0644, owner and group 0 without
// names, and its file's own modification time (to the nanosecond, in the
// entry's pax header); no access or change time is written.
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <memory>

#include "core/numbers.h"
#include "core/percent.h"
#include "online_sync.h"
#include "transfer.h"

namespace zelto::online {

namespace fs = std::filesystem;

Parts::Parts(Handover send) : send_(std::move(send)), sha_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(sha_, EVP_sha256(), nullptr);
}

Parts::~Parts() {
  EVP_MD_CTX_free(sha_);
}

std::size_t Parts::write(std::string_view b) {
  if (failed_) return 0;
  buf_.append(b);
  EVP_DigestUpdate(sha_, b.data(), b.size());
  std::size_t at = 0;
  while (buf_.size() - at >= PART) {
    send_(std::string_view(buf_).substr(at, PART), sent_);
    sent_ += PART;
    at += PART;
  }
  buf_.erase(0, at);
  return b.size();
}

void Parts::flush_last() {
  rethrow();
  if (buf_.empty()) return;
  send_(buf_, sent_);
  sent_ += buf_.size();
  buf_.clear();
}

long Parts::write_from_c(std::string_view b) noexcept {
  if (failed_) return -1;
  try {
    return static_cast<long>(write(b));
  } catch (...) {
    failed_ = std::current_exception();
    return -1;
  }
}

void Parts::rethrow() const {
  if (failed_) std::rethrow_exception(failed_);
}

std::string Parts::hexdigest() const {
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  EVP_MD_CTX_copy_ex(copy, sha_);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_DigestFinal_ex(copy, md, &n);
  EVP_MD_CTX_free(copy);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(hex[md[i] >> 4]);
    out.push_back(hex[md[i] & 15]);
  }
  return out;
}

std::vector<fs::path> members(const fs::path& root) {
  std::vector<fs::path> out;
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const fs::file_status st = it->symlink_status(ec);
    if (ec) break;
    if (fs::is_symlink(st)) continue;
    if (fs::is_directory(st)) {
      folders.push_back(name);
    } else if (!name.ends_with(".tmp") && !name.starts_with(".")) {
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& f : files) out.push_back(root / f);
  for (const auto& d : folders) {
    auto inner = members(root / d);
    out.insert(out.end(), inner.begin(), inner.end());
  }
  return out;
}

std::string query_value(std::string_view v) {
  return percent_encode(v, "/");
}

namespace {

// libarchive's output callback: every byte goes to the part writer.
la_ssize_t to_parts(struct archive* a, void* parts, const void* data, std::size_t n) {
  const long wrote = static_cast<Parts*>(parts)->write_from_c({static_cast<const char*>(data), n});
  if (wrote < 0) archive_set_error(a, EIO, "a part of the upload was not taken");
  return static_cast<la_ssize_t>(wrote);
}

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

[[noreturn]] void archive_failed(struct archive* a) {
  throw Error(std::string("The upload archive could not be written: ") +
              (archive_error_string(a) ? archive_error_string(a) : "unknown error") + ".");
}

void add_member(struct archive* a, const fs::path& root, const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) throw Error("The file " + file.string() + " cannot be read.");
  std::unique_ptr<archive_entry, EntryFree> e(archive_entry_new());
  archive_entry_set_pathname(e.get(), fs::relative(file, root).generic_string().c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0644);
  archive_entry_set_uid(e.get(), 0);
  archive_entry_set_gid(e.get(), 0);
  archive_entry_set_size(e.get(), st.st_size);
  // The exact time, in a pax record of its own: as stable as the file.
  archive_entry_set_mtime(e.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  if (archive_write_header(a, e.get()) != ARCHIVE_OK) archive_failed(a);
  std::ifstream in(file, std::ios::binary);
  std::string block(1 << 20, '\0');
  std::int64_t left = st.st_size;
  while (left > 0) {
    in.read(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size())));
    const std::streamsize got = in.gcount();
    if (got <= 0) throw Error("The file " + file.string() + " changed while it was sent.");
    if (archive_write_data(a, block.data(), static_cast<std::size_t>(got)) != got)
      archive_failed(a);
    left -= got;
  }
}

}  // namespace

void write_archive(const fs::path& root, const std::vector<fs::path>& files, Parts& parts) {
  std::unique_ptr<struct archive, ArchiveFree> a(archive_write_new());
  archive_write_set_format_pax(a.get());
  archive_write_add_filter_none(a.get());
  if (archive_write_open2(a.get(), &parts, nullptr, to_parts, nullptr, nullptr) != ARCHIVE_OK)
    archive_failed(a.get());
  try {
    for (const fs::path& file : files) add_member(a.get(), root, file);
    if (archive_write_close(a.get()) != ARCHIVE_OK) archive_failed(a.get());
  } catch (const Error&) {
    // A refused part stopped the library: its failure is the one to tell.
    parts.rethrow();
    throw;
  }
}

Json push(const std::string& run, const Say& say) {
  if (!run_name_ok(run)) throw Failure("not a crawl name");
  const fs::path dir = RUNS() / run;
  if (!fs::is_regular_file(dir / "crawl.sqlite"))
    throw Failure("There is no crawl " + run + " on this computer.");
  if (!fs::is_regular_file(dir / "ledger.json"))
    throw Failure("This crawl is not finished: it goes to Zelto Online when it ends.");
  Online o;
  const std::vector<fs::path> files = members(dir);
  std::uint64_t total = 0;
  for (const fs::path& f : files) total += fs::file_size(f);
  const std::string name = query_value(run);
  const Json asked = o.json("GET", "/api/sync/upload?run=" + name);
  const std::uint64_t have =
      asked.is_object() && asked.contains("offset") && asked["offset"].is_number()
          ? asked["offset"].get<std::uint64_t>()
          : 0;
  say("STEP 1/2 sending " + run + " to Zelto Online (" + megabytes(total) + " MB)");
  Parts parts([&](std::string_view chunk, std::uint64_t at) {
    if (at + chunk.size() <= have) return;
    const std::string path = "/api/sync/upload?run=" + name + "&offset=" + std::to_string(at) +
                             "&size=" + std::to_string(total);
    const std::string body(chunk);
    http::Response answer = o.call("POST", path, nullptr, &body, {}, 600);
    Json reply = loads(answer.body);
    const bool ok = reply.is_object() && reply.value("ok", false) == true;
    if (!ok) {
      const Json error = reply.is_object() ? reply.value("error", Json()) : Json();
      if (error.is_string() && !error.get<std::string>().empty())
        throw Failure(error.get<std::string>());
      throw Failure("Zelto Online refused a part");
    }
    say("@SYNC\t" + std::to_string(std::min<std::uint64_t>(at + chunk.size(), total)) + "\t" +
        std::to_string(total));
  });
  write_archive(dir, files, parts);
  parts.flush_last();
  say("STEP 2/2 Zelto Online files the crawl");
  const Json empty = Json::object();
  Json done = Online().json("POST",
                            "/api/sync/upload?run=" + name + "&done=1&size=" +
                                std::to_string(parts.sent()) + "&sha=" + parts.hexdigest(),
                            &empty);
  Json out = {{"run", run}, {"bytes", total}, {"where", "both"}};
  if (done.is_object())
    for (const auto& [k, v] : done.items()) out[k] = v;
  return out;
}

}  // namespace zelto::online
