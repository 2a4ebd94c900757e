// The shared table of shell words (shell_words.json, also read by the
// page's tests): for each command and argument set, the engine words and
// input the engine process really receives, or the error text.
#include <gtest/gtest.h>

#include <fstream>

#include "fake_engine.h"
#include "stub_window.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using namespace testing;

// Prints the words and the input it received as one JSON line (jq starts
// in a tenth of python's time, and the table runs it once a case).
constexpr const char* kEcho = "exec jq -cRs --args '{words: $ARGS.positional, input: .}' -- \"$@\"";

// Follows commands from the page's side to the engine process and checks the words and input that
// arrive there, or the refusal. The table test runs an engine that echoes what it received as
// JSON, so the comparison is with the real process arguments. The other tests run one that creates
// a file named started, whose absence shows that no process ran. A missing table file makes
// Json::parse throw, so the table test cannot pass without it.
Json load_cases() {
  std::ifstream in(std::string(ZELTO_TEST_DATA) + "/shell_words.json");
  return Json::parse(in);
}

TEST(ShellWords, SharedTable) {
  FakeEngine fake(kEcho);
  auto sink = std::make_shared<RecordingSink>();
  StubWindow window;
  Shell shell(fake.engine(), fake.bridge(), sink, window,
              [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  for (const auto& c : load_cases()) {
    std::string label = c["command"].get<std::string>() + " " + c["args"].dump() + " " +
                        c.value("why", std::string());
    Answer a = call(shell, c["command"], c["args"]);
    // A case has one of three forms, tried in this order: error expects a refusal with that text,
    // answer compares the reply itself, and the rest compare the echoed words and input.
    if (c.contains("error")) {
      EXPECT_FALSE(a.ok) << label;
      EXPECT_EQ(a.value, c["error"].get<std::string>()) << label;
      continue;
    }
    ASSERT_TRUE(a.ok) << label << ": " << a.value;
    if (c.contains("answer")) {
      EXPECT_EQ(Json::parse(a.value), c["answer"]) << label;
      continue;
    }
    Json got;
    if (c["command"] == "run_job") {
      std::uint64_t id = Json::parse(a.value);
      // The reply to run_job is only the job's id. The echo goes to the sink as a line, which is
      // complete once the job has ended.
      ASSERT_TRUE(sink->wait_end(id)) << label;
      auto lines = sink->lines_of(id);
      ASSERT_EQ(lines.size(), 1u) << label;
      got = Json::parse(lines[0]);
      EXPECT_EQ(got["input"], "") << label << ": jobs read the null device";
    } else {
      // Two parses are needed: the reply is a JSON string, and the text inside it is the JSON line
      // the engine printed.
      got = Json::parse(Json::parse(a.value).get<std::string>());
      EXPECT_EQ(got["input"], c.value("input", std::string())) << label;
    }
    EXPECT_EQ(got["words"], c["words"]) << label;
  }
}

TEST(ShellWords, RefusedCallsStartNoProcess) {
  FakeEngine fake("touch \"$ZELTO_DATA/started\"; echo '{}'");
  auto sink = std::make_shared<RecordingSink>();
  StubWindow window;
  Shell shell(fake.engine(), fake.bridge(), sink, window,
              [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  // Words are matched with their case: Get is refused here, although store accepts get.
  EXPECT_FALSE(
      call(shell, "store", {{"cmd", "schedule"}, {"action", "Get"}, {"arg", ""}, {"input", ""}})
          .ok);
  EXPECT_FALSE(call(shell, "ranges", {{"action", "Status"}}).ok);
  EXPECT_FALSE(call(shell, "ask", {{"question", "q"}, {"menu", "[]"}}).ok);
  EXPECT_FALSE(call(shell, "run_job", {{"kind", "Crawl"}, {"args", Json::array()}}).ok);
  EXPECT_FALSE(fs::exists(fake.data() / "started"));
  // A valid call with the same engine must create the file; otherwise its absence above would
  // prove nothing.
  EXPECT_TRUE(call(shell, "sites", Json::object()).ok);
  EXPECT_TRUE(fs::exists(fake.data() / "started"));
}

TEST(ShellWords, CommandsFromOtherViewsAreRefused) {
  FakeEngine fake("touch \"$ZELTO_DATA/started\"; echo '{}'");
  auto sink = std::make_shared<RecordingSink>();
  StubWindow window;
  Shell shell(fake.engine(), fake.bridge(), sink, window,
              [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  // View names are matched exactly, so Main does not pass for main.
  for (std::string view : {"", "popup", "Main"}) {
    Answer a = call(shell, "sites", Json::object(), view);
    EXPECT_FALSE(a.ok) << view;
    EXPECT_EQ(a.value,
              "The command sites was refused because it did not come from a Zelto window.");
  }
  EXPECT_FALSE(fs::exists(fake.data() / "started"));
  // The same command from the main view goes through, so the refusals above were due to the view
  // alone.
  EXPECT_TRUE(call(shell, "sites", Json::object(), "main").ok);
}

TEST(ShellWords, ThePetViewGetsOnlyThePetCommands) {
  FakeEngine fake("touch \"$ZELTO_DATA/started\"; echo '{}'");
  auto sink = std::make_shared<RecordingSink>();
  StubWindow window;
  Shell shell(fake.engine(), fake.bridge(), sink, window,
              [](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  for (std::string command : {"sites", "run_job", "quit_now", "selftest_report", "store"}) {
    // run_job and store come without their arguments, yet the error is about the view: the view is
    // checked before the arguments.
    Answer a = call(shell, command, Json::object(), "pet");
    EXPECT_FALSE(a.ok) << command;
    EXPECT_EQ(a.value, "The command " + command + " is not one the pet window uses.");
  }
  EXPECT_FALSE(fs::exists(fake.data() / "started"));
  // StubWindow does nothing for pet_fit and pet_window, so only the acceptance of these commands
  // is checked.
  EXPECT_TRUE(call(shell, "pet_fit", {{"w", 10}, {"h", 10}}, "pet").ok);
  EXPECT_TRUE(call(shell, "pet_show_main", Json::object(), "pet").ok);
  EXPECT_TRUE(call(shell, "pet_window", {{"on", false}}, "pet").ok);
}

}  // namespace
}  // namespace zelto::shell
