// tail: the end of a log, read from a bounded window.
#include <gtest/gtest.h>

#include <fstream>

#include "folders/runlog/runlog.h"
#include "log_fixture.h"

namespace zelto::runlog {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;
using Lines = std::vector<std::string>;

fs::path write(const TempDir& dir, const std::string& text) {
  fs::path path = dir.path() / "crawl.log";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Tail, ReturnsTheLastLinesOldestFirst) {
  TempDir dir;
  std::string text;
  Lines ten;
  for (int i = 1; i <= 10; ++i) {
    ten.push_back("line " + std::to_string(i));
    text += ten.back() + "\n";
  }
  fs::path path = write(dir, text);
  EXPECT_EQ(tail(path), ten);
  EXPECT_EQ(tail(path, 3), (Lines{"line 8", "line 9", "line 10"}));
  EXPECT_EQ(tail(path, 0), ten);  // a slice from the end: every line
  EXPECT_EQ(tail(path, -8), (Lines{"line 9", "line 10"}));
}

TEST(Tail, SplitsAtEveryLineBoundary) {
  TempDir dir;
  EXPECT_EQ(tail(write(dir, "")), Lines{});
  EXPECT_EQ(tail(write(dir,
                       "a\r\nb\rc\vd\x1c"
                       "e\xc2\x85"
                       "f\xe2\x80\xa8g\n")),
            (Lines{"a", "b", "c", "d", "e", "f", "g"}));
}

TEST(Tail, ReadsOnlyTheLastBytesAndRepairsACutCharacter) {
  TempDir dir;
  fs::path path = write(dir, "first line\n\u00e9\u00e9\u00e9\nlast\n");
  // 9 bytes from the end: the second byte of an é, "é", "\n", "last", "\n".
  Lines lines = tail(path, 500, 9);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\ufffd\u00e9");
  EXPECT_EQ(lines[1], "last");
}

TEST(Tail, UnreadablePathsGiveNothing) {
  TempDir dir;
  EXPECT_EQ(tail(dir.path() / "missing.log"), Lines{});
  EXPECT_EQ(tail(dir.path()), Lines{});
}

}  // namespace
}  // namespace zelto::runlog
