#include "disk_full.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/numbers.h"
#include "core/sqlite.h"

namespace zelto::crawl {

namespace {

// Below this much free room a failed write is taken for a full disk.
constexpr long long kNearlyFull = 1 << 20;

long long free_bytes(const std::filesystem::path& out) {
  struct statvfs sv {};
  if (::statvfs(out.c_str(), &sv) != 0) return -1;
  return static_cast<long long>(sv.f_bavail) * static_cast<long long>(sv.f_frsize);
}

// "640 KB", "12 MB", "3.4 GB".
std::string size_text(long long bytes) {
  if (bytes < 1000000) return format_thousands(std::max(1LL, bytes / 1000)) + " KB";
  if (bytes < 1000000000) return format_thousands(bytes / 1000000) + " MB";
  return format_fixed(static_cast<double>(bytes) / 1e9, 1) + " GB";
}

}  // namespace

bool disk_full(const std::exception& e, const std::filesystem::path& out) {
  if (const auto* db = dynamic_cast<const sql::DbError*>(&e)) {
    if ((db->code() & 0xff) == SQLITE_FULL) return true;
    if ((db->code() & 0xff) != SQLITE_IOERR) return false;
  } else if (std::string_view(e.what()).find(std::strerror(ENOSPC)) == std::string_view::npos) {
    return false;
  }
  long long left = free_bytes(out);
  return left >= 0 && left < kNearlyFull;
}

std::string disk_full_sentence(const std::filesystem::path& out) {
  std::error_code ec;
  long long db = static_cast<long long>(std::filesystem::file_size(out / "crawl.sqlite", ec));
  if (ec) db = 0;
  long long left = std::max(0LL, free_bytes(out));
  return "The disk holding " + out.string() + " is full (" + size_text(left) +
         " free), so the crawl stopped; what it fetched is kept. Free at least " +
         size_text(std::max(db, kNearlyFull)) +
         " on that disk for the crawl to save, then Resume continues it where it stopped.";
}

}  // namespace zelto::crawl
