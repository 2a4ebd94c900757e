// The stdio protocol as a client sees it, byte by byte: protocol errors,
// version negotiation, nothing before initialize, batches only under the
// version that had them, ping answered while a watch waits on a slow
// site, and a server whose client went away ending with its calls unrun.
#include <gtest/gtest.h>

#include <fstream>

#include "answer.h"
#include "core/json.h"
#include "fixture_server.h"
#include "runs_fixture.h"
#include "server_process.h"

namespace zelto::mcp_test {
namespace {

class Stdio : public ::testing::Test {
 protected:
  void SetUp() override {
    runs_ = std::make_unique<RunsFolder>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::vector<std::string> args() const { return {"serve", "--runs", runs_->runs().string()}; }
  std::vector<std::string> env() const { return {"ZELTO_DATA=" + runs_->data().string()}; }
  std::unique_ptr<RunsFolder> runs_;
};

int code_of(const Json& reply) {
  return reply["error"]["code"].get<int>();
}

TEST_F(Stdio, AnswersProtocolErrorsWithTheirCodes) {
  ServerProcess s(args(), env());
  s.send_line("this is not json");
  auto garbage = s.next();
  ASSERT_TRUE(garbage);
  EXPECT_EQ(code_of(*garbage), -32700);
  EXPECT_TRUE((*garbage)["id"].is_null());

  Json early = s.request("tools/list", Json::object(), 1);
  EXPECT_EQ(code_of(early), -32600) << "nothing but initialize and ping before initialization";
  EXPECT_EQ(s.request("ping", Json::object(), 2)["result"], Json::object());

  Json init = s.request("initialize",
                        {{"protocolVersion", "2024-11-05"}, {"capabilities", Json::object()}}, 3);
  EXPECT_EQ(init["result"]["protocolVersion"], "2024-11-05");
  EXPECT_EQ(init["result"]["serverInfo"],
            Json({{"name", "zelto"}, {"title", "Zelto"}, {"version", ZELTO_VERSION}}))
      << "the program's version, as the window's status bar shows it";
  EXPECT_EQ(init["result"]["capabilities"], Json({{"tools", {{"listChanged", false}}}}));

  EXPECT_EQ(code_of(s.request("resources/list", Json::object(), 4)), -32601);
  EXPECT_EQ(code_of(s.request("prompts/list", Json::object(), 5)), -32601);
  EXPECT_EQ(code_of(s.request("tools/call", {{"arguments", Json::object()}}, 6)), -32602);
  EXPECT_EQ(code_of(s.request("tools/call", {{"name", "nope"}}, 7)), -32602);
  s.send_line(R"({"jsonrpc": "1.0", "id": 8, "method": "ping"})");
  EXPECT_EQ(code_of(*s.next_reply()), -32600);
  s.send_line(R"([{"jsonrpc": "2.0", "id": 9, "method": "ping"}])");
  auto batch = s.next_reply();
  EXPECT_EQ(code_of(*batch), -32600) << "no batches under 2024-11-05";

  Json refused =
      s.request("tools/call", {{"name", "findings"}, {"arguments", {{"crawl_id", "../x"}}}}, 10);
  EXPECT_EQ(refused["result"]["isError"], true);
  EXPECT_EQ(refused["result"]["content"][0]["text"], "crawl_id must be one of list_crawls");
  Json listed = s.request("tools/call", {{"name", "list_crawls"}}, 11);
  EXPECT_EQ(listed["result"]["isError"], false);
  EXPECT_EQ(listed["result"]["content"][0]["text"], "[]");
  EXPECT_FALSE(listed["result"].contains("structuredContent")) << "only objects are structured";
  EXPECT_EQ(s.wait(), 0) << "the end of input ends the server";
}

// A ping whose line is exactly `length` bytes long, padded in its params.
std::string ping_line(int id, std::size_t length) {
  const std::string head = R"({"jsonrpc": "2.0", "id": )" + std::to_string(id) +
                           R"(, "method": "ping", "params": {"pad": ")";
  const std::string tail = "\"}}";
  return head + std::string(length - head.size() - tail.size(), 'x') + tail;
}

// The line limit is exact: a request of 16 MiB is answered, one byte more
// is a parse error with a null id, and the line after it is read as usual.
TEST_F(Stdio, ALineOverTheLimitIsAParseErrorAndTheNextLineIsRead) {
  constexpr std::size_t LIMIT = 16u << 20;
  ServerProcess s(args(), env());
  s.initialize();
  struct Case {
    std::size_t length;
    bool answered;
  } cases[] = {{LIMIT - 1, true}, {LIMIT, true}, {LIMIT + 1, false}, {LIMIT + 70000, false}};
  int id = 100;
  for (const Case& c : cases) {
    s.send_line(ping_line(++id, c.length));
    auto reply = s.next_reply(60);
    ASSERT_TRUE(reply) << c.length;
    if (c.answered) {
      EXPECT_EQ((*reply)["id"], id) << c.length;
      EXPECT_EQ((*reply)["result"], Json::object()) << c.length;
    } else {
      EXPECT_EQ(code_of(*reply), -32700) << c.length;
      EXPECT_TRUE((*reply)["id"].is_null()) << c.length;
    }
    EXPECT_EQ(s.request("ping", Json::object(), ++id)["result"], Json::object())
        << "the line after one of " << c.length << " bytes";
  }
  s.close_input();
  EXPECT_EQ(s.wait(), 0);
}

// A tools/call whose arguments hold `depth` arrays, one inside the other.
std::string nested_call(int id, int depth) {
  return R"({"jsonrpc": "2.0", "id": )" + std::to_string(id) +
         R"(, "method": "tools/call", "params": {"name": "list_crawls", "arguments": {"x": )" +
         std::string(depth, '[') + std::string(depth, ']') + "}}}";
}

// Arguments nested past the reader's bound are a parse error that says so,
// and the server goes on reading; nesting within it reaches the tool.
TEST_F(Stdio, ARequestNestedPastTheBoundIsAParseErrorAndTheNextLineIsRead) {
  ServerProcess s(args(), env());
  s.initialize();
  struct Case {
    int depth;
    bool answered;
  } cases[] = {{500, true}, {600, false}, {100000, false}};
  int id = 200;
  for (const Case& c : cases) {
    s.send_line(nested_call(++id, c.depth));
    auto reply = s.next_reply(60);
    ASSERT_TRUE(reply) << c.depth << " deep: the server ended";
    if (c.answered) {
      EXPECT_EQ((*reply)["id"], id) << c.depth;
      EXPECT_TRUE(reply->contains("result")) << c.depth << " deep: " << dumps(*reply);
    } else {
      EXPECT_EQ(code_of(*reply), -32700) << c.depth;
      EXPECT_TRUE((*reply)["id"].is_null()) << c.depth;
      EXPECT_NE((*reply)["error"]["message"].get<std::string>().find("nests deeper than 512"),
                std::string::npos)
          << (*reply)["error"]["message"];
    }
    EXPECT_EQ(s.request("ping", Json::object(), ++id)["result"], Json::object())
        << "the line after one nesting " << c.depth << " arrays";
  }
  s.close_input();
  EXPECT_EQ(s.wait(), 0);
}

TEST_F(Stdio, NegotiatesTheVersionAndTakesBatchesOnlyUnderTheirOwn) {
  ServerProcess newest(args(), env());
  Json init = newest.request("initialize", {{"protocolVersion", "1999-01-01"}}, 1);
  EXPECT_EQ(init["result"]["protocolVersion"], "2025-11-25");

  ServerProcess old(args(), env());
  old.initialize("2025-03-26");
  // One message per line: the batch is one line.
  old.send(Json::array({{{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}},
                        {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}},
                        {{"jsonrpc", "2.0"},
                         {"id", 3},
                         {"method", "tools/call"},
                         {"params", {{"name", "list_crawls"}}}}}));
  auto replies = old.next_reply();
  ASSERT_TRUE(replies && replies->is_array());
  ASSERT_EQ(replies->size(), 2u);
  EXPECT_EQ((*replies)[0]["id"], 2);
  EXPECT_EQ((*replies)[1]["result"]["isError"], false);
  old.send_line("[]");
  EXPECT_EQ(code_of(*old.next_reply()), -32600);
}

TEST_F(Stdio, PingIsAnsweredWhileAWatchWaitsOnASlowSite) {
  testkit::FixtureServer site;
  site.answer("/robots.txt", testkit::Answer::with_status(404));
  testkit::Answer slow = testkit::Answer::html("<title>Slow</title><p>slow page</p>");
  slow.delay = 4;
  site.answer("/slow", slow);
  runs_->crawl("127.0.0.1-1", site.url("/"), "full", "1");
  // A finished crawl has its ledger, which the comparison reads.
  runs_->write("127.0.0.1-1", "ledger.json", R"({"mode": "full", "completeness_score": 1})");
  std::filesystem::path list = runs_->root / "watch.txt";
  std::ofstream(list) << site.url("/slow") << "\n";

  ServerProcess s(args(), env());
  s.initialize();
  s.send({{"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "tools/call"},
          {"params",
           {{"name", "watch"},
            {"arguments",
             {{"site_url", site.url("/")},
              {"watch_list_path", list.string()},
              {"previous_crawl_id", "127.0.0.1-1"}}},
            {"_meta", {{"progressToken", "w1"}}}}}});
  auto progress = s.next(20);
  ASSERT_TRUE(progress);
  EXPECT_EQ((*progress)["method"], "notifications/progress");
  EXPECT_EQ((*progress)["params"]["progressToken"], "w1");
  // Wait until the crawl is held by the slow page, then ping.
  for (int i = 0; i < 600 && site.requests_to("/slow").empty(); ++i) ::usleep(50000);
  ASSERT_FALSE(site.requests_to("/slow").empty());
  s.send({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "ping"}});
  auto pong = s.next_reply(3);
  ASSERT_TRUE(pong);
  EXPECT_EQ((*pong)["id"], 2) << "the ping is answered before the watch ends";
  auto done = s.next_reply(90);
  ASSERT_TRUE(done);
  EXPECT_EQ((*done)["id"], 1);
  const Json& result = (*done)["result"];
  if (result["isError"] == true) {
    // Without the change alerts module the third step is not available yet.
    EXPECT_TRUE(result["content"][0]["text"].get<std::string>().starts_with("Not available yet: "))
        << dumps(result);
  } else {
    EXPECT_TRUE(
        result["structuredContent"]["crawl_id"].get<std::string>().starts_with("127.0.0.1-"));
  }
}

TEST_F(Stdio, ACancelledWatchStopsAndGetsNoAnswer) {
  testkit::FixtureServer site;
  testkit::Answer slow = testkit::Answer::html("<p>slow</p>");
  slow.delay = 30;
  site.answer("/slow", slow);
  runs_->crawl("127.0.0.1-1", site.url("/"), "full", "1");
  std::filesystem::path list = runs_->root / "watch.txt";
  std::ofstream(list) << site.url("/slow") << "\n";
  ServerProcess s(args(), env());
  s.initialize();
  s.send({{"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "tools/call"},
          {"params",
           {{"name", "watch"},
            {"arguments",
             {{"site_url", site.url("/")},
              {"watch_list_path", list.string()},
              {"previous_crawl_id", "127.0.0.1-1"}}}}}});
  for (int i = 0; i < 600 && site.requests_to("/slow").empty(); ++i) ::usleep(50000);
  ASSERT_FALSE(site.requests_to("/slow").empty());
  // A call queued behind the watch, cancelled before its turn, is dropped too.
  s.send({{"jsonrpc", "2.0"},
          {"id", 2},
          {"method", "tools/call"},
          {"params", {{"name", "list_crawls"}}}});
  s.send(
      {{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 2}}}});
  s.send(
      {{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 1}}}});
  // The next call is served at once: the watch gave way.
  s.send({{"jsonrpc", "2.0"},
          {"id", 3},
          {"method", "tools/call"},
          {"params", {{"name", "list_crawls"}}}});
  auto next = s.next_reply(15);
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["id"], 3) << "no answer for the cancelled requests";
}

