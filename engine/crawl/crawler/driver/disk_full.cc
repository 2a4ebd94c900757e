#include "disk_full.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/files.h"
#include "core/numbers.h"
#include "core/sqlite.h"
#include "store/compact.h"

namespace zelto::crawl {

namespace fs = std::filesystem;

namespace {

// Below this much free room a failed write is taken for a full disk.
constexpr std::int64_t kNearlyFull = 1 << 20;

constexpr const char* kResumes = " then Resume continues it where it stopped.";

}  // namespace

bool disk_full(const std::exception& e, const fs::path& out) {
  if (const auto* db = dynamic_cast<const sql::DbError*>(&e)) {
    if ((db->code() & 0xff) == SQLITE_FULL) return true;
    if ((db->code() & 0xff) != SQLITE_IOERR) return false;
  } else if (std::string_view(e.what()).find(std::strerror(ENOSPC)) == std::string_view::npos) {
    return false;
  }
  std::int64_t left = free_bytes(out);
  return left >= 0 && left < kNearlyFull;
}

std::string disk_full_sentence(const fs::path& out) {
  std::error_code ec;
  auto db = static_cast<std::int64_t>(fs::file_size(out / "crawl.sqlite", ec));
  if (ec) db = 0;
  const std::int64_t need = std::max(db, kNearlyFull);
  const std::int64_t left = std::max<std::int64_t>(0, free_bytes(out));
  // SQLite's sorting and compaction write to its temporary folder: when the
  // run folder's disk has room, that folder is the one that filled.
  const fs::path temp = sqlite_temp_folder();
  if (left >= need && !same_disk(out, temp)) {
    const std::int64_t temp_left = std::max<std::int64_t>(0, free_bytes(temp));
    return "The temporary folder " + temp.string() + " is full (" + size_text(temp_left) +
           " free), so the crawl stopped; what it fetched is kept. Free at least " +
           size_text(need) + " there, or set TMPDIR to a folder on a roomier disk," + kResumes;
  }
  return "The disk holding " + out.string() + " is full (" + size_text(left) +
         " free), so the crawl stopped; what it fetched is kept. Free at least " + size_text(need) +
         " on that disk for the crawl to save," + kResumes;
}

}  // namespace zelto::crawl
