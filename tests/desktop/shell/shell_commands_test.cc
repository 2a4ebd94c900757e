// Shell-only commands through the command table: self-test commands, the
// window commands on Linux, and the sleep on a worker.
#include <gtest/gtest.h>

#include <map>

#include "fake_engine.h"
#include "stub_window.h"

namespace zelto::shell {
namespace {

using Json = nlohmann::json;
using namespace testing;

using Vars = std::map<std::string, std::string>;

// Sends commands to a Shell as a page would and checks the answers, the files written and the
// calls StubWindow recorded. ShellFixture owns everything the shell refers to, and shell is
// declared last so that it is built after those members and destroyed before them. The environment
// lookup reads the fixture's vars at each call, so a test can add ZELTO_SELFTEST_OUT once the
// temporary folder exists. That lookup holds a pointer to the fixture, which therefore has to stay
// where it was built.
struct ShellFixture {
  explicit ShellFixture(Vars vars)
      : vars(std::move(vars)),
        shell(fake.engine(), fake.bridge(), sink, window,
              [this](const std::string& name) -> std::optional<std::string> {
                // A plain vars would name the constructor's parameter here, which is not captured
                // and has already been moved from.
                auto it = this->vars.find(name);
                if (it == this->vars.end()) return std::nullopt;
                return it->second;
              }) {}
  std::map<std::string, std::string> vars;
  FakeEngine fake{"echo '[]'"};
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  StubWindow window;
  Shell shell;
};

TEST(ShellCommands, SelftestModeAnswersTheValueOrNull) {
  ShellFixture unset(Vars{}), empty(Vars{{"ZELTO_SELFTEST", ""}}),
      bad(Vars{{"ZELTO_SELFTEST", "a\xff"}});
  EXPECT_EQ(call(unset.shell, "selftest_mode", Json::object()).value, "null");
  EXPECT_EQ(call(empty.shell, "selftest_mode", Json::object()).value, "\"\"");
  // The byte 0xFF never occurs in UTF-8, so this value could not be put into JSON text; it is
  // answered like an unset variable.
  EXPECT_EQ(call(bad.shell, "selftest_mode", Json::object()).value, "null") << "not valid Unicode";
}

TEST(ShellCommands, SnapshotAndReportLieBesideTheReportPath) {
  ShellFixture f(Vars{{"ZELTO_SELFTEST", "1"}});
  f.vars["ZELTO_SELFTEST_OUT"] = (f.fake.root() / "r.json").string();
  EXPECT_TRUE(call(f.shell, "selftest_snapshot", {{"name", "a b_c.d/é-1"}, {"html", "<p>"}}).ok);
  // Space, underscore, dot, slash and é are dropped while letters, digits and the hyphen stay: "a
  // b_c.d/é-1" becomes abcd-1.
  EXPECT_EQ(read_text(f.fake.root() / "snapshot-abcd-1.html"), "<p>");
  // A snapshot leaves the program running; it is the report that ends it, with status 0.
  EXPECT_FALSE(f.window.exited);
  EXPECT_TRUE(call(f.shell, "selftest_report", {{"report", "{\"ok\": true}"}}).ok);
  EXPECT_EQ(read_text(f.fake.root() / "r.json"), "{\"ok\": true}");
  EXPECT_TRUE(f.window.exited);
  EXPECT_EQ(f.window.exit_status, 0);
}

TEST(ShellCommands, ReportIntoAMissingFolderStillExits) {
  ShellFixture f(Vars{{"ZELTO_SELFTEST", "1"}});
  f.vars["ZELTO_SELFTEST_OUT"] = (f.fake.root() / "no" / "r.json").string();
  // The lost report is not an error to the caller. The exit must still follow, since the report
  // command is what ends a self-test run.
  EXPECT_TRUE(call(f.shell, "selftest_report", {{"report", "x"}}).ok);
  EXPECT_TRUE(f.window.exited);
  EXPECT_FALSE(fs::exists(f.fake.root() / "no"));
}

TEST(ShellCommands, DevelopmentReportPathIsInTheEngineFolder) {
  ShellFixture f(Vars{{"ZELTO_SELFTEST", "1"}});
  call(f.shell, "selftest_report", {{"report", "dev"}});
  EXPECT_EQ(read_text(f.fake.dir() / "app" / "selftest-report.json"), "dev");
}

TEST(ShellCommands, WindowCommandsOnLinux) {
  ShellFixture f(Vars{});
  EXPECT_EQ(call(f.shell, "menubar", {{"title", "Crawling"}, {"line1", "a"}, {"line2", "b"}}).value,
            "null");
  EXPECT_FALSE(f.shell.flags().crawling) << "no menu bar on Linux";
  call(f.shell, "stay_in_menubar", {{"on", true}});
  EXPECT_TRUE(f.shell.flags().stay);
  call(f.shell, "stay_in_menubar", {{"on", false}});
  EXPECT_FALSE(f.shell.flags().stay);
  EXPECT_EQ(call(f.shell, "pet_show_main", Json::object()).value, "null");
  EXPECT_EQ(f.window.shown, 1);
}

TEST(ShellCommands, SelftestCommandsAreRefusedOutsideSelftest) {
  ShellFixture f(Vars{});
  // The output path is set although ZELTO_SELFTEST is not, so the missing files below show that
  // the path alone does not switch these commands on.
  f.vars["ZELTO_SELFTEST_OUT"] = (f.fake.root() / "r.json").string();
  const std::vector<std::pair<std::string, Json>> calls = {
      {"selftest_note", {{"note", "x"}}},
      {"selftest_sleep", {{"ms", 1}}},
      {"selftest_snapshot", {{"name", "a"}, {"html", "<p>"}}},
      {"selftest_screenshot", {{"name", "a"}}},
      {"selftest_report", {{"report", "x"}}},
  };
  for (const auto& [command, args] : calls) {
    Answer a = call(f.shell, command, args);
    EXPECT_FALSE(a.ok) << command;
    EXPECT_EQ(a.value, "The command " + command + " only works while Zelto runs its self-test.");
  }
  EXPECT_FALSE(f.window.exited);
  EXPECT_FALSE(fs::exists(f.fake.root() / "r.json"));
  EXPECT_FALSE(fs::exists(f.fake.root() / "snapshot-a.html"));
  // selftest_mode is not refused like the others: outside a self-test it answers null.
  EXPECT_EQ(call(f.shell, "selftest_mode", Json::object()).value, "null");
}

TEST(ShellCommands, ANewRunsFolderIsConfirmedInTheShellsOwnDialog) {
  ShellFixture f(Vars{});
  // The script appends its words to a file at each start, so the file shows whether the engine ran
  // and how often.
  f.fake.write_host("echo \"$@\" >> \"$ZELTO_DATA/asked\"; echo '{\"runs\": \"/new\"}'");
  Json set = {{"cmd", "location"}, {"action", "set"}, {"arg", "/new"}, {"input", ""}};
  // StubWindow answers the question at once with this value, so it has to be set before the call.
  f.window.confirms = false;
  Answer refused = call(f.shell, "store", set);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "The crawls stay where they are: the new folder was not confirmed.");
  EXPECT_FALSE(fs::exists(f.fake.data() / "asked")) << "no engine process started";
  ASSERT_EQ(f.window.asked.size(), 1u);
  EXPECT_NE(f.window.asked[0].find("/new"), std::string::npos);

  f.window.confirms = true;
  Answer done = call(f.shell, "store", set);
  EXPECT_TRUE(done.ok) << done.value;
  // Comparing the whole file shows that exactly one process ran: the refused call left no line,
  // and a second start would have added one.
  EXPECT_EQ(read_text(f.fake.data() / "asked"), "location set /new\n");
  Json get = {{"cmd", "location"}, {"action", "get"}, {"arg", ""}, {"input", ""}};
  EXPECT_TRUE(call(f.shell, "store", get).ok);
  // The two questions are those of the refused and the confirmed set; get added none.
  EXPECT_EQ(f.window.asked.size(), 2u) << "only set asks";
}

TEST(ShellCommands, SleepAnswersAfterItsWait) {
  ShellFixture f(Vars{{"ZELTO_SELFTEST", "1"}});
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call(f.shell, "selftest_sleep", {{"ms", 200}}).value, "null");
  // Only the lower bound is checked, because a busy machine may answer much later. The steady
  // clock cannot be set back during the wait.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

}  // namespace
}  // namespace zelto::shell
