#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/safe_name.h"

namespace zelto {
namespace {

struct NameCase {
  std::string name;
  bool safe;
  const char* why;
};

const NameCase kNames[] = {
    {"crawl-2024-05-01", true, "plain run name"},
    {"example.com", true, "dots inside a name"},
    {"...", true, "three dots are a name"},
    {".hidden", true, "a leading dot"},
    {"é😀 name", true, "Unicode and blanks"},
    {std::string(255, 'a'), true, "255 bytes"},
    {"", false, "empty"},
    {".", false, "this folder"},
    {"..", false, "the parent folder"},
    {"../x", false, "climbs out"},
    {"a/b", false, "two components"},
    {"/abs", false, "absolute"},
    {"a\\b", false, "backslash"},
    {std::string("a\0b", 3), false, "NUL"},
    {"a\x01", false, "C0 control"},
    {"a\nb", false, "newline"},
    {"a\x7f", false, "DEL"},
    {std::string(256, 'a'), false, "256 bytes"},
};

TEST(SafeName, Table) {
  for (const auto& c : kNames) {
    EXPECT_EQ(is_safe_component(c.name), c.safe) << c.why;
    if (c.safe) {
      EXPECT_NO_THROW(require_safe_component(c.name, "run name")) << c.why;
    } else {
      EXPECT_THROW(require_safe_component(c.name, "run name"), UnsafeNameError) << c.why;
    }
  }
}

TEST(SafeName, MessagesNameWhatAndShowTheName) {
  try {
    require_safe_component("../x", "run name");
    FAIL();
  } catch (const UnsafeNameError& e) {
    EXPECT_STREQ(e.what(),
                 "The run name \"../x\" is not a single folder name; use a name without \"/\", "
                 "\"\\\", \"..\", or control characters.");
  }
  try {
    require_safe_component("a\x01\n", "host key");
    FAIL();
  } catch (const UnsafeNameError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("The host key \"a\\x01\\x0a\" is not", 0), 0u)
        << e.what();
  }
  try {
    require_safe_component(std::string(300, 'b'), "file name");
    FAIL();
  } catch (const UnsafeNameError& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 255 bytes"), std::string::npos);
  }
}

TEST(SafeName, SafeChildJoinsOnlySafeNames) {
  EXPECT_EQ(safe_child("/data/runs", "r1", "run name"), std::filesystem::path("/data/runs/r1"));
  EXPECT_THROW(safe_child("/data/runs", "../etc", "run name"), UnsafeNameError);
  EXPECT_THROW(safe_child("/data/runs", "/etc", "run name"), UnsafeNameError);
}

// One rule names every export for people: the result copies to a FAT disk
// (none of \ / : * ? " < > |) and is one readable name.
TEST(SafeName, FileNamePartKeepsNoCharacterAFatDiskRefuses) {
  const std::pair<const char*, const char*> cases[] = {
      {"127.0.0.1:45939", "127.0.0.1 45939"},
      {"example.com", "example.com"},
      {"example.com/shop", "example.com shop"},
      {"[::1]:8080", "[ 1] 8080"},
      {"a<>b", "a b"},
      {"  a \t b  ", "a b"},
      {"", "crawl"},
      {"   ", "crawl"},
      {"://", "crawl"},
      {"Caf\u00e9.example", "Caf\u00e9.example"},
  };
  for (const auto& [in, want] : cases) {
    const std::string got = file_name_part(in);
    EXPECT_EQ(got, want) << in;
    EXPECT_EQ(got.find_first_of("\\/:*?\"<>|"), std::string::npos) << in;
  }
}

}  // namespace
}  // namespace zelto
