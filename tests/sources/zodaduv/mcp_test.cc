// The SEO Gets client against a loopback MCP server built on the official
// SDK (McpServer over StreamableHTTPServerTransport, JSON and event-stream
// answers, tools over several pages), against scripted answers for the
// wording of each failure, and through the protocol's conformance client.
#include <gtest/gtest.h>

#include <csignal>

#include "../../bridge/engine_process.h"
#include "core/files.h"
#include "core/json.h"
#include "core/text.h"
#include "model_server.h"
#include "sources/zodaduv/zodaduv.h"

namespace zelto::zodaduv {
namespace {

namespace fs = std::filesystem;
using zelto::testing::Answer;
using zelto::testing::Engine;
using zelto::testing::JobProcess;

// Runs the engine's zelto_zodaduv module from outside, as a command with words, and checks the
// JSON record it prints and the requests a server received. One server is a Node process built on
// the SDK, which logs what it gets to a file; the other replays a fixed list of answers for cases
// the SDK would not produce. Each test starts its server first, since the client needs its
// address, then writes the key into the client's own data directory. Tests that need Node packages
// skip themselves when these are not installed.
const fs::path NODE_DIR = fs::path(ZELTO_TEST_DATA) / "node";

bool sdk_installed() {
  return fs::exists(NODE_DIR / "node_modules" / "@modelcontextprotocol" / "sdk" / "package.json");
}

// The SDK server as a child process of the test.
struct SdkServer {
  // The server writes one JSON line here for each request, which is how a test sees headers and
  // bodies from another process.
  fs::path log;
  std::unique_ptr<JobProcess> p;
  std::string origin, other;
  // Returns only once the server has printed its ready line, so a client can connect at once;
  // after 20 seconds without it the constructor throws and the test fails.
  SdkServer(const std::string& mode, const std::string& key, int tools = 3, int page = 2,
            const std::string& describe = "") {
    // The process id keeps test runs side by side apart. Within one test two live servers must
    // differ in mode or tool count, as the ones with 0 and 2 tools do below, or they would share a
    // log.
    log = fs::temp_directory_path() / ("zelto-sdk-" + std::to_string(::getpid()) + "-" + mode +
                                       std::to_string(tools) + ".jsonl");
    // A file left by an earlier process with the same id would add its lines to the request
    // counts.
    fs::remove(log);
    std::vector<std::string> w{(NODE_DIR / "server.mjs").string(),
                               "--mode",
                               mode,
                               "--key",
                               key,
                               "--tools",
                               std::to_string(tools),
                               "--page",
                               std::to_string(page),
                               "--log",
                               log.string()};
    if (!describe.empty()) w.insert(w.end(), {"--describe", describe});
    p = std::make_unique<JobProcess>(w, std::map<std::string, std::string>{}, "", "/usr/bin/node");
    auto ready = p->wait_prefix("READY ", std::chrono::seconds(20));
    if (!ready) throw std::runtime_error("the SDK server did not start");
    auto parts = split_whitespace(*ready);
    origin = "http://127.0.0.1:" + parts[1];
    other = "http://127.0.0.2:" + parts[2];
  }
  // The log is removed only after the server was told to stop and given up to 5 seconds to do so.
  ~SdkServer() {
    p->signal(SIGTERM);
    p->finish(std::chrono::seconds(5));
    fs::remove(log);
  }
  std::vector<Json> requests() const {
    std::vector<Json> out;
    for (const auto& l : zelto::testing::file_lines(log)) out.push_back(loads(l));
    return out;
  }
};

struct Client {
  Engine engine;
  // ZELTO_SECRETS_FILE goes with the secrets.json written here, so the tests supply the key as a
  // file. An empty key leaves the file an empty object, which is the state of having no key saved.
  explicit Client(const std::string& url, const std::string& key = "seo-gets-key") {
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
    engine.env()["ZELTO_ZODADUV_MCP"] = url;
    fs::create_directories(engine.data());
    Json keys = Json::object();
    if (!key.empty()) keys["zelto-seogets-key"] = key;
    write_atomic(engine.data() / "secrets.json", dumps(keys));
  }
  Answer run(const std::vector<std::string>& words) {
    std::vector<std::string> w{"-m", "zelto_zodaduv"};
    w.insert(w.end(), words.begin(), words.end());
    return engine.run(w);
  }
  // Expects exit status 0 even where the record says "ok": false: a refused key or a failed tool
  // is a result to report, not a failed command. Empty output gives null, so the test goes on to
  // its own comparison instead of stopping in the parser.
  Json record(const std::vector<std::string>& words) {
    Answer a = run(words);
    EXPECT_EQ(a.status, 0) << a.err;
    return a.out.empty() ? Json(nullptr) : loads(a.out);
  }
};

TEST(SeoGetsSdk, TestListsEveryPageInJsonAndEventStreamModes) {
  if (!sdk_installed()) GTEST_SKIP() << "scripts/setup installs the SDK";
  for (const char* mode : {"json", "sse"}) {
    // Five tools at two to a page make three pages of 2, 2 and 1, hence the five requests counted
    // below.
    SdkServer s(mode, "seo-gets-key", 5, 2);
    Client c(s.origin + "/mcp");
    Json r = c.record({"test"});
    EXPECT_EQ(r, (Json{{"ok", true},
                       {"said", "Connected to SEO Gets Stand-in: 5 tools."},
                       {"tools", {"tool_0", "tool_1", "tool_2", "tool_3", "tool_4"}}}))
        << mode;
    auto reqs = s.requests();
    ASSERT_EQ(reqs.size(), 5u) << "initialize, initialized, three pages";
    const Json& h0 = reqs[0]["headers"];
    // The session id and the agreed protocol version are known only from the answer to initialize,
    // so the first request can't carry them and each later one must.
    EXPECT_FALSE(h0.contains("mcp-session-id"));
    EXPECT_FALSE(h0.contains("mcp-protocol-version"));
    EXPECT_EQ(h0["user-agent"], "ZeltoSEOPlatform");
    EXPECT_EQ(h0["accept"], "application/json, text/event-stream");
    Json note = loads(reqs[1]["body"].get<std::string>());
    // In JSON-RPC a message without an id is a notification, to which the server sends no
    // response.
    EXPECT_FALSE(note.contains("id"));
    EXPECT_FALSE(note.contains("params"));
    for (std::size_t i = 1; i < reqs.size(); ++i) {
      EXPECT_EQ(reqs[i]["headers"]["mcp-protocol-version"], "2025-06-18");
      EXPECT_TRUE(reqs[i]["headers"].contains("mcp-session-id")) << i;
    }
    EXPECT_EQ(loads(reqs[2]["body"].get<std::string>())["params"], Json::object());
    EXPECT_EQ(loads(reqs[3]["body"].get<std::string>())["params"], (Json{{"cursor", "2"}}));
    // The notification takes no number: initialize is 1 and the three list requests are 2, 3 and
    // 4, so the fifth request has id 4.
    EXPECT_EQ(loads(reqs[4]["body"].get<std::string>())["id"], 4);
  }
}

TEST(SeoGetsSdk, CallsAToolThroughAnEventStreamWithANotificationFirst) {
  if (!sdk_installed()) GTEST_SKIP() << "scripts/setup installs the SDK";
  SdkServer s("sse", "k1");
  Client c(s.origin + "/mcp", "k1");
  // The word after the JSON arguments has no effect, and the output is compared to the byte, with
  // its closing newline.
  EXPECT_EQ(
      c.run({"call", "tool_1", R"({"site": "a.com"})", "ignored"}).out,
      R"({"ok": true, "text": "tool_1 for a.com\ndone", "data": {"tool": "tool_1", "site": "a.com"}})"
      "\n");
  Json empty = c.record({"call", "tool_2"});
  EXPECT_EQ(empty["text"], "tool_2 for no site\ndone") << "no JSON text sends an empty object";
  // The text null is accepted as arguments, and the failure the tool reports becomes the error of
  // the record.
  EXPECT_EQ(c.record({"call", "fails", "null"}),
            (Json{{"ok", false}, {"error", "SEO Gets: quota used up"}}));
  Answer tools = c.run({"tools"});
  EXPECT_TRUE(is_ascii(tools.out));
  EXPECT_TRUE(
      tools.out.starts_with("{\n \"ok\": true,\n \"tools\": [\n  {\n   \"name\": \"tool_0\",\n"))
      << tools.out;
  // The accented letter leaves as an escape, which keeps the output pure ASCII whatever the
  // reader's locale.
  EXPECT_NE(tools.out.find("\"description\": \"Tool number 0 \\u00e9\""), std::string::npos);
  EXPECT_NE(tools.out.find("\"input\": {"), std::string::npos);
  // Arguments that don't parse are a failed command: the status is not 0 and nothing is printed,
  // so a caller can't take it for a record.
  Answer bad = c.run({"call", "tool_1", "{not json"});
  EXPECT_NE(bad.status, 0);
  EXPECT_EQ(bad.out, "");
}

TEST(SeoGetsSdk, RefusedKeysWarningsAndRedirectsToAnotherHost) {
  if (!sdk_installed()) GTEST_SKIP() << "scripts/setup installs the SDK";
  // With no tools the right key still connects, which is what the warning about the plans needs.
  SdkServer s("json", "right-key", 0);
  EXPECT_EQ(Client(s.origin + "/mcp", "wrong-key").record({"test"}),
            (Json{{"ok", false},
                  {"error",
                   "SEO Gets refused the MCP key (HTTP 401). Make a new one in SEO Gets, "
                   "Settings, API & MCP Keys."}}));
  EXPECT_EQ(Client(s.origin + "/mcp", "right-key").record({"test"}),
            (Json{{"ok", true},
                  {"level", "warn"},
                  {"said",
                   "Connected, but the key opens no tools. MCP is on the Core and Pro "
                   "plans of SEO Gets."}}));
  Json moved = Client(s.origin + "/moved", "right-key").record({"test"});
  EXPECT_EQ(moved["error"],
            "SEO Gets answered with a page, not MCP: the key may not be valid, "
            "or a firewall is in the way.");
  auto reqs = s.requests();
  ASSERT_GE(reqs.size(), 2u);
  // The log covers both addresses, so its last entry is the request that followed the redirect. It
  // arrives as a GET and without the key, and the answer there is not MCP, which gives the
  // sentence above.
  const Json& there = reqs.back();
  EXPECT_EQ(there["host"], "127.0.0.2");
  EXPECT_EQ(there["method"], "GET");
  EXPECT_EQ(there["authorization"], nullptr) << "no key for another host";
  // This server does offer two tools, so the plan sentence can't come from an empty list as the
  // warning above does; the upgrade text passed as the description is what differs.
  SdkServer plan("json", "k", 2, 5, "Upgrade to a paid plan to use this tool.");
  EXPECT_EQ(Client(plan.origin + "/mcp", "k").record({"test"})["said"],
            "Connected, but SEO Gets asks for a Core or Pro plan to open its MCP tools.");
  Client none(s.origin + "/mcp", "");
  EXPECT_EQ(none.record({"test"}), (Json{{"ok", false}, {"error", "No SEO Gets MCP key saved."}}));
  // No words, a command in capitals and a call without a tool each give the usage line and status
  // 2. The client has no key, yet no case reports that, so the words are judged first.
  for (const std::vector<std::string>& w : {std::vector<std::string>{}, {"TOOLS"}, {"call"}}) {
    Answer u = none.run(w);
    EXPECT_EQ(u.status, 2);
    EXPECT_EQ(u.out, "usage: zelto_zodaduv, see its source\n");
  }
}

// The key's first source is ZELTO_ZODADUV_KEY: it is sent when nothing is
// saved, and in place of a saved key; an empty one leaves the saved key.
TEST(SeoGetsSdk, TheKeyVariableComesBeforeTheSavedKey) {
  if (!sdk_installed()) GTEST_SKIP() << "scripts/setup installs the SDK";
  SdkServer s("json", "right-key", 1);
  const Json connected{
      {"ok", true}, {"said", "Connected to SEO Gets Stand-in: 1 tool."}, {"tools", {"tool_0"}}};
  struct Case {
    const char* saved;
    const char* variable;
    bool ok;
  };
  // The fourth case shows there is no second try: a wrong key in the variable is refused although
  // the saved one is right. The third and the last show that an empty variable counts as none.
  for (const Case& c :
       {Case{"", "right-key", true}, Case{"wrong-key", "right-key", true},
        Case{"right-key", "", true}, Case{"right-key", "wrong-key", false}, Case{"", "", false}}) {
    Client client(s.origin + "/mcp", c.saved);
    client.engine.env()["ZELTO_ZODADUV_KEY"] = c.variable;
    Json r = client.record({"test"});
    SCOPED_TRACE(std::string("saved \"") + c.saved + "\", variable \"" + c.variable + "\"");
    if (c.ok)
      EXPECT_EQ(r, connected);
    else
      EXPECT_EQ(r["ok"], false) << r.dump();
  }
}

TEST(SeoGetsSdk, TheConnectionsKeyTestReportsTheRecordWithoutTools) {
  if (!sdk_installed()) GTEST_SKIP() << "scripts/setup installs the SDK";
  SdkServer s("sse", "k", 1);
  Client c(s.origin + "/mcp", "k");
  Answer ok = c.engine.run({"connections", "key-test", "zodaduv"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  // The same test through the connections command drops the list of tool names; the exact
  // comparison would fail if it came along.
  EXPECT_EQ(loads(ok.out),
            (Json{{"ok", true}, {"said", "Connected to SEO Gets Stand-in: 1 tool."}}));
  Client wrong(s.origin + "/mcp", "other");
  Json refused = loads(wrong.engine.run({"connections", "key-test", "zodaduv"}).out);
  EXPECT_EQ(refused["ok"], false);
  EXPECT_TRUE(
      refused["error"].get<std::string>().starts_with("SEO Gets refused the MCP key (HTTP 401)"));
}

TEST(SeoGetsSdk, TheConformanceClientScenarioInitializePasses) {
  fs::path bin = NODE_DIR / "node_modules" / ".bin" / "conformance";
  if (!fs::exists(bin)) GTEST_SKIP() << "scripts/setup installs the conformance runner";
  // Only the data directory and the saved key of this client are used. Its address goes into the
  // engine's own environment, which the shell command below does not take over.
  Client c("unused");
  fs::path out = fs::temp_directory_path() / ("zelto-conformance-" + std::to_string(::getpid()));
  // Standard error is joined to the output so that a failure message shows all the runner said.
  std::string cmd = "cd '" + NODE_DIR.string() + "' && ZELTO_BRIDGE='" + Engine::bridge_path() +
                    "' ZELTO_DATA='" + c.engine.data().string() +
                    "' ZELTO_SECRETS_FILE=1 node_modules/.bin/conformance client --command '" +
                    (fs::path(ZELTO_TEST_DATA) / "conformance_client.sh").string() +
                    "' --scenario initialize -o '" + out.string() + "' 2>&1";
  std::string text;
  FILE* f = popen(cmd.c_str(), "r");
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, f)) text.append(buf, n);
  // The output is read to its end before pclose, because a runner blocked on a full pipe would
  // never exit.
  int status = pclose(f);
  fs::remove_all(out);
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
}

// Scripted answers for what the SDK server never sends.
struct Scripted {
  // Must be filled before the first request: the answers are handed out in order and the last one
  // repeats, and with an empty list the index would wrap around.
  std::vector<testkit::ModelReply> replies;
  std::size_t turn = 0;
  std::mutex mu;
  // Declared last so that it starts after the members its handler uses and stops before they go.
  // The lock keeps two requests at once from taking the same turn.
  testkit::ModelServer server{[this](const testkit::ModelCall&) {
    std::lock_guard g(mu);
    return replies[std::min(turn++, replies.size() - 1)];
  }};
};

testkit::ModelReply stream(const std::string& body) {
  testkit::ModelReply r;
  r.body = body;
  r.content_type = "text/event-stream";
  return r;
}

TEST(SeoGetsWording, EveryFailureIsOneSentence) {
  const std::string init = R"({"jsonrpc": "2.0", "id": 1, "result": {"serverInfo": {"name": ""}}})";
  struct Case {
    std::vector<testkit::ModelReply> replies;  // initialize, initialized, tools/list...
    const char* said;                          // "said" or "error" of the record
  };
  // Made as a JSON reply and then relabelled, so that the content type says HTML as well as the
  // body.
  testkit::ModelReply page = testkit::ModelReply::json("<html>login</html>");
  page.content_type = "text/html";
  // In the last case the client skips a progress notification, joins an answer split over two data
  // lines, and ignores the answer with id 9 because it asked with id 2. The next page, id 3, names
  // the cursor "c" again, and the client stops there with tools a and b. Going on would never end,
  // since the last reply repeats. Cases with a single reply give that same answer to any request.
  const Case cases[] = {
      {{testkit::ModelReply::json("{}", 403)},
       "SEO Gets refused the MCP key (HTTP 403). Make a new one in SEO Gets, Settings, API & MCP "
       "Keys."},
      {{testkit::ModelReply::json("{}", 404)}, "SEO Gets answered HTTP 404."},
      {{testkit::ModelReply::json("{}", 307)}, "SEO Gets answered HTTP 307."},
      {{testkit::ModelReply::json("null")}, "SEO Gets sent no answer."},
      {{testkit::ModelReply::json(init), page},
       "SEO Gets answered with a page, not MCP: the key may not be valid, or a firewall is in "
       "the way."},
      {{testkit::ModelReply::json(R"({"error": {"code": -1, "message": ")" + std::string(250, 'x') +
                                  R"("}})")},
       nullptr},
      {{testkit::ModelReply::json(R"({"error": {"code": -32000}})")},
       R"(SEO Gets: {"code": -32000})"},
      {{stream("event: ping\n\n: comment\n\n")}, "SEO Gets sent no answer."},
      {{stream(
           "data: {\"jsonrpc\": \"2.0\", \"id\": 1, \"result\": {}}\r\n\r\ndata: {\"id\": 1}\r\n")},
       "SEO Gets sent no answer."},
      {{stream("data: {\"jsonrpc\": \"2.0\", \"method\": \"notifications/progress\"}\n\n"
               "data:{\"jsonrpc\": \"2.0\", \"id\": 1,\ndata:   \"result\": {\"serverInfo\": "
               "{\"name\": \"Multi\"}}}\n\n"),
        testkit::ModelReply::json(""),
        stream("data: {\"id\": 9, \"result\": {\"tools\": [{\"name\": \"old\"}]}}\n\n"
               "data: {\"id\": 2, \"result\": {\"tools\": [{\"name\": \"a\"}], \"nextCursor\": "
               "\"c\"}}\n\n"),
        testkit::ModelReply::json(
            R"({"id": 3, "result": {"tools": [{"name": "b"}], "nextCursor": "c"}})")},
       "Connected to Multi: 2 tools."},
  };
  for (const auto& k : cases) {
    // A new server for each case starts the turns at 0 again.
    Scripted s;
    s.replies = k.replies;
    Client c(s.server.origin() + "/mcp");
    Json r = c.record({"test"});
    std::string got =
        r.contains("said") ? r["said"].get<std::string>() : r["error"].get<std::string>();
    // The case without a sentence sends an error of 250 letters, of which 200 are kept after the
    // prefix.
    if (k.said)
      EXPECT_EQ(got, k.said);
    else
      EXPECT_EQ(got, "SEO Gets: " + std::string(200, 'x'));
  }
  // Nothing is meant to listen on this port. Only the start of the sentence is compared, as the
  // rest is the reason the connection failed.
  Client down("http://127.0.0.1:9/mcp");
  EXPECT_TRUE(down.record({"test"})["error"].get<std::string>().starts_with(
      "SEO Gets cannot be reached: "));
}

}  // namespace
}  // namespace zelto::zodaduv
