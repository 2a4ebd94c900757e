/*
 * Decides whether a VACUUM fits on the disks and runs it if so. Page counts and free space are
 * measured first, the needs are worked out from them alone, and only then is the database touched.
 * A returned sentence means it was not compacted; nullopt means it was.
 */
#include "store/compact.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "core/files.h"
#include "core/numbers.h"
#include "core/sqlite.h"

namespace zelto::crawl {

namespace fs = std::filesystem;

namespace {

// SQLite's own order after its two variables.
constexpr std::array<const char*, 4> kTempFolders = {"/var/tmp", "/usr/tmp", "/tmp", "."};

bool writable_folder(const char* path) {
  // Creating a file in a folder takes both write and search permission, hence W_OK with X_OK.
  struct stat st {};
  return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(path, W_OK | X_OK) == 0;
}

CompactRoom measure(Store& st, const fs::path& out) {
  CompactRoom room;
  const std::int64_t page = st.db.scalar("PRAGMA page_size").as_int();
  const std::int64_t pages = st.db.scalar("PRAGMA page_count").as_int();
  const std::int64_t unused = st.db.scalar("PRAGMA freelist_count").as_int();
  // VACUUM leaves free pages out of its copy: 1,000 pages of 4,096 bytes with 400 unused count as
  // 2,457,600 bytes.
  room.in_use = (pages - unused) * page;
  room.run = out;
  room.temp = sqlite_temp_folder();
  room.free_run = free_bytes(out);
  room.temp_on_run_disk = same_disk(out, room.temp);
  room.free_temp = room.temp_on_run_disk ? room.free_run : free_bytes(room.temp);
  return room;
}

std::string left_alone(const std::string& why) {
  return "The crawl is saved, but its database was not compacted: " + why +
         " The space the page bodies used stays inside the file, which the database uses again "
         "for what it writes later.";
}

}  // namespace

fs::path sqlite_temp_folder() {
  for (const char* name : {"SQLITE_TMPDIR", "TMPDIR"}) {
    const char* v = std::getenv(name);
    if (writable_folder(v)) return v;
  }
  for (const char* path : kTempFolders) {
    if (writable_folder(path)) return path;
  }
  return ".";
}

std::optional<std::string> compaction_short(const CompactRoom& r, std::int64_t keep_free) {
  // Unknown room does not block the compaction; a full disk is then caught in compact.
  if (r.free_run < 0 || r.free_temp < 0) return std::nullopt;
  // The copy back through the log lands beside the database; the temporary
  // copy lands wherever the temporary folder is.
  const std::int64_t run_need = r.in_use + (r.temp_on_run_disk ? r.in_use : 0) + keep_free;
  const std::int64_t temp_need = r.temp_on_run_disk ? 0 : r.in_use + keep_free;
  if (r.free_run < run_need) {
    return left_alone("compacting it needs about " + size_text(run_need) +
                      " free on the disk holding " + r.run.string() + ", which has " +
                      size_text(r.free_run) + ".");
  }
  if (r.free_temp < temp_need) {
    return left_alone("compacting it needs about " + size_text(temp_need) +
                      " free in the temporary folder " + r.temp.string() + ", which has " +
                      size_text(r.free_temp) + ".");
  }
  return std::nullopt;
}

std::optional<std::string> compact(Store& st, const fs::path& out, std::int64_t keep_free) {
  if (auto why = compaction_short(measure(st, out), keep_free)) return why;
  try {
    // SQLite refuses VACUUM inside an open transaction, so the caller must have committed.
    st.db.script("VACUUM");
  } catch (const sql::DbError& e) {
    // A VACUUM that fails leaves the database as it was.
    if ((e.code() & 0xff) != SQLITE_FULL) throw;
    // Reached only for a full disk, matched by the low byte because extended codes keep the
    // primary code there; other errors go on to the caller. The rollback leaves the connection
    // usable.
    if (st.db.in_transaction()) st.db.rollback();
    return left_alone("the disk filled while it was compacted, so it was left as it was.");
  }
  return std::nullopt;
}

}  // namespace zelto::crawl
