// Hostile log paths, each made by the test and read in a child measured by
// wait4: a FIFO and links in the chosen folder are skipped with a note, a
// zip member that lies about its size and a gzip, xz, zstd, bzip2 or packed
// tar bomb are stopped early, and a JSON-array log of 105 MB is read in well
// under twice its size.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "log_files.h"
#include "measured_child.h"

namespace zelto::logformats {
namespace {

using namespace testing;
namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1 << 20;

// What a reading of `path` found, or the sentence it stopped with.
std::string read_said(const fs::path& path) {
  Stats stats;
  Records reader(path, stats);
  Record r;
  std::int64_t read = 0;
  while (reader.next(r)) ++read;
  Json notes = stats.notes;
  return dumps(Json{{"read", read}, {"bad", stats.bad}, {"notes", notes}});
}

// Mostly zeros with a few varying bytes in every 4 KiB: about a hundred
// times smaller packed, within any ratio a log reader allows.
void sparse_chunk(std::string& out, std::size_t i) {
  out.assign(4096, '\0');
  std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 1;
  for (int k = 0; k < 24; ++k) {
    x = x * 1664525u + 1013904223u;
    out[x % 4096] = static_cast<char>('a' + (x >> 24) % 26);
  }
}

TEST(HostileLogs, FifosAndLinksInTheFolderAreSkippedWithANote) {
  ScratchDir outside;
  write_bytes(outside / "elsewhere.log", kLine);
  ScratchDir dir;
  write_bytes(dir / "a.log", kLine);
  ASSERT_EQ(::mkfifo((dir / "b.fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "gone.log", dir / "c-dangling.log");
  fs::create_directory_symlink(outside.path(), dir / "d-out");
  fs::create_symlink(outside / "elsewhere.log", dir / "e-out.log");
  fs::create_symlink(dir / "a.log", dir / "f-in.log");
  testkit::Measured m = testkit::measure_child([&] { return read_said(dir.path()); }, 20);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  Json said = loads(m.said);
  EXPECT_EQ(said["read"], 2) << "a.log and the link to it inside the folder";
  std::vector<std::string> notes = said["notes"];
  ASSERT_EQ(notes.size(), 4u) << m.said;
  EXPECT_EQ(notes[0], "Zelto skipped " + (dir / "b.fifo").string() +
                          ": it is not a regular file (it is a FIFO, a socket or a device).");
  EXPECT_EQ(notes[1], "Zelto skipped " + (dir / "c-dangling.log").string() +
                          ": it is a link to something that does not exist or cannot be reached.");
  EXPECT_EQ(notes[2], "Zelto skipped " + (dir / "d-out").string() + ": it is a link to " +
                          fs::canonical(outside.path()).string() +
                          ", outside the chosen folder, and Zelto follows no link out of it.");
  EXPECT_NE(notes[3].find("e-out.log: it is a link to"), std::string::npos) << notes[3];
  // A FIFO chosen by itself is refused at once.
  m = testkit::measure_child([&] { return read_said(dir / "b.fifo"); }, 20);
  ASSERT_TRUE(m.finished);
  EXPECT_EQ(m.exit_code, 1);
  EXPECT_NE(m.said.find("is not a regular file"), std::string::npos) << m.said;
}

TEST(HostileLogs, AZipMemberThatLiesAboutItsSizeStopsAtItsClaim) {
  ScratchDir dir;
  // 512 MiB inflated from about 5 MB, declared as 100 bytes.
  write_lying_zip(dir / "logs.zip", "access.log", 512 * kMiB / 4096, sparse_chunk, 100);
  ASSERT_GT(fs::file_size(dir / "logs.zip"), 2 * kMiB);
  testkit::Measured m = testkit::measure_child([&] { return read_said(dir / "logs.zip"); }, 60);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  EXPECT_EQ(m.exit_code, 1) << m.said;
  EXPECT_NE(m.said.find("The member access.log of the zip log"), std::string::npos) << m.said;
  EXPECT_NE(m.said.find("holds more than the 100 bytes the archive declares for it"),
            std::string::npos)
      << m.said;
  EXPECT_LT(m.peak_bytes, 200 * kMiB);
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  // In a folder the same archive is a note, and the next file is read.
  write_bytes(dir / "z.log", kLine);
  m = testkit::measure_child([&] { return read_said(dir.path()); }, 60);
  ASSERT_EQ(m.exit_code, 0) << m.said;
  Json said = loads(m.said);
  EXPECT_EQ(said["read"], 1);
  ASSERT_EQ(said["notes"].size(), 1u);
  EXPECT_LT(m.peak_bytes, 200 * kMiB);
}

TEST(HostileLogs, AGzipBombStopsAtTheRatio) {
  ScratchDir dir;
  {
    // 1 GiB of zeros, about a megabyte packed.
    std::string member = gzip_member(std::string(64 * kMiB, '\0'));
    std::string packed;
    for (int i = 0; i < 16; ++i) packed += member;
    write_bytes(dir / "bomb.gz", packed);
  }
  testkit::Measured m = testkit::measure_child([&] { return read_said(dir / "bomb.gz"); }, 60);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  EXPECT_EQ(m.exit_code, 1) << m.said;
  EXPECT_NE(m.said.find("times its packed size, which no real log does"), std::string::npos)
      << m.said;
  EXPECT_LT(m.cpu_seconds, 5.0);
  RecordProperty("cpu_seconds", std::to_string(m.cpu_seconds));
}

// A log of `bytes`, each MiB one line and zeros, packed by libarchive as
// `filter` ("xz", "zstd", "bzip2", "gzip"), alone or as the one member of a
// tar archive, written as it is packed so the log is never all held. (Not
// zeros alone: libarchive reads a packed stream of zeros as an empty tar;
// not one line over and over: bzip2 sorts that slowly.)
void write_packed_log(const fs::path& path, const char* filter, bool tar, std::uint64_t bytes) {
  struct archive* a = archive_write_new();
  if (tar) {
    archive_write_set_format_pax_restricted(a);
  } else {
    archive_write_set_format_raw(a);
  }
  ASSERT_EQ(archive_write_add_filter_by_name(a, filter), ARCHIVE_OK) << archive_error_string(a);
  // The fastest level: the zeros pack to far less than the ratio allows.
  archive_write_set_filter_option(a, filter, "compression-level", "1");
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
  const std::string chunk = kLine + std::string(kMiB - kLine.size(), '\0');
  const std::uint64_t chunks = bytes / chunk.size();
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, "access.log");
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_size(e, static_cast<la_int64_t>(chunks * chunk.size()));
  ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
  archive_entry_free(e);
  for (std::uint64_t i = 0; i < chunks; ++i)
    ASSERT_EQ(archive_write_data(a, chunk.data(), chunk.size()), la_ssize_t(chunk.size()));
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK) << archive_error_string(a);
  archive_write_free(a);
}

// Each packing the log reader inflates, 96 MiB past the ratio's 64 MiB floor: the
// bound holds for every one, not for a gzip log alone (a gzip-packed tar is
// inflated by the gzip reader, the others by libarchive).
TEST(HostileLogs, AnXzZstdBzip2OrPackedTarBombStopsAtTheRatio) {
  struct Bomb {
    const char* name;
    const char* filter;
    bool tar;
  };
  const Bomb bombs[] = {
      {"bomb.log.xz", "xz", false},     {"bomb.log.zst", "zstd", false},
      {"bomb.log.bz2", "bzip2", false}, {"logs.tar.xz", "xz", true},
      {"logs.tar.zst", "zstd", true},   {"logs.tar.bz2", "bzip2", true},
      {"logs.tar.gz", "gzip", true},
  };
  for (const Bomb& b : bombs) {
    SCOPED_TRACE(b.name);
    ScratchDir dir;
    write_packed_log(dir / b.name, b.filter, b.tar, 96 * kMiB);
    // More than 200 times what it packs to.
    ASSERT_LT(fs::file_size(dir / b.name) * 200, 96 * kMiB) << "a bomb packs small";
    testkit::Measured m = testkit::measure_child([&] { return read_said(dir / b.name); }, 60);
    ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
    EXPECT_EQ(m.exit_code, 1) << m.said;
    EXPECT_NE(m.said.find("times its packed size, which no real log does"), std::string::npos)
        << m.said;
    EXPECT_LT(m.peak_bytes, 200 * kMiB);
  }
}

TEST(HostileLogs, AJsonArrayLogIsReadInUnderTwiceItsSize) {
  ScratchDir dir;
  const fs::path log = dir / "requests.json";
  {
    std::ofstream out(log, std::ios::binary);
    out << "[";
    std::string object;
    for (std::size_t i = 0; out.tellp() < std::streamoff(105'000'000); ++i) {
      object = (i ? "," : "") + std::string("{\"ClientIP\":\"10.0.") + std::to_string(i % 250) +
               "." + std::to_string(i % 199) + "\",\"ClientRequestURI\":\"/page/" +
               std::to_string(i) +
               "\",\"EdgeResponseStatus\":200,\"ClientRequestUserAgent\":\"Mozilla/5.0 "
               "(compatible; Googlebot/2.1)\",\"EdgeStartTimestamp\":" +
               std::to_string(1704153600 + i) + "}";
      out << object;
    }
    out << "]";
  }
  const std::uint64_t size = fs::file_size(log);
  testkit::Measured m = testkit::measure_child([&] { return read_said(log); }, 120);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  Json said = loads(m.said);
  EXPECT_GT(said["read"].get<std::int64_t>(), 500'000);
  EXPECT_EQ(said["bad"], 0);
  EXPECT_LT(m.peak_bytes, 2 * size) << "peak " << m.peak_bytes << " for " << size << " bytes";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  fs::remove(log);
}

}  // namespace
}  // namespace zelto::logformats
