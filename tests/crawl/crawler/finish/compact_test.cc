// The end-of-crawl compaction: it runs when the disks have room for its
// copies, and otherwise the crawl is saved uncompacted with a note.
#include "crawl/crawler/store/compact.h"

#include <cstdint>
#include <limits>

#include "core/byte_units.h"
#include "crawl/crawler/store/finish.h"
#include "finish_fixture.h"

using zelto::GiB;
using zelto::crawl::compaction_short;
using zelto::crawl::CompactRoom;
using zelto::crawl::finish;

namespace {

// Checks the decision to compact twice over: as plain arithmetic on hand-filled figures, then
// through a whole finish on a real database. Each table row fills a CompactRoom for
// compaction_short, whose answer is empty when the copies fit and a note when they do not. The two
// fixture tests steer the same decision from outside, by the room they tell finish to keep free,
// and then read the printed lines and count the free pages left in the database.
struct RoomCase {
  const char* name;
  std::int64_t in_use, free_run, free_temp;
  bool same_disk;
  std::int64_t keep_free;
  const char* says;  // a part of the note, or nullptr when it fits
};

// A database of 20 GB in use needs 40 GB free beside it when the temporary
// folder is on its disk (the copy and the log), 20 GB on each otherwise.
const RoomCase kRooms[] = {
    {"fits on one disk", 20 * GiB, 44 * GiB, 44 * GiB, true, 3 * GiB, nullptr},
    {"short on one disk", 20 * GiB, 42 * GiB, 42 * GiB, true, 3 * GiB,
     "needs about 46.2 GB free on the disk holding /runs/r, which has 45.1 GB."},
    {"fits with the copy elsewhere", 20 * GiB, 24 * GiB, 24 * GiB, false, 3 * GiB, nullptr},
    {"short in the temporary folder", 20 * GiB, 100 * GiB, 10 * GiB, false, 3 * GiB,
     "needs about 24.7 GB free in the temporary folder /tmp, which has 10.7 GB."},
    {"a disk whose room is unknown is tried", 20 * GiB, -1, -1, true, 3 * GiB, nullptr},
    {"the room kept free counts", 1 * GiB, 4 * GiB, 4 * GiB, true, 3 * GiB,
     "needs about 5.4 GB free"},
};

TEST(CompactRoom, TheCompactionRunsOnlyWhereItsCopiesFit) {
  for (const RoomCase& c : kRooms) {
    CompactRoom room;
    room.in_use = c.in_use;
    room.free_run = c.free_run;
    room.free_temp = c.free_temp;
    room.temp_on_run_disk = c.same_disk;
    room.run = "/runs/r";
    room.temp = "/tmp";
    // The sizes go in as binary GiB and the note speaks in decimal GB. Two copies of 20 GiB plus 3
    // GiB kept free make 43 GiB, printed as 46.2, against 42 GiB there, printed as 45.1.
    std::optional<std::string> note = compaction_short(room, c.keep_free);
    if (!c.says) {
      EXPECT_FALSE(note) << c.name << ": " << note.value_or("");
      continue;
    }
    ASSERT_TRUE(note) << c.name;
    EXPECT_NE(note->find(c.says), std::string::npos) << c.name << ": " << *note;
    // Searching backwards from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(note->rfind("The crawl is saved, but its database was not compacted: ", 0), 0u)
        << *note;
  }
}

// Pages of a dropped table go on SQLite's free list and stay in the file until a VACUUM rebuilds
// it, so the count tells whether the compaction ran.
int64_t unused_pages(zelto::sql::Db& db) {
  return db.scalar("PRAGMA freelist_count").as_int();
}

TEST_F(RunFolder, WithoutRoomTheCrawlIsSavedUncompactedAndSaysSo) {
  for (int i = 0; i < 60; ++i) add_body(body(i, 20000));
  store->db.commit();
  testing::internal::CaptureStdout();
  // A quarter of the largest 64-bit value is more than a disk has free, so the room test fails,
  // while sums with it stay clear of overflow.
  finish(*store, out, "https://site.test/", std::numeric_limits<std::int64_t>::max() / 4);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("@SAVE\tcompact\t0\t0\n@NOTE\tsave\tThe crawl is saved, but its database "
                         "was not compacted: compacting it needs about "),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("@SAVE\tdone\t0\t0\n"), std::string::npos) << printed;
  EXPECT_GT(unused_pages(store->db), 0) << "the bodies' pages were given back after all";
  EXPECT_EQ(store->db.scalar("PRAGMA integrity_check").as_text(), "ok");
  EXPECT_EQ(mismatches_by_zstd_tool(), 0);
}

TEST_F(RunFolder, WithRoomTheBodiesSpaceIsGivenBack) {
  for (int i = 0; i < 60; ++i) add_body(body(i, 20000));
  store->db.commit();
  testing::internal::CaptureStdout();
  finish(*store, out, "https://site.test/", 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("@NOTE"), std::string::npos) << printed;
  EXPECT_EQ(unused_pages(store->db), 0);
}

}  // namespace
