// The secret store with stand-in "secret-tool" programs (missing, failing,
// hanging, recording what they were given), the file-only switch, and two
// processes changing the fallback file at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "../paths/scratch.h"
#include "folders/secrets/secrets.h"

namespace zelto::secrets {
namespace {
namespace fs = std::filesystem;
using testing::EnvGuard;
using testing::ScratchDir;

// Checks how the store divides work between secret-tool and the fallback file by putting a shell
// script of that name first on PATH. The script logs what it was given and then behaves as the
// test asks: succeeds, fails, prints a value or hangs. Tests compare those logs, the text of
// secrets.json and LAST_ERROR after each call. The environment, LAST_ERROR and TOOL_LIMIT are
// shared by the whole process, so the fixture or the test sets them before relying on them.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class SecretStore : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "bin");
    env_.set("ZELTO_DATA", (dir_ / "data").string());
    env_.set("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
    env_.unset("ZELTO_SECRETS_FILE");
    LAST_ERROR = "";
  }
  // A stand-in secret-tool: records its arguments (one a line), standard
  // input and environment in the scratch folder, then runs `then`.
  void tool(const std::string& then) {
    std::string log = dir_.str();
    // Every run overwrites the three logs, so they describe the latest call only. Standard input
    // is read to its end before `then` starts, and the exit status of `then` becomes the tool's
    // own.
    testing::write_program(dir_ / "bin/secret-tool",
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + log +
                               "/args\ncat > " + log + "/stdin\nenv > " + log + "/env\n" + then);
  }
  // Leaves only the scratch folder on PATH, so a secret-tool installed on the machine cannot be
  // found either.
  void no_tool() { env_.set("PATH", (dir_ / "bin").string()); }
  std::string file_text() { return testing::read_text(dir_ / "data/secrets.json"); }
  std::string logged(const char* name) { return testing::read_text(dir_ / name); }

