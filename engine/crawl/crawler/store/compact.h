// The end-of-crawl compaction, when the disk has room for it. SQLite's
// VACUUM writes the compacted copy of the database to its temporary folder,
// then copies it back through the write-ahead log before the file shrinks:
// it needs about twice the database's pages in use, beyond the file itself.
// A crawl of a million pages can hold tens of gigabytes, so on a disk
// without that room the crawl is saved uncompacted (the space the page
// bodies used stays inside the file, for the database's later writes) and
// a note says so, rather than the finished crawl failing to save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "store.h"

namespace zelto::crawl {

// What the compaction would need and what the disks have, in bytes.
struct CompactRoom {
  std::int64_t in_use = 0;      // the database's pages in use
  std::int64_t free_run = -1;   // free on the run folder's disk (-1: unknown)
  std::int64_t free_temp = -1;  // free in the temporary folder (-1: unknown)
  bool temp_on_run_disk = true;
  std::filesystem::path run, temp;
};

// The folder SQLite writes its temporary files to: SQLITE_TMPDIR, TMPDIR,
// /var/tmp, /usr/tmp, /tmp, then the current folder, the first that is a
// folder this process can write to.
std::filesystem::path sqlite_temp_folder();

// Why the compaction does not fit while keeping keep_free bytes free on
// each disk, as the note's sentence; nothing when it fits or a disk's free
// room is unknown.
std::optional<std::string> compaction_short(const CompactRoom& room, std::int64_t keep_free);

// Compacts the database of the run folder `out` when its disks have the
// room, keeping keep_free bytes free; answers the note when it did not
// (no room, or the disk filled while it ran: the database is then as it
// was before).
std::optional<std::string> compact(Store& st, const std::filesystem::path& out,
                                   std::int64_t keep_free);

}  // namespace zelto::crawl
