// The module's command line through the real engine host: the tools and
// call modes print exactly one JSON line, and refused command lines exit 2.
#include <gtest/gtest.h>

#include "core/json.h"
#include "front/mcp/mcp.h"
#include "runs_fixture.h"
#include "server_process.h"

namespace zelto::mcp_test {
namespace {

// The fixture gives a test a RunsFolder named after that test, and call() feeds a tool name and a
// text on standard input to one run of the command line. Output is compared as raw text where the
// exact line matters and parsed where only some fields do. A tool's refusal still exits with 0 and
// is told apart by its "ok" and "kind" fields; status 2 is kept for a command line that can't be
// read.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    runs_ = std::make_unique<RunsFolder>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  Ran call(const std::string& tool, const std::string& input) {
    return run_mcp({"call", tool, "--runs", runs_->runs().string()}, input,
                   {"ZELTO_DATA=" + runs_->data().string()});
  }
  std::unique_ptr<RunsFolder> runs_;
};

TEST_F(CommandLine, CallPrintsOneLineOfOkDataKindError) {
  struct Case {
    const char* tool;
    const char* input;
    const char* line;
  };
  // The first row holds two mistakes, a limit of "+3" and a crawl that doesn't exist, and only the
  // limit is reported, so the row also fixes which check comes first. Empty or blank input counts
  // as no arguments.
  const std::vector<Case> cases = {
      {"findings", R"({"limit":"+3","crawl_id":"x"})",
       R"({"ok": false, "kind": "tool", "error": "limit must be an integer"})"},
      {"findings", R"({"crawl_id":"../x"})",
       R"({"ok": false, "kind": "tool", "error": "crawl_id must be one of list_crawls"})"},
      {"list_crawls", "", R"({"ok": true, "data": []})"},
      {"list_crawls", "  \n", R"({"ok": true, "data": []})"},
      {"", "{}", R"({"ok": false, "kind": "tool", "error": "no tool named "})"},
      {"list_crawls", "[]",
       R"({"ok": false, "kind": "tool", "error": "arguments must be an object"})"},
      {"page", R"({"crawl_id":"caf\u00e9…"})",
       R"({"ok": false, "kind": "tool", "error": "url is required"})"},
  };
  for (const Case& c : cases) {
    Ran r = call(c.tool, c.input);
    EXPECT_EQ(r.status, 0) << c.input;
    EXPECT_EQ(r.out, std::string(c.line) + "\n") << c.tool << " " << c.input;
  }
  // Text that isn't JSON gives kind "internal", not "tool". Only the start of the message is
  // compared.
  Ran word = call("list_crawls", "hello");
  Json line = loads(word.out);
  EXPECT_EQ(line["kind"], "internal");
  EXPECT_TRUE(line["error"].get<std::string>().starts_with("ParseError: ")) << word.out;

  // Non-ASCII: escaped in a refusal, kept in a success.
  runs_->crawl("caf\xC3\xA9-1", "https://caf\xC3\xA9.test/", "full", "");
  Ran missing = call("crawl_summary", "{\"crawl_id\": \"caf\xC3\xA9-2\"}");
  EXPECT_NE(missing.out.find("caf\\u00e9-2"), std::string::npos) << missing.out;
  Ran found = call("crawl_summary", "{\"crawl_id\": \"caf\xC3\xA9-1\"}");
  EXPECT_NE(found.out.find("https://caf\xC3\xA9.test/"), std::string::npos) << found.out;
}

TEST_F(CommandLine, ToolsPrintsTheSameTableTheServerLists) {
  Ran r = run_mcp({"tools"}, "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(loads(r.out), mcp::tool_table());
  // The first newline must be the last character, so a second line or a missing line end both
  // fail.
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
}

TEST_F(CommandLine, RefusedCommandLinesExitWithTwoAndPrintNothing) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"list"}, {"call", "a", "b"}, {"--nope"}}) {
    Ran r = run_mcp(args, "");
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zelto::mcp_test
