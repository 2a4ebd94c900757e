// Archives inside a log path: a zip, a tar, a tar.gz or a 7-Zip archive
// among a zip log's members, and a tar.gz given itself. Each is made here
// by libzip and libarchive, as the tools that pack logs make them.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "log_files.h"

namespace zelto::logformats {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::string lines(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kLine;
  return out;
}

la_ssize_t append(struct archive*, void* into, const void* bytes, size_t size) {
  static_cast<std::string*>(into)->append(static_cast<const char*>(bytes), size);
  return static_cast<la_ssize_t>(size);
}

enum class Packed { tar, tar_gz, seven_zip, bzip2 };  // bzip2: one file, no archive

// An archive of `members` in memory, written by libarchive.
std::string archive_of(Packed kind, const std::vector<Member>& members) {
  std::string out;
  struct archive* a = archive_write_new();
  if (kind == Packed::seven_zip) {
    archive_write_set_format_7zip(a);
  } else if (kind == Packed::bzip2) {
    archive_write_set_format_raw(a);
    archive_write_add_filter_bzip2(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    if (kind == Packed::tar_gz) archive_write_add_filter_gzip(a);
  }
  archive_write_set_bytes_in_last_block(a, 1);
  EXPECT_EQ(archive_write_open(a, &out, nullptr, append, nullptr), ARCHIVE_OK);
  for (const Member& m : members) {
    const std::string& name = m.name;
    const std::string& data = m.data;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    EXPECT_EQ(archive_write_data(a, data.data(), data.size()), la_ssize_t(data.size()));
    archive_entry_free(e);
  }
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
  archive_write_free(a);
  return out;
}

std::string zip_bytes(const ScratchDir& dir, const std::vector<Member>& members) {
  fs::path path = dir / "made.zip";
  EXPECT_TRUE(write_zip(path, members));
  std::string bytes = zelto::dataimport::testing::read_bytes(path);
  fs::remove(path);
  return bytes;
}

bool said(const Stats& stats, const std::string& words) {
  return std::any_of(stats.notes.begin(), stats.notes.end(),
                     [&](const std::string& n) { return n.find(words) != std::string::npos; });
}

// Every line of every archive inside the zip log is read as a line of its
// own log, none counted as not read, and the notes name each archive.
TEST(NestedArchives, ZipMembersThatAreArchivesGiveTheirFiles) {
  ScratchDir dir;
  std::string inner_zip =
      zip_bytes(dir, {{"a.log", lines(3)}, {"b.log.gz", gzip_member(lines(2))}});
  std::string tar_gz =
      archive_of(Packed::tar_gz, {{"c.log", lines(4)}, {"d.log.gz", gzip_member(lines(1))}});
  std::string tar = archive_of(Packed::tar, {{"e.log", lines(2)}});
  std::string deep = zip_bytes(dir, {{"x.tar.gz", archive_of(Packed::tar_gz, {{"x.log", kLine}})}});
  ASSERT_TRUE(write_zip(dir / "logs.zip", {{"access.log", lines(2)},
                                           {"inner.zip", inner_zip},
                                           {"logs.tar.gz", tar_gz},
                                           {"logs.tar", tar},
                                           {"deep.zip", deep},
                                           {"tail.log", lines(1)}}));
  Stats stats;
  EXPECT_EQ(read_all(dir / "logs.zip", stats).size(), 15u);
  EXPECT_EQ(stats.bad, 0);
  EXPECT_EQ(stats.lines, 15);
  EXPECT_EQ(stats.files,
            (std::vector<std::string>{"access.log", "inner.zip/a.log", "inner.zip/b.log.gz",
                                      "logs.tar.gz/c.log", "logs.tar.gz/d.log.gz", "logs.tar/e.log",
                                      "tail.log"}));
  struct Note {
    const char* words;
  } notes[] = {
      {"The member inner.zip of the zip log"},
      {"The member logs.tar.gz of the zip log"},
      {"is a gzip-packed tar archive; Zelto unpacked it"},
      {"The member logs.tar of the zip log"},
      {"The member deep.zip of the zip log"},
      {"The file x.tar.gz in the member deep.zip of the zip log"},
      {"Zelto reads only one archive deep"},
  };
  for (const auto& n : notes) EXPECT_TRUE(said(stats, n.words)) << n.words;
}

// A tar.gz given itself: its first line is a line, not the tar header in
// front of it.
TEST(NestedArchives, ATarGzLogGivesItsFiles) {
  ScratchDir dir;
  write_bytes(dir / "logs.tar.gz",
              archive_of(Packed::tar_gz, {{"access.log", lines(3)}, {"old.log", lines(2)}}));
  Stats stats;
  EXPECT_EQ(read_all(dir / "logs.tar.gz", stats).size(), 5u);
  EXPECT_EQ(stats.bad, 0);
  EXPECT_EQ(stats.files,
            (std::vector<std::string>{"logs.tar.gz/access.log", "logs.tar.gz/old.log"}));
}

// A bzip2 log among the members is its one file, under its own name.
TEST(NestedArchives, ABzip2MemberIsItsOneLog) {
  ScratchDir dir;
  ASSERT_TRUE(write_zip(dir / "logs.zip",
                        {{"old.log.bz2", archive_of(Packed::bzip2, {{"old.log", lines(3)}})}}));
  Stats stats;
  EXPECT_EQ(read_all(dir / "logs.zip", stats).size(), 3u);
  EXPECT_EQ(stats.bad, 0);
  EXPECT_EQ(stats.files, std::vector<std::string>{"old.log.bz2"});
  EXPECT_TRUE(said(stats, "The member old.log.bz2 of the zip log"))
      << ::testing::PrintToString(stats.notes);
}

// A 7-Zip archive, whose list of files is at its end, cannot be read as
// it comes: it is named, and the rest of the zip log is still read.
TEST(NestedArchives, AnArchiveThatCannotBeStreamedIsNamed) {
  ScratchDir dir;
  ASSERT_TRUE(
      write_zip(dir / "logs.zip", {{"old.7z", archive_of(Packed::seven_zip, {{"a.log", lines(2)}})},
                                   {"access.log", lines(2)}}));
  Stats stats;
  EXPECT_EQ(read_all(dir / "logs.zip", stats).size(), 2u);
  EXPECT_EQ(stats.bad, 0);
  EXPECT_EQ(stats.files, std::vector<std::string>{"access.log"});
  EXPECT_TRUE(said(stats, "The member old.7z of the zip log " + (dir / "logs.zip").string() +
                              " is a 7-Zip archive, which Zelto cannot read"))
      << ::testing::PrintToString(stats.notes);
}

// A damaged archive inside the zip log is named with what libarchive
// found, and the members after it are read.
TEST(NestedArchives, ADamagedArchiveInsideIsNamed) {
  ScratchDir dir;
  std::string tar_gz = archive_of(Packed::tar_gz, {{"a.log", lines(50)}});
  ASSERT_TRUE(write_zip(dir / "logs.zip", {{"cut.tar.gz", tar_gz.substr(0, tar_gz.size() / 2)},
                                           {"access.log", lines(2)}}));
  Stats stats;
  std::vector<std::string> notes;
  try {
    read_all(dir / "logs.zip", stats);
    notes = stats.notes;
  } catch (const LogError& e) {
    notes = {e.what()};
  }
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& n) {
    return n.find("The member cut.tar.gz of the zip log") != std::string::npos &&
           n.find("cannot be unpacked") != std::string::npos;
  })) << ::testing::PrintToString(notes);
}

}  // namespace
}  // namespace zelto::logformats