// A client that sent many calls and then closed both pipes is gone: the
// server drops the calls still queued and cancels the running one, where it
// once ran them all (minutes of work) for no one. The running call is a
// watch held by a page that answers only after 30 s, with 10,000 calls
// queued behind it.
TEST_F(Stdio, AClientThatClosedBothPipesEndsTheServerWithItsQueuedCallsUnrun) {
  testkit::FixtureServer site;
  testkit::Answer slow = testkit::Answer::html("<p>slow</p>");
  slow.delay = 30;
  site.answer("/slow", slow);
  runs_->crawl("127.0.0.1-1", site.url("/"), "full", "1");
  std::filesystem::path list = runs_->root / "watch.txt";
  std::ofstream(list) << site.url("/slow") << "\n";
  ServerProcess s(args(), env());
  s.initialize();
  s.send({{"jsonrpc", "2.0"},
          {"id", 1},
          {"method", "tools/call"},
          {"params",
           {{"name", "watch"},
            {"arguments",
             {{"site_url", site.url("/")},
              {"watch_list_path", list.string()},
              {"previous_crawl_id", "127.0.0.1-1"}}}}}});
  for (int i = 0; i < 600 && site.requests_to("/slow").empty(); ++i) ::usleep(50000);
  ASSERT_FALSE(site.requests_to("/slow").empty());
  std::string calls;
  for (int id = 2; id < 10002; ++id) {
    calls += dumps(Json{{"jsonrpc", "2.0"},
                        {"id", id},
                        {"method", "tools/call"},
                        {"params", {{"name", "list_crawls"}}}}) +
             "\n";
  }
  calls.pop_back();
  s.send_line(calls);
  s.close_input();
  s.close_output();
  // The slow page alone would hold the watch for 30 s, the queue longer.
  EXPECT_TRUE(s.exits_within(20)) << "the server still runs the calls of a client that is gone";
}

}  // namespace
}  // namespace zelto::mcp_test
