// The data, runs and downloads folders as the environment and location.json
// decide them, the Claude settings path, and run folder names from callers.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "folders/paths/paths.h"
#include "scratch.h"

namespace zelto::paths {
namespace {
using testing::EnvGuard;
using testing::ScratchDir;

const std::optional<std::string> kUnset;

// One environment for default_folders. Paths starting "@" are inside the
// scratch folder; location.json text is written into the data folder.
struct FolderCase {
  const char* why;
  std::optional<std::string> zelto_data, zelto_runs, xdg;
  std::optional<std::string> location;  // text of <data>/location.json
  std::string runs, data;               // expected
};

std::string in(const ScratchDir& s, const std::string& p) {
  return p.starts_with("@") ? (s.path() / p.substr(1)).string() : p;
}

TEST(DefaultFolders, EnvironmentTable) {
  const FolderCase cases[] = {
      {"nothing set: the home data folder", kUnset, kUnset, kUnset, kUnset,
       "@home/.local/share/Zelto/runs", "@home/.local/share/Zelto"},
      {"XDG_DATA_HOME is the base", kUnset, kUnset, "@xdg", kUnset, "@xdg/Zelto/runs",
       "@xdg/Zelto"},
      {"an empty XDG_DATA_HOME counts as unset", kUnset, kUnset, "", kUnset,
       "@home/.local/share/Zelto/runs", "@home/.local/share/Zelto"},
      {"ZELTO_DATA decides the data folder", "@d", kUnset, "@xdg", kUnset, "@d/runs", "@d"},
      {"an empty ZELTO_DATA counts as unset", "", kUnset, "@xdg", kUnset, "@xdg/Zelto/runs",
       "@xdg/Zelto"},
      {"ZELTO_RUNS is taken unchanged, even when missing", kUnset, "/no/such/runs", "@xdg", kUnset,
       "/no/such/runs", "@xdg/Zelto"},
      {"both set", "@d", "@r", kUnset, kUnset, "@r", "@d"},
      {"location.json naming an existing folder", "@d", kUnset, kUnset,
       R"({"runs": "@moved", "other": 1})", "@moved", "@d"},
      {"location.json naming a missing folder", "@d", kUnset, kUnset, R"({"runs": "@gone"})",
       "@d/runs", "@d"},
      {"location.json whose top level is a list", "@d", kUnset, kUnset, R"(["@moved"])", "@d/runs",
       "@d"},
      {"location.json that is not JSON", "@d", kUnset, kUnset, "{runs:", "@d/runs", "@d"},
      {"location.json with runs not text", "@d", kUnset, kUnset, R"({"runs": 5})", "@d/runs", "@d"},
      {"location.json with an empty runs", "@d", kUnset, kUnset, R"({"runs": ""})", "@d/runs",
       "@d"},
      {"location.json with a byte-order mark", "@d", kUnset, kUnset,
       "\xEF\xBB\xBF{\"runs\": \"@moved\"}", "@d/runs", "@d"},
      {"location.json not UTF-8", "@d", kUnset, kUnset, "{\"runs\": \"@mo\xFF\"}", "@d/runs", "@d"},
      {"an empty ZELTO_RUNS lets the file decide", "@d", "", kUnset, R"({"runs": "@moved"})",
       "@moved", "@d"},
      {"location.json under the XDG data folder", kUnset, kUnset, "@xdg", R"({"runs": "@moved"})",
       "@moved", "@xdg/Zelto"},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDir s;
    std::filesystem::create_directories(s / "moved");
    EnvGuard env;
    env.set("HOME", in(s, "@home"));
    env.put("ZELTO_DATA", c.zelto_data ? std::optional(in(s, *c.zelto_data)) : kUnset);
    env.put("ZELTO_RUNS", c.zelto_runs ? std::optional(in(s, *c.zelto_runs)) : kUnset);
    env.put("XDG_DATA_HOME", c.xdg ? std::optional(in(s, *c.xdg)) : kUnset);
    if (c.location) {
      std::string text = *c.location;
      for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
        text.replace(at, 1, s.str() + "/");
      }
      testing::write_text(std::filesystem::path(in(s, c.data)) / "location.json", text);
    }

    // The caller's folder does not matter on Linux.
    Folders f = default_folders("/opt/e/app");
    EXPECT_EQ(f.runs, in(s, c.runs));
    EXPECT_EQ(f.data, in(s, c.data));

    // Absent variables are filled in for child processes; present ones,
    // even empty, keep their value.
    EXPECT_EQ(testing::env("ZELTO_RUNS"),
              c.zelto_runs ? std::optional(in(s, *c.zelto_runs)) : std::optional(f.runs));
    EXPECT_EQ(testing::env("ZELTO_DATA"),
              c.zelto_data ? std::optional(in(s, *c.zelto_data)) : std::optional(f.data));
    EXPECT_FALSE(std::filesystem::exists(f.data) && !c.location)
        << "default_folders must not create folders";
  }
}

TEST(DefaultFolders, HomeFromUserDatabaseWhenHomeIsUnset) {
  EnvGuard env;
  env.unset("HOME");
  env.unset("XDG_DATA_HOME");
  env.unset("ZELTO_DATA");
  env.unset("ZELTO_RUNS");
  std::string data = app_data_dir();
  EXPECT_TRUE(data.ends_with("/.local/share/Zelto")) << data;
  EXPECT_NE(data.front(), '.');
}

TEST(DataDir, ZeltoDataThenPlatformFolder) {
  ScratchDir s;
  EnvGuard env;
  env.set("XDG_DATA_HOME", s.str());
  env.set("ZELTO_DATA", "");
  EXPECT_EQ(data_dir(), s.str() + "/Zelto");
  env.set("ZELTO_DATA", "/d");
  EXPECT_EQ(data_dir(), "/d");
  EXPECT_EQ(app_data_dir(), s.str() + "/Zelto");  // app_data_dir ignores ZELTO_DATA
}

TEST(InsideApp, OnlyInsideAPackagedMacApplication) {
  EXPECT_TRUE(inside_app("/Applications/Zelto.app/Contents/Resources/engine/app"));
  EXPECT_TRUE(inside_app("\\Applications\\Zelto.app\\Contents\\Resources\\engine\\app"));
  EXPECT_TRUE(inside_app("/x/Zelto.app/Contents/./Resources/y/../engine"));
  EXPECT_FALSE(inside_app("/usr/lib/Zelto/engine/app"));
}

TEST(ClaudeConfigPath, XdgConfigHomeThenHome) {
  EnvGuard env;
  env.set("HOME", "/home/user");
  env.unset("XDG_CONFIG_HOME");
  EXPECT_EQ(claude_config_path(), "/home/user/.config/Claude/claude_desktop_config.json");
  env.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(claude_config_path(), "/home/user/.config/Claude/claude_desktop_config.json");
  env.set("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(claude_config_path(), "/cfg/Claude/claude_desktop_config.json");
}

// downloads_dir with a stand-in "xdg-user-dir" first on PATH.
struct DownloadsCase {
  const char* why;
  std::string tool;  // script body; empty: no tool on PATH
  bool env;
  std::string expected;  // "@" = scratch folder
};

TEST(DownloadsDir, ToolAnswersAndFallbacks) {
  const DownloadsCase cases[] = {
      {"ZELTO_DOWNLOADS decides", "echo @dl", true, "/zd"},
      {"env false ignores ZELTO_DOWNLOADS", "echo '  @dl  '", false, "@dl"},
      {"an answer that is the home folder is refused", "echo @home", false, "@home/Downloads"},
      {"an answer that does not exist is refused", "echo @none", false, "@home/Downloads"},
      {"an empty answer is refused", "exit 3", false, "@home/Downloads"},
      {"no tool on PATH", "", false, "@home/Downloads"},
  };
  for (const DownloadsCase& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchDir s;
    auto at = [&](std::string t) {
      for (auto p = t.find('@'); p != std::string::npos; p = t.find('@', p + 1)) {
        t.replace(p, 1, s.str() + "/");
      }
      return t;
    };
    std::filesystem::create_directories(s / "dl");
    std::filesystem::create_directories(s / "home");
    std::filesystem::create_directories(s / "bin");
    if (!c.tool.empty()) testing::write_program(s / "bin/xdg-user-dir", at(c.tool));
    EnvGuard env;
    env.set("PATH", (s / "bin").string());
    env.set("HOME", (s / "home").string());
    env.set("ZELTO_DOWNLOADS", "/zd");
    std::string expected = at(c.expected);
    if (expected.ends_with("/")) expected.pop_back();
    EXPECT_EQ(downloads_dir(c.env), expected);
  }
}

TEST(RunFolder, RefusesNamesThatAreNotOneFolder) {
  for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc", "a\\b", "x\ny"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(run_folder("/runs", bad), UnsafeNameError);
  }
  EXPECT_EQ(run_folder("/runs", "example.com-2025-03-05"), "/runs/example.com-2025-03-05");
  try {
    run_folder("/runs", "../x");
  } catch (const UnsafeNameError& e) {
    EXPECT_NE(std::string(e.what()).find("run name"), std::string::npos) << e.what();
  }
}

TEST(RunFolder, UsesTheRunsFolderOfTheEnvironment) {
  EnvGuard env;
  env.set("ZELTO_RUNS", "/r");
  env.set("ZELTO_DATA", "/d");
  EXPECT_EQ(run_folder("site-1"), "/r/site-1");
  EXPECT_THROW(run_folder("a/../../b"), UnsafeNameError);
}

}  // namespace
}  // namespace zelto::paths
