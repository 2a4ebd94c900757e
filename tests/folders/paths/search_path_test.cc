// Completing PATH with the places of user-installed tools, and finding a
// browser on it.
#include <gtest/gtest.h>

#include <filesystem>

#include "folders/paths/paths.h"
#include "scratch.h"

namespace zelto::paths {
namespace {
namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::ScratchDir;

// What this machine's own /usr/local/bin and /opt/homebrew/bin add.
std::string system_additions(const std::string& present) {
  std::string add;
  for (const char* dir : {"/usr/local/bin", "/opt/homebrew/bin"}) {
    bool listed = (":" + present + ":").find(std::string(":") + dir + ":") != std::string::npos;
    if (fs::is_directory(dir) && !listed) add += std::string(":") + dir;
  }
  return add;
}

TEST(CompletePath, AddsExistingCandidatesAtTheEndAndDropsEmptyEntries) {
  ScratchDir home;
  fs::create_directories(home / ".local/bin");
  fs::create_directories(home / ".volta/bin");
  EnvGuard env;
  env.set("HOME", home.str());
  env.set("PATH", "/usr/bin::/bin");
  complete_path();
  EXPECT_EQ(*testing::env("PATH"), "/usr/bin:/bin" + system_additions("/usr/bin:/bin") + ":" +
                                       home.str() + "/.volta/bin:" + home.str() + "/.local/bin");
}

TEST(CompletePath, NothingToAddKeepsThePathExactly) {
  ScratchDir home;
  EnvGuard env;
  env.set("HOME", home.str());
  env.set("PATH", "/usr/local/bin::/opt/homebrew/bin");
  complete_path();
  EXPECT_EQ(*testing::env("PATH"), "/usr/local/bin::/opt/homebrew/bin");
}

TEST(CompletePath, ComparesEntriesAsExactText) {
  if (!fs::is_directory("/usr/local/bin")) GTEST_SKIP() << "this machine has no /usr/local/bin";
  ScratchDir home;
  EnvGuard env;
  env.set("HOME", home.str());
  env.set("PATH", "/usr/local/bin/:/opt/homebrew/bin");
  complete_path();
  EXPECT_EQ(*testing::env("PATH"), "/usr/local/bin/:/opt/homebrew/bin:/usr/local/bin");
}

TEST(CompletePath, TakesTheNewestNvmNode) {
  ScratchDir home;
  fs::path nvm = home / ".nvm/versions/node";
  for (const char* v : {"v9.11.2", "v18.9.1", "v18.17.0", "system", "v20.0.0-rc"}) {
    fs::create_directories(nvm / v / "bin");
  }
  EnvGuard env;
  env.set("HOME", home.str());
  env.set("PATH", "/usr/local/bin:/opt/homebrew/bin");
  complete_path();
  // 20.0.0-rc has the key 20, 0, 0 and is the newest.
  EXPECT_EQ(*testing::env("PATH"),
            "/usr/local/bin:/opt/homebrew/bin:" + (nvm / "v20.0.0-rc/bin").string());
  fs::remove_all(nvm / "v20.0.0-rc");
  env.set("PATH", "/usr/local/bin:/opt/homebrew/bin");
  complete_path();
  // 18.17 is above 18.9.
  EXPECT_EQ(*testing::env("PATH"),
            "/usr/local/bin:/opt/homebrew/bin:" + (nvm / "v18.17.0/bin").string());
}

// Browsers: a folder of stand-in executables as the whole PATH.
struct BrowserCase {
  const char* why;
  std::vector<const char*> present;  // executables in the folder
  std::optional<std::string> path;   // expected chrome_path, by name
  std::string launch_key;            // "executable_path" or "channel"
};

TEST(Browser, CandidatesInTableOrder) {
  const BrowserCase cases[] = {
      {"only chromium-browser", {"chromium-browser"}, "chromium-browser", "executable_path"},
      {"google-chrome and chromium", {"google-chrome", "chromium"}, "google-chrome", "channel"},
      {"only google-chrome-stable", {"google-chrome-stable"}, "google-chrome-stable", "channel"},
      {"chromium before chromium-browser",
       {"chromium-browser", "chromium"},
       "chromium",
       "executable_path"},
      {"nothing", {}, std::nullopt, "channel"},
  };
  for (const BrowserCase& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDir s;
    for (const char* name : c.present) testing::write_program(s / name, "exit 0");
    EnvGuard env;
    env.set("PATH", s.str());
    auto expected = c.path ? std::optional((s / *c.path).string()) : std::nullopt;
    EXPECT_EQ(chrome_path(), expected);
    EXPECT_EQ(chrome_installed(), c.path.has_value());
    EXPECT_EQ(chrome_channel(), "chrome");
    Json launch = chrome_launch();
    ASSERT_EQ(launch.size(), 1u);
    EXPECT_TRUE(launch.contains(c.launch_key)) << launch.dump();
    if (c.launch_key == "executable_path") {
      EXPECT_EQ(launch[c.launch_key], *expected);
    }
    if (c.launch_key == "channel") {
      EXPECT_EQ(launch[c.launch_key], "chrome");
    }
  }
}

TEST(Browser, SkipsFoldersAndFilesThatCannotRun) {
  ScratchDir s;
  fs::create_directories(s / "a/chromium");                // a folder
  testing::write_text(s / "b/chromium", "not a program");  // not executable
  testing::write_program(s / "c/chromium", "exit 0");
  EnvGuard env;
  env.set("PATH", (s / "missing").string() + ":" + (s / "a").string() + ":" + (s / "b").string() +
                      ":" + (s / "c").string());
  EXPECT_EQ(chrome_path(), (s / "c/chromium").string());
  auto all = _linux_browsers();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_FALSE(all[0].channel.has_value());
}

TEST(Browser, TextsOnLinux) {
  EXPECT_EQ(CHROME_NAME, "Google Chrome or Chromium");
  EXPECT_EQ(CHROME_MISSING,
            "neither Google Chrome nor Chromium is installed on " + std::string(THIS));
}

TEST(Browser, FindsDebianChromium) {
  if (!fs::exists("/usr/bin/chromium")) GTEST_SKIP() << "Debian's chromium is not installed";
  EnvGuard env;
  env.set("PATH", "/usr/bin:/bin");
  EXPECT_EQ(chrome_launch(), Json({{"executable_path", "/usr/bin/chromium"}}));
}

}  // namespace
}  // namespace zelto::paths
