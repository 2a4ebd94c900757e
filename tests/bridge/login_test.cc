// "alerts" over the real engine host, in a home folder of its own: Open at
// Login writes and removes the XDG autostart entry, never touches another
// program's file, and the switches take on or off only.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Each test runs the engine as a process whose HOME and XDG_CONFIG_HOME point under the engine's
// own root, so entry() names the file the switch writes. Runs that must succeed go through ask();
// the refusals call engine.run directly to read the status and the error text. The tests that need
// an entry written skip when app() is not built.
class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    home = engine.root() / "home";
    fs::create_directories(home);
    engine.env()["HOME"] = home.string();
    engine.env()["XDG_CONFIG_HOME"] = (home / "config").string();
  }
  // A failed run is recorded as a test failure and gives a null json, so its output is not parsed
  // and a later check of a field fails instead of throwing.
  json ask(const Words& words) {
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    return a.status == 0 ? json::parse(a.out) : json();
  }
  fs::path entry() const { return home / "config" / "autostart" / "app.zelto.companion.desktop"; }
  // The program the entry starts: the build tree's, beside the engine.
  fs::path app() const {
    // weakly_canonical folds the ".." steps without needing the program to exist, so the tests can
    // ask whether it does: /b/x/y/engine gives /b/bin/zelto-app. The folded form is also the text
    // looked for in the Exec line.
    return fs::weakly_canonical(fs::path(Engine::bridge_path()).parent_path() / ".." / ".." /
                                "bin" / "zelto-app");
  }
  Engine engine;
  fs::path home;
};

TEST_F(Login, TurningOnWritesTheAutostartEntryAndOffRemovesIt) {
  if (!fs::exists(app()))
    GTEST_SKIP() << app() << " is not built here (a build without the desktop).";
  json r = ask({"alerts", "get"});
  EXPECT_EQ(r["login"], false);
  EXPECT_EQ(r["menubar"], false);
  EXPECT_EQ(r["alerts"], json::array()) << "no property looked at yet";
  EXPECT_EQ(r["unread"], 0);

  r = ask({"alerts", "login", "on"});
  EXPECT_EQ(r["login"], true);
  const std::string text = file_text(entry());
  EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
  // The leading newline pins Exec to the start of a line, and the quotes keep a path with spaces
  // one argument.
  EXPECT_NE(text.find("\nExec=\"" + app().string() + "\" --menubar\n"), std::string::npos) << text;
  EXPECT_EQ(fs::status(entry()).permissions() & fs::perms::others_write, fs::perms::none);
  EXPECT_EQ(ask({"alerts", "get"})["login"], true);
  // Turning it on twice leaves one entry, as it was.
  ask({"alerts", "login", "on"});
  EXPECT_EQ(file_text(entry()), text);

  r = ask({"alerts", "login", "off"});
  EXPECT_EQ(r["login"], false);
  EXPECT_FALSE(fs::exists(entry()));
  // Off when already off is no failure.
  EXPECT_EQ(ask({"alerts", "login", "off"})["login"], false);
}

TEST_F(Login, WithoutXdgConfigHomeTheEntryGoesUnderHome) {
  if (!fs::exists(app()))
    GTEST_SKIP() << app() << " is not built here (a build without the desktop).";
  // entry() still names the folder under "config", so the expected path is spelled out below.
  engine.env().erase("XDG_CONFIG_HOME");
  EXPECT_EQ(ask({"alerts", "login", "on"})["login"], true);
  EXPECT_TRUE(fs::is_regular_file(home / ".config" / "autostart" / "app.zelto.companion.desktop"));
}

TEST_F(Login, AnEntryOfAnotherProgramIsNeverReplacedOrRemoved) {
  fs::create_directories(entry().parent_path());
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // engine runs.
  std::ofstream(entry()) << "[Desktop Entry]\nExec=someone-else\n";
  for (const char* value : {"on", "off"}) {
    Answer a = engine.run({"alerts", "login", value});
    EXPECT_EQ(a.status, 1) << value;
    EXPECT_NE(a.err.find("is not Zelto's: nothing was changed"), std::string::npos) << a.err;
    EXPECT_EQ(file_text(entry()), "[Desktop Entry]\nExec=someone-else\n");
  }
  // The file exists, yet login reads off: the answer depends on whose entry it is, not on its
  // presence.
  EXPECT_EQ(ask({"alerts", "get"})["login"], false);
}

TEST_F(Login, AnEntryTheDesktopSwitchedOffReadsAsOff) {
  if (!fs::exists(app()))
    GTEST_SKIP() << app() << " is not built here (a build without the desktop).";
  ask({"alerts", "login", "on"});
  // Appended, so the rest of the entry stays as the engine wrote it and only the Hidden key can
  // turn the answer to off.
  std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(ask({"alerts", "get"})["login"], false);
  // Turning it on again writes Zelto's entry afresh.
  EXPECT_EQ(ask({"alerts", "login", "on"})["login"], true);
}

TEST_F(Login, SwitchesNeedOnOrOffAndTheAlertWordsAnswerTheRecord) {
  // Status 2 answers a missing or unknown word, unlike the 1 of a refused change.
  const std::vector<std::pair<Words, int>> cases = {
      {{"alerts", "login"}, 2},  {{"alerts", "login", "yes"}, 2}, {{"alerts", "menubar"}, 2},
      {{"alerts", "check"}, 0},  {{"alerts", "clear"}, 0},        {{"alerts", "read"}, 0},
      {{"alerts", "snooze"}, 2},
  };
  for (const auto& [words, status] : cases) {
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, status) << words.back() << ": " << a.err;
    if (status == 0) {
      EXPECT_EQ(json::parse(a.out)["login"], false) << words.back();
    }
  }
  EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(Login, MenuBarAndDockChangeNothingOnLinux) {
  for (const char* word : {"menubar", "dock"}) {
    // The run must still end with status 0, as ask() checks; only the values stay put.
    json r = ask({"alerts", word, "on"});
    EXPECT_EQ(r["menubar"], false) << word;
    EXPECT_EQ(r["dock"], true) << word;
  }
}

}  // namespace
}  // namespace zelto::testing
