// "tools" over the real engine host, in a home folder of its own: the
// terminal command's link and Zelto's entry in Claude Desktop's settings,
// what they refuse to touch, and what they say when the command is not
// found.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// GoogleTest builds a fresh fixture for each test, so an environment entry that a test changes on
// its `engine`, such as PATH or ZELTO_CLI, does not carry over to the next one.
class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    home = engine.root() / "home";
    fs::create_directories(home);
    cli = engine.root() / "bin" / "zelto";
    fs::create_directories(cli.parent_path());
    // The temporary stream closes at the end of the statement, so the file is on disk before an
    // engine runs. It gets no execute permission here: the tests need it to be found, not run.
    std::ofstream(cli) << "#!/bin/sh\n";
    engine.env()["HOME"] = home.string();
    // Must match the folder settings() builds its path from, or the tests would look at a
    // different file than the engine writes.
    engine.env()["XDG_CONFIG_HOME"] = (home / ".config").string();
    engine.env()["ZELTO_CLI"] = cli.string();
    // Points at a loopback port where no Ollama is expected, so "running" stays false even on a
    // machine that has one running.
    engine.env()["ZELTO_OLLAMA_URL"] = "http://127.0.0.1:9";
  }
  // EXPECT_EQ lets the test go on after a failed run, so a null value comes back instead of
  // parsing output that may be no JSON. Lookups such as s["cli"]["installed"] then give null and
  // fail their own checks. Tests that expect a refusal call engine.run directly.
  json ask(const std::string& action) {
    Answer a = engine.run({"tools", action});
    EXPECT_EQ(a.status, 0) << a.err;
    return a.status == 0 ? json::parse(a.out) : json();
  }
  fs::path settings() const { return home / ".config" / "Claude" / "claude_desktop_config.json"; }
  Engine engine;
  fs::path home, cli;
};

TEST_F(Tools, TheTerminalCommandIsLinkedAndUnlinked) {
  json s = ask("status");
  EXPECT_EQ(s["cli"]["installed"], false);
  EXPECT_EQ(s["cli"]["available"], true);
  EXPECT_EQ(s["claude_code"], "claude mcp add zelto -- " + cli.string() + " mcp");
  // The inner {"mcp"} becomes a one-element array, so the expected "args" is ["mcp"] and not a
  // plain string.
  EXPECT_EQ(s["entry"], (json{{"command", cli.string()}, {"args", {"mcp"}}}));
  EXPECT_EQ(s["ollama"]["running"], false);
  s = ask("cli-install");
  EXPECT_EQ(s["cli"]["installed"], true);
  EXPECT_EQ(fs::read_symlink(home / ".local" / "bin" / "zelto"), cli);
  s = ask("cli-remove");
  EXPECT_EQ(s["cli"]["installed"], false);
  // symlink_status looks at the link itself. A plain exists() follows it and would also call a
  // dangling link gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(home / ".local" / "bin" / "zelto")));
}

// Node.js is looked for on the program search path, not assumed missing.
TEST_F(Tools, NodeIsFoundOnTheSearchPath) {
  const fs::path with = engine.root() / "with-node";
  fs::create_directories(with);
  std::ofstream(with / "node") << "#!/bin/sh\n";
  // A file made through ofstream normally has no execute bit; owner_all adds it, so the file can
  // count as a program.
  fs::permissions(with / "node", fs::perms::owner_all);
  // The search path holds this one folder, so a node installed elsewhere on the machine cannot
  // make the test pass.
  engine.env()["PATH"] = with.string();
  EXPECT_EQ(ask("status")["node"], true);
}

TEST_F(Tools, AFileOfAnotherProgramIsNeverReplaced) {
  fs::create_directories(home / ".local" / "bin");
  std::ofstream(home / ".local" / "bin" / "zelto") << "someone else's";
  Answer a = engine.run({"tools", "cli-install"});
  EXPECT_NE(a.status, 0);
  EXPECT_NE(a.err.find("is not Zelto's"), std::string::npos) << a.err;
  std::ifstream in(home / ".local" / "bin" / "zelto");
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(kept, "someone else's");
  // Removing leaves it too.
  ask("cli-remove");
  // ask() has also required exit status 0: removal passes over the foreign file quietly, while
  // install fails on it.
  EXPECT_TRUE(fs::is_regular_file(home / ".local" / "bin" / "zelto"));
}