  ScratchDir dir_;
  EnvGuard env_;
};

TEST_F(SecretStore, FileOnlyRoundTrip) {
  env_.set("ZELTO_SECRETS_FILE", "1");
  // A tool that would succeed is on PATH, so the missing args log at the end shows that it was not
  // run, rather than that it could not be.
  tool("exit 0");
  struct {
    const char* why;
    std::string value;
    std::optional<std::string> read;
  } cases[] = {
      {"plain", "s3cret", "s3cret"},
      {"surrounding white space is dropped", "  key with spaces \n\t", "key with spaces"},
      {"white space only reads as none", " \n ", std::nullopt},
      {"empty reads as none", "", std::nullopt},
      {"quotes, line breaks and non-ASCII survive", "a\"b\\c\nd \xC3\xA9\xF0\x9F\x98\x80",
       "a\"b\\c\nd \xC3\xA9\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A leftover message shows that a successful save clears LAST_ERROR instead of merely leaving
    // it alone.
    LAST_ERROR = "earlier";
    EXPECT_TRUE(secret_set("item", c.value, "Label"));
    EXPECT_EQ(LAST_ERROR, "");
    EXPECT_EQ(secret_get("item"), c.read);
  }
  // A number too large for 32 bits is accepted as a value and reads back as its plain decimal
  // digits.
  EXPECT_TRUE(secret_set("number", 1234567890123LL, "n"));
  EXPECT_EQ(secret_get("number"), "1234567890123");
  secret_delete("item");
  EXPECT_EQ(secret_get("item"), std::nullopt);
  EXPECT_FALSE(fs::exists(dir_ / "args")) << "the file-only switch must not run secret-tool";
}

TEST_F(SecretStore, OnlyTheValueOneSwitchesToTheFile) {
  // Only the exact text "1" turns the switch on, so with "true" the tool runs and no file appears.
  env_.set("ZELTO_SECRETS_FILE", "true");
  tool("exit 0");
  EXPECT_TRUE(secret_set("item", "v", "l"));
  EXPECT_TRUE(fs::exists(dir_ / "args"));
  EXPECT_FALSE(fs::exists(dir_ / "data/secrets.json"));
}

TEST_F(SecretStore, WithoutTheToolTheFileKeepsTheSecret) {
  no_tool();
  EXPECT_TRUE(secret_set("item", "v1", "l"));
  EXPECT_EQ(LAST_ERROR, "");
  EXPECT_EQ(file_text(), R"({"item": "v1"})");
  EXPECT_EQ(secret_get("item"), "v1");
  secret_delete("item");
  EXPECT_EQ(file_text(), "{}");
}

TEST_F(SecretStore, StoreGivesTheValueOnStandardInputOnly) {
  tool("exit 0");
  // The trailing blank matters: the tool must receive the value untrimmed, since white space is
  // dropped on reading and not on saving.
  const std::string value = "hunter2-\xC3\xA9 tail ";
  EXPECT_TRUE(secret_set("svc.token", value, "Zelto: Service token"));
  EXPECT_EQ(lines(logged("args")),
            (std::vector<std::string>{"store", "--label=Zelto: Service token", "service", "zelto",
                                      "item", "svc.token"}));
  EXPECT_EQ(logged("stdin"), value) << "the value goes on stdin with nothing appended";
  EXPECT_EQ(logged("args").find("hunter2"), std::string::npos);
  EXPECT_EQ(logged("env").find("hunter2"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "data/secrets.json"));

  // An empty label is still passed as an argument, which keeps the positions of the others
  // unchanged.
  EXPECT_TRUE(secret_set("x", "v", ""));
  EXPECT_EQ(lines(logged("args"))[1], "--label=");
}

TEST_F(SecretStore, StoreInTheServiceRemovesTheFilesCopy) {
  testing::write_text(dir_ / "data/secrets.json", R"({"item": "old", "other": "o"})");
  tool("exit 0");
  EXPECT_TRUE(secret_set("item", "new", "l"));
  EXPECT_EQ(file_text(), R"({"other": "o"})");
}

TEST_F(SecretStore, ARefusingToolSendsTheSecretToTheFile) {
  tool("echo 'Cannot create an item in a locked collection' >&2; exit 1");
  EXPECT_TRUE(secret_set("item", "v", "l"));
  // The fallback to the file counts as success, so the tool's complaint does not surface in
  // LAST_ERROR.
  EXPECT_EQ(LAST_ERROR, "");
  EXPECT_EQ(file_text(), R"({"item": "v"})");
}

TEST_F(SecretStore, LookupPrefersTheServiceAndFallsBackToTheFile) {
  testing::write_text(dir_ / "data/secrets.json", R"({"item": " from-file "})");
  struct {
    const char* why;
    std::string tool;
    std::optional<std::string> read;
  } cases[] = {
      {"the service's value wins", "printf ' from-service \\n'", "from-service"},
      {"a failing lookup reads the file", "exit 1", "from-file"},
      {"a blank answer reads the file", "printf '  \\n'", "from-file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case replaces the script. The file's copy has blanks around it, so both failing cases
    // also show that a value from the file is trimmed.
    tool(c.tool);
    EXPECT_EQ(secret_get("item"), c.read);
    EXPECT_EQ(lines(logged("args")),
              (std::vector<std::string>{"lookup", "service", "zelto", "item", "item"}));
  }
}

TEST_F(SecretStore, DeleteClearsTheServiceAndTheFile) {
  testing::write_text(dir_ / "data/secrets.json", R"({"item": "v", "b": "w"})");
  // The tool fails on purpose: the item must leave the file even when clearing the service did not
  // work.
  tool("exit 1");
  LAST_ERROR = "kept";
  secret_delete("item");
  EXPECT_EQ(lines(logged("args")),
            (std::vector<std::string>{"clear", "service", "zelto", "item", "item"}));
  EXPECT_EQ(file_text(), R"({"b": "w"})");
  secret_delete("nowhere");
  EXPECT_EQ(LAST_ERROR, "kept") << "removing never changes LAST_ERROR";
}

TEST_F(SecretStore, AnUnwritableDataFolderIsReported) {
  no_tool();
  // A regular file in the parent's place makes creating the folder fail for every user, while
  // permission bits would not stop root.
  testing::write_text(dir_ / "plain-file", "x");
  env_.set("ZELTO_DATA", (dir_ / "plain-file/data").string());
  EXPECT_FALSE(secret_set("item", "v", "l"));
  std::string prefix =
      "Zelto cannot write " + (dir_ / "plain-file/data/secrets.json").string() + ": ";
  ASSERT_TRUE(LAST_ERROR.starts_with(prefix)) << LAST_ERROR;
  EXPECT_GT(LAST_ERROR.size(), prefix.size());
  // The system's reason after the prefix must be present but is held to 120 bytes.
  EXPECT_LE(LAST_ERROR.size() - prefix.size(), 120u);
  std::string reason = LAST_ERROR;
  EXPECT_EQ(secret_get("item"), std::nullopt);
  secret_delete("item");
  EXPECT_EQ(LAST_ERROR, reason) << "a read or removal after a refused save keeps its reason";

  // The file-only path reports the same failure in the same words.
  env_.set("ZELTO_SECRETS_FILE", "1");
  EXPECT_FALSE(secret_set("item", "v", "l"));
  EXPECT_TRUE(LAST_ERROR.starts_with(prefix));
}

TEST_F(SecretStore, AHangingToolIsStoppedAtTheLimit) {
  EXPECT_EQ(TOOL_LIMIT, std::chrono::seconds(20)) << "the limit the program runs with";
  // The limit is a global, so it is put back after the call for the tests that follow.
  const auto limit = TOOL_LIMIT;
  TOOL_LIMIT = std::chrono::milliseconds(200);
  // With exec the sleep takes the place of the shell, so stopping the tool stops the sleep itself
  // and leaves no child behind.
  tool("exec sleep 60");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(secret_set("item", "v", "l"));
  auto took = std::chrono::steady_clock::now() - start;
  TOOL_LIMIT = limit;
  EXPECT_GE(took, std::chrono::milliseconds(200)) << "stopped before the limit";
  // The bound is loose enough for a slow machine, yet well under the 60 seconds the sleep would
  // take.
  EXPECT_LT(took, std::chrono::seconds(30)) << "the hanging tool was waited out";
  EXPECT_EQ(file_text(), R"({"item": "v"})");
}

// Two processes keep 100 secrets each in the file at the same time; the
// advisory lock around each read-change-write keeps every one.
TEST_F(SecretStore, TwoProcessesWritingAtOnceLoseNothing) {
  env_.set("ZELTO_SECRETS_FILE", "1");
  const int kEach = 100;
  pid_t kids[2];
  for (int k = 0; k < 2; ++k) {
    kids[k] = fork();
    ASSERT_GE(kids[k], 0);
    if (kids[k] == 0) {
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        std::string n = std::to_string(i);
        // The save stands left of && so that it still runs after an earlier one failed.
        ok = secret_set("p" + std::to_string(k) + "-" + n, "value-" + n, "") && ok;
      }
      // Leaves without running destructors or the test framework's exit work, which belong to the
      // parent alone.
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t kid : kids) {
    int status = 0;
    waitpid(kid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Json d = _linux_file_read();
  // The names carry the process number, as in p0-7 and p1-7, so no save replaces another and 200
  // members must remain.
  EXPECT_EQ(d.size(), 2u * kEach);
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < kEach; ++i) {
      std::string item = "p" + std::to_string(k) + "-" + std::to_string(i);
      EXPECT_EQ(d.value(item, ""), "value-" + std::to_string(i)) << item;
    }
  }
}

}  // namespace
}  // namespace zelto::secrets
