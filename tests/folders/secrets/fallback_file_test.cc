// secrets.json: where it lies, what a damaged file reads as, its written
// form and permissions, and how keeping and removing change it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "../paths/scratch.h"
#include "folders/secrets/secrets.h"

namespace zelto::secrets {
namespace {
namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::ScratchDir;

// Runs the secret store in its file-only mode, with ZELTO_DATA aimed at a scratch folder, and
// compares the exact bytes, permission bits and modification time of secrets.json. Tests either
// seed the file with raw text and call secret_set, secret_get or secret_delete, or use
// _linux_file_read and _linux_file_write directly. SetUp only names the data folder and does not
// create it, so a test can see whether a call makes one.
class FallbackFile : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("ZELTO_DATA", (dir_ / "data").string());
    env_.set("ZELTO_SECRETS_FILE", "1");
  }
  fs::path file() const { return dir_ / "data/secrets.json"; }
  std::string text() const { return testing::read_text(file()); }
  static mode_t mode_of(const fs::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }
  ScratchDir dir_;
  EnvGuard env_;
};

TEST_F(FallbackFile, LiesInTheDataFolder) {
  EXPECT_EQ(_linux_file(), file().string());
  // An empty ZELTO_DATA counts as unset, so the path falls back to XDG_DATA_HOME with a Zelto
  // folder under it.
  env_.set("ZELTO_DATA", "");
  env_.set("XDG_DATA_HOME", (dir_ / "xdg").string());
  EXPECT_EQ(_linux_file(), (dir_ / "xdg/Zelto/secrets.json").string());
}

TEST_F(FallbackFile, UnusableContentReadsAsAnEmptyMapping) {
  EXPECT_EQ(_linux_file_read(), Json::object()) << "missing file";
  // Covers empty text, a cut-off object, a byte order mark before a valid object, a byte that is
  // not UTF-8, and two valid documents that are not objects.
  const char* bad[] = {"",        "{\"a\": ", "\xEF\xBB\xBF{\"a\": \"b\"}", "{\"a\": \"\xFF\"}",
                       "[\"a\"]", "\"text\""};
  for (const char* content : bad) {
    testing::write_text(file(), content);
    EXPECT_EQ(_linux_file_read(), Json::object()) << content;
  }
  // The last bad text is still on disk, and a directory cannot be created where a regular file
  // stands.
  fs::remove(file());
  fs::create_directories(file());  // a folder in the file's place
  EXPECT_EQ(_linux_file_read(), Json::object());
  EXPECT_EQ(secret_get("a"), std::nullopt);
}

TEST_F(FallbackFile, WrittenFormIsOneEscapedAsciiLine) {
  Json d = Json::object();
  d["quote\"back\\slash"] = "line\nfeed\ttab\r\b\f\x01";
  // The last character lies above U+FFFF, so its ASCII escape needs a surrogate pair: U+1F600
  // becomes d83d then de00.
  d["non-ascii"] = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // é € 😀
  d["n"] = 5;
  _linux_file_write(d);
  EXPECT_EQ(text(), R"({"quote\"back\\slash": "line\nfeed\ttab\r\b\f\u0001", )"
                    R"("non-ascii": "\u00e9\u20ac\ud83d\ude00", "n": 5})");
  EXPECT_EQ(_linux_file_read(), d);
  _linux_file_write(Json::object());
  EXPECT_EQ(text(), "{}");
}

TEST_F(FallbackFile, FirstSecretMakesFolderAndPrivateFile) {
  // With the mask cleared, the 0600 checked below must come from the store itself and not from the
  // caller's umask.
  mode_t old = umask(0);
  EXPECT_TRUE(secret_set("k", "v", "label"));
  umask(old);
  EXPECT_EQ(text(), R"({"k": "v"})");
  EXPECT_EQ(mode_of(file()), 0600u);
}

TEST_F(FallbackFile, KeepingReplacesInPlaceAndLeavesOtherMembersAlone) {
  testing::write_text(file(), R"({"a": "1", "hand": 42, "b": "2"})");
  ASSERT_TRUE(secret_set("a", "one", ""));
  // An existing member keeps its place and a new one goes to the end; the number 42 stays a number
  // in the file, though secret_get returns it as text.
  ASSERT_TRUE(secret_set("c", "three", ""));
  EXPECT_EQ(text(), R"({"a": "one", "hand": 42, "b": "2", "c": "three"})");
  EXPECT_EQ(secret_get("hand"), "42");
}

TEST_F(FallbackFile, RemovingAnAbsentItemDoesNotTouchTheFile) {
  testing::write_text(file(), R"({"a": "1"})");
  // Backdating by an hour makes a rewrite visible even on a coarse file clock; the time is then
  // read back in case the file system rounds it.
  fs::last_write_time(file(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto before = fs::last_write_time(file());
  secret_delete("zzz");
  EXPECT_EQ(fs::last_write_time(file()), before);
  secret_delete("a");
  EXPECT_EQ(text(), "{}");
  EXPECT_EQ(mode_of(file()), 0600u);
}

TEST_F(FallbackFile, RemovingWithoutADataFolderMakesNothing) {
  secret_delete("a");
  EXPECT_FALSE(fs::exists(dir_ / "data"));
}

TEST_F(FallbackFile, ADamagedFileIsKeptAsideNotLost) {
  testing::write_text(file(), "{\"old\": \"v\", broken");
  ASSERT_TRUE(secret_set("new", "x", ""));
  EXPECT_EQ(text(), R"({"new": "x"})");
  EXPECT_EQ(testing::read_text(dir_ / "data/secrets.json.unreadable"), "{\"old\": \"v\", broken");
}

}  // namespace
}  // namespace zelto::secrets