TEST_F(Tools, ClaudeDesktopGetsOneEntryAndKeepsItsFileBeside) {
  fs::create_directories(settings().parent_path());
  // Another server and an unrelated setting, to show that adding and removing the entry merges
  // into the file rather than rewriting it from nothing.
  const json before = {{"mcpServers", {{"other", {{"command", "x"}}}}}, {"theme", "dark"}};
  std::ofstream(settings()) << before.dump();
  json s = ask("claude-add");
  EXPECT_EQ(s["claude"]["added"], true);
  json now = json::parse(std::ifstream(settings()));
  EXPECT_EQ(now["theme"], "dark");
  EXPECT_EQ(now["mcpServers"]["other"], before["mcpServers"]["other"]);
  EXPECT_EQ(now["mcpServers"]["zelto"]["args"], json{"mcp"});
  // The copy sits in the same folder, with the suffix added to the full file name. Both sides are
  // compared as parsed JSON, so spacing and key order do not matter.
  EXPECT_EQ(json::parse(std::ifstream(settings().string() + ".before-zelto")), before);
  s = ask("claude-remove");
  EXPECT_EQ(s["claude"]["added"], false);
  now = json::parse(std::ifstream(settings()));
  EXPECT_FALSE(now["mcpServers"].contains("zelto"));
  EXPECT_TRUE(now["mcpServers"].contains("other"));
}

// The settings file may hold other servers' keys: it keeps its own
// permissions, and one Zelto makes is its owner's alone.
TEST_F(Tools, TheSettingsFileKeepsItsPermissions) {
  // Reads the file's permissions anew at each call; the mask drops anything beyond the permission
  // bits.
  const auto mode = [&] { return fs::status(settings()).permissions() & fs::perms::mask; };
  ask("claude-add");
  // No settings file existed before this call, so this is the mode of one the engine created:
  // 0600.
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
  // 0640 differs from the 0600 of a newly made file, so a rewrite that fell back to the default
  // would show.
  fs::permissions(settings(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ask("claude-remove");
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(settings(), fs::perms::owner_read | fs::perms::owner_write);
  ask("claude-add");
  EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
  // A missing copy fails here too: its status carries perms::unknown, which has the others_read
  // bit set.
  EXPECT_EQ(
      fs::status(settings().string() + ".before-zelto").permissions() & fs::perms::others_read,
      fs::perms::none);
}

TEST_F(Tools, ASettingsFileThatIsNotJsonIsLeftAlone) {
  fs::create_directories(settings().parent_path());
  std::ofstream(settings()) << "{broken";
  Answer a = engine.run({"tools", "claude-add"});
  EXPECT_NE(a.status, 0);
  EXPECT_NE(a.err.find("nothing was changed"), std::string::npos) << a.err;
  std::ifstream in(settings());
  std::string kept((std::istreambuf_iterator<char>(in)), {});
  // Compared as raw text, since the content cannot be parsed.
  EXPECT_EQ(kept, "{broken");
}

// The terminal command exists; only its file was not found where the
// engine looked, and the answer says so and where it looked.
TEST_F(Tools, WithoutTheTerminalCommandTheActionsSayWhereItWasLookedFor) {
  // The "nowhere" folder is never created, so neither the file nor its parent exists.
  const fs::path nowhere = engine.root() / "nowhere" / "zelto";
  engine.env()["ZELTO_CLI"] = nowhere.string();
  // Status still succeeds without the command; it reports it as unavailable and leaves out the
  // entry, which would have no path to name.
  json s = ask("status");
  EXPECT_EQ(s["cli"]["available"], false);
  EXPECT_FALSE(s.contains("entry"));
  for (const char* action : {"cli-install", "claude-add"}) {
    Answer a = engine.run({"tools", action});
    EXPECT_EQ(a.status, 1) << action;
    EXPECT_EQ(a.err.find("Not available yet"), std::string::npos) << a.err;
    EXPECT_EQ(a.err, "The zelto terminal command was not found at " + nowhere.string() +
                         " (ZELTO_CLI): nothing was changed. Point ZELTO_CLI at the zelto file, or "
                         "reinstall Zelto.\n")
        << action;
  }
}

}  // namespace
}  // namespace zelto::testing
