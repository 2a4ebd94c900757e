// Log paths: folders walked in code-point order with hidden names skipped,
// files told apart by their bytes, gzip inflated as read, zip members, and
// the sentences for paths that cannot be read.
#include <gtest/gtest.h>

#include "log_files.h"

namespace zelto::logformats {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Lists the names without reading any content, so the files need not be logs. One Source is reused
// for every step, so its name is copied out before the next call.
std::vector<std::string> names_under(const fs::path& path) {
  Opened opened(path);
  Source s;
  std::vector<std::string> out;
  while (opened.next(s)) out.push_back(s.name);
  return out;
}

TEST(Sources, WalkAFolderInCodePointOrder) {
  ScratchDir dir;
  write_bytes(dir / "access.log", kLine);
  write_bytes(dir / ".DS_Store", "x");
  write_bytes(dir / "._access.log", "x");
  fs::create_directory(dir / "old");
  write_bytes(dir / "old" / "access.log.1.gz", gzip_member(kLine));
  write_bytes(dir / "old" / "access.log.2", kLine);
  write_bytes(dir / "Web.log", kLine);
  // Upper-case W (0x57) sorts before lower-case a (0x61), so Web.log leads. Files in old are
  // listed by bare name, at their folder's place in the order.
  EXPECT_EQ(names_under(dir.path()),
            (std::vector<std::string>{"Web.log", "access.log", "access.log.1.gz", "access.log.2"}));
  Stats stats;
  EXPECT_EQ(read_all(dir.path(), stats).size(), 4u) << "the gzip file is inflated";
}

TEST(Sources, EnterEachFolderOnce) {
  ScratchDir dir;
  fs::create_directory(dir / "logs");
  write_bytes(dir / "logs" / "a.log", kLine);
  // loop leads back into its own folder and same is a second way to it; a walk that did not
  // remember folders would go round in loop and list a.log again.
  fs::create_directory_symlink(dir / "logs", dir / "logs" / "loop");
  fs::create_directory_symlink(dir / "logs", dir / "same");
  EXPECT_EQ(names_under(dir.path()), (std::vector<std::string>{"a.log"}));
}

TEST(Sources, TellFilesApartByTheirBytesNotTheirNames) {
  ScratchDir dir;
  write_bytes(dir / "plain.gz", kLine);
  // Two gzip members end to end are one valid gzip file, so reading must go on past the end of the
  // first.
  write_bytes(dir / "packed", gzip_member(kLine) + gzip_member(kLine));
  write_bytes(dir / "tiny", "ab");
  write_bytes(dir / "empty", "");
  struct Case {
    const char* name;
    std::size_t records;
  } cases[] = {{"plain.gz", 1}, {"packed", 2}, {"tiny", 0}, {"empty", 0}};
  for (const auto& c : cases) {
    Stats stats;
    EXPECT_EQ(read_all(dir / c.name, stats).size(), c.records) << c.name;
    EXPECT_EQ(stats.files, std::vector<std::string>{c.name});
  }
}

TEST(Sources, GzipKeepsAByteOrderMarkInFrontOfItsFirstLine) {
  ScratchDir dir;
  std::string json = "{\"ip\":\"1\",\"url\":\"/\",\"status\":200,\"ua\":\"x\",\"time\":1}\n";
  write_bytes(dir / "a.gz", gzip_member("\xEF\xBB\xBF" + json));
  Stats stats;
  // Once inflated, the line starts with the mark and not with a brace, so it is no JSON line and
  // counts as bad.
  EXPECT_EQ(read_all(dir / "a.gz", stats).size(), 0u);
  EXPECT_EQ(stats.bad, 1);
}

TEST(Sources, ReadZipMembersInArchiveOrder) {
  ScratchDir dir;
  ASSERT_TRUE(write_zip(dir / "logs.zip", {{"logs/", ""},
                                           {"logs/a.log", kLine},
                                           {"logs/.hidden", kLine},
                                           {"__MACOSX/logs/._a.log", kLine},
                                           {"logs/b.log.gz", gzip_member(kLine + kLine)}}));
  // Members keep their path in the archive, unlike files in a folder. The folder entry, the dot
  // name and __MACOSX are passed over.
  EXPECT_EQ(names_under(dir / "logs.zip"),
            (std::vector<std::string>{"logs/a.log", "logs/b.log.gz"}));
  Stats stats;
  EXPECT_EQ(read_all(dir / "logs.zip", stats).size(), 3u);
}

TEST(Sources, SayWhatCannotBeRead) {
  ScratchDir dir;
  write_bytes(dir / "cut.gz", gzip_member(kLine + kLine).substr(0, 20));
  write_bytes(dir / "bad.zip", std::string("PK\x03\x04", 4) + "not an archive");
  struct Case {
    fs::path path;
    const char* says;
  } cases[] = {
      {dir / "missing.log", "could not open the log"},
      {dir / "cut.gz", "cannot be unpacked: it ends before its compressed data does"},
      {dir / "bad.zip", "The zip log"},
  };
  for (const auto& c : cases) {
    Stats stats;
    try {
      read_all(c.path, stats);
      // Reached only when nothing was thrown; it records a failure and the loop goes on to the
      // next path.
      ADD_FAILURE() << c.path << " was read";
    } catch (const LogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A log truncated in place while it is read (a rotation that copies and
// truncates): the records read so far stay, and the notes say where the
// file was cut.
TEST(Sources, SayWhenALogIsCutWhileItIsRead) {
  ScratchDir dir;
  const fs::path log = dir / "access.log";
  std::string text;
  // The text must be far larger than what the reader takes in for one record, or the cut would
  // come too late to be seen.
  for (int i = 0; i < 40'000; ++i) text += kLine;
  write_bytes(log, text);
  Stats stats;
  Records records(log, stats);
  Record r;
  ASSERT_TRUE(records.next(r));
  // Cuts at a line end, keeping 1,000 of the 40,000 lines, after the log has been opened and one
  // record taken.
  fs::resize_file(log, 1000 * kLine.size());
  std::int64_t got = 1;
  while (records.next(r)) ++got;
  // How much was buffered before the cut is not fixed, so only bounds are checked; got starts at 1
  // for the record already taken.
  EXPECT_GE(got, 1);
  EXPECT_LT(got, 40'000);
  ASSERT_EQ(stats.notes.size(), 1u);
  EXPECT_NE(stats.notes[0].find(log.string() + " was cut short while Zelto read it: it held " +
                                std::to_string(text.size()) + " bytes when it was opened"),
            std::string::npos)
      << stats.notes[0];
  // A log read whole says nothing.
  Stats whole;
  read_all(log, whole);
  EXPECT_TRUE(whole.notes.empty());
}

}  // namespace
}  // namespace zelto::logformats
