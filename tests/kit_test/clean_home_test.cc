// The clean home every test program runs in: where HOME and XDG_* point,
// the ZELTO_* settings gone, a file left there named and cleared, and a
// test's own home given back at its end. The whole program is run again
// with a test that leaves a file, and must fail.
#include "clean_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "child_process.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

TEST(CleanHome, HomeAndBaseFoldersPointIntoIt) {
  const fs::path home = clean_home();
  EXPECT_EQ(env("HOME"), home.string());
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "XDG_RUNTIME_DIR"}) {
    EXPECT_TRUE(env(name).starts_with(home.string() + "/")) << name << " is " << env(name);
    EXPECT_TRUE(fs::is_directory(env(name))) << name;
  }
  EXPECT_EQ(env("XDG_DATA_DIRS"), "/usr/local/share:/usr/share");
  EXPECT_EQ(env("ZELTO_DATA"), "") << "the caller's settings do not reach the tests";
}

TEST(CleanHome, AFileLeftThereIsNamedAndCleared) {
  fs::create_directories(fs::path(env("XDG_CONFIG_HOME")) / "autostart");
  std::ofstream(fs::path(env("XDG_CONFIG_HOME")) / "autostart" / "x.desktop") << "x";
  fs::create_directories(fs::path(env("HOME")) / ".pki");
  EXPECT_EQ(left_in_home(), (std::vector<std::string>{".config/autostart/x.desktop", ".pki"}));
  EXPECT_TRUE(left_in_home().empty()) << "cleared for the next test";
  EXPECT_TRUE(fs::is_directory(env("XDG_CONFIG_HOME")));
}

TEST(CleanHome, AnOwnHomeLastsUntilTheTestEnds) {
  const fs::path own = own_home();
  EXPECT_EQ(env("HOME"), own.string());
  EXPECT_TRUE(env("XDG_CONFIG_HOME").starts_with(own.string() + "/"));
  std::ofstream(fs::path(env("XDG_CONFIG_HOME")) / "settings") << "x";
  EXPECT_TRUE(left_in_home().empty()) << "a file in the test's own home is inside its folders";
  EXPECT_EQ(env("HOME"), clean_home().string());
}

// Run again by the next test: leaves a file in the clean home.
TEST(CleanHome, DISABLED_LeavesAFile) {
  std::ofstream(fs::path(env("XDG_DATA_HOME")) / "left-behind") << "x";
}

TEST(CleanHome, AProgramWhoseTestLeavesAFileFails) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  Finished ran = run_to_end(
      self, {"--gtest_also_run_disabled_tests", "--gtest_filter=CleanHome.DISABLED_LeavesAFile"});
  EXPECT_NE(ran.status, 0);
  EXPECT_NE(ran.err.find("CleanHome.DISABLED_LeavesAFile left files outside its temporary folders"),
            std::string::npos)
      << ran.err;
  EXPECT_NE(ran.err.find("  .local/share/left-behind\n"), std::string::npos) << ran.err;
}

}  // namespace
}  // namespace zelto::testkit
