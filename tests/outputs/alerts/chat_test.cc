// Chat channels: chat.json read and changed, the webhook address table,
// routing, the crawl end message, and the store command "chat" through the
// engine host against loopback stand-ins that speak the Slack and Teams
// webhook protocols (the official @slack/webhook client is held to the
// same stand-in).
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/files.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "outputs/chat/chat.h"
#include "outputs/chat/keyfile.h"

namespace zelto::chat {
namespace {

const fs::path kEngine = ZELTO_ENGINE_DIR;
const fs::path kNode = fs::path(ZELTO_TEST_DATA) / "node";

// Makes one shell word of s. Inside single quotes the shell leaves everything but the quote itself
// alone, so a quote closes the word, adds an escaped one and opens it again: it's becomes
// 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

struct Out {
  int status;
  std::string text;
};

// Runs a command line and returns its exit code with its stdout. popen leaves stderr alone, so
// callers that look for error sentences add 2>&1 themselves.
Out shell(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  // pclose waits for the command and returns a wait status, from which WEXITSTATUS takes the exit
  // code. The output was read to its end before, so a long one cannot leave the command stuck on a
  // full pipe.
  int st = pclose(p);
  return {WEXITSTATUS(st), out};
}

// A stand-in for a chat service's incoming webhooks. Slack answers "ok"
// (text/plain) to a JSON body with "text" or "blocks", 400 invalid_payload
// otherwise; Teams answers 202, or the error it is told to give.
struct StandIn {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Handlers run on the server's own threads, so they take this lock around the lists and the
  // Teams settings. Tests set or read those between requests, when no handler is at work.
  std::mutex m;
  std::vector<std::string> bodies, agents;
  int teams_status = 202;
  std::string teams_answer;
  // Binds first so that port is known, then listens on a thread, and returns only once the server
  // runs. Otherwise a test's first request could come too early and be refused.
  StandIn() {
    server.Post("/hook", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m);
      // Recorded before the body is judged, so a test can also see a message that was answered
      // with 400.
      bodies.push_back(req.body);
      agents.push_back(req.get_header_value("User-Agent"));
      // With exceptions turned off, bad JSON gives a discarded value; is_object() is false for it,
      // and it falls into the 400 below.
      Json j = Json::parse(req.body, nullptr, false);
      // Compares only the beginning, so "application/json; charset=utf-8" passes as well.
      bool json = req.get_header_value("Content-Type").starts_with("application/json");
      if (!json || !j.is_object() || (!j.contains("text") && !j.contains("blocks"))) {
        res.status = 400;
        res.set_content("invalid_payload", "text/plain");
        return;
      }
      res.set_content("ok", "text/plain");
    });
    // Records nothing itself. It points at /hook, which does, so a client that followed the
    // redirect would show up in bodies if it posted again.
    server.Post("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/hook");
    });
    server.Post("/teams", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(m);
      bodies.push_back(req.body);
      res.status = teams_status;
      res.set_content(teams_answer, "application/json");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes the listening call return, and the join must come before the members go, since
  // the thread uses server and the handlers use m and the lists.
  ~StandIn() {
    server.stop();
    thread.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
};

// Gives each test a data folder of its own and names it in ZELTO_DATA. The child processes started
// by shell() inherit the environment, so the engine command and the functions called directly in a
// test work on the same record and the same secrets file.
class ChatFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests apart, also when several test processes
    // run at once.
    data = fs::temp_directory_path() /
           ("zelto-chat-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a folder of this name; its chat.json or secrets.json
    // would change the results.
    fs::remove_all(data);
    fs::create_directories(data);
    ::setenv("ZELTO_DATA", data.c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
  }
  void TearDown() override {
    // These variables belong to the whole process. Clearing them here and not at the end of a test
    // also covers a test that an ASSERT left early. The two that SetUp sets are set anew each
    // time.
    for (const char* v : {"ZELTO_CHAT_ALLOW_LOCAL", "ZELTO_CHAT_KEYFILE", "ZELTO_CHAT_SLACK"})
      ::unsetenv(v);
    fs::remove_all(data);
  }
  // Runs the engine's "chat" command. words goes in unquoted, so "remove slack-1" becomes two
  // arguments; input reaches the command on stdin by way of a file, which keeps a webhook address
  // off the command line. stderr is mixed into the text so that refusals can be checked.
  Out chat(const std::string& words, const std::string& input) {
    fs::path in = data / "input.json";
    write_atomic(in, input);
    return shell("ZELTO_RUNS=" + quote((data / "runs").string()) + " " +
                 quote((kEngine / "app" / "bridge").string()) + " chat " + words + " <" +
                 quote(in.string()) + " 2>&1");
  }
  fs::path data;
};

TEST_F(ChatFolder, RecordReadsLenientlyAndKeepsWhatItCan) {
  // No chat.json exists yet, so this is the default record: the first Slack and Teams channels, in
  // that order, both switched on.
  Json rec = prefs(data);
  ASSERT_EQ(rec["channels"].size(), 2u);
  EXPECT_EQ(rec["channels"][0], (Json{{"id", "slack"},
                                      {"service", "slack"},
                                      {"name", "Slack"},
                                      {"alerts", true},
                                      {"crawls", true},
                                      {"default", true}}));
  EXPECT_EQ(rec["routes"], Json::object());
  // Broken files read as the default record.
  for (const char* text : {"[1, 2]", "{not json", "\xff\xfe"}) {
    write_atomic(data / "chat.json", text);
    EXPECT_EQ(prefs(data), rec) << text;
  }
  write_atomic(data / "chat.json", R"({"slack": {"alerts": false}})");
  // A service named at the top level, without a "channels" list, is read too. What it says is laid
  // over the defaults: alerts turns false, crawls stays true, and Teams is not touched.
  Json legacy = prefs(data);
  EXPECT_EQ(legacy["channels"][0]["alerts"], false);
  EXPECT_EQ(legacy["channels"][0]["crawls"], true);
  EXPECT_EQ(legacy["channels"][1]["alerts"], true);
  write_atomic(data / "chat.json", R"({"channels": [
      {"id": "slack-1", "service": "slack", "name": "", "alerts": 0, "crawls": "no", "x": 1},
      {"id": "t", "service": "Teams"}, {"id": "", "service": "slack"}, 7],
    "routes": {"default": ["slack"], "property:a.test": ["slack-1", "gone", "slack-1"],
               "portfolio:p": "slack"}})");
  Json stored = prefs(data);
  // Of the four entries one survives: "Teams" is not a known service with its capital, an empty id
  // is no id, and 7 is no object. The two first channels are missing from the list and are put
  // before it, so 1 + 2 gives 3.
  ASSERT_EQ(stored["channels"].size(), 3u) << stored.dump();
  EXPECT_EQ(stored["channels"][0]["id"], "teams");
  EXPECT_EQ(stored["channels"][1]["id"], "slack");
  // Values are read by truth and not by type: 0 is false, and the non-empty text "no" is true. An
  // empty name falls back to the service's name, the unknown field x is dropped, and the absent
  // default is true.
  EXPECT_EQ(stored["channels"][2], (Json{{"id", "slack-1"},
                                         {"service", "slack"},
                                         {"name", "Slack"},
                                         {"alerts", false},
                                         {"crawls", true},
                                         {"default", true}}));
  // "default" has neither the property nor the portfolio prefix, and the portfolio route is a text
  // and no list, so both go. The unknown id "gone" is dropped, but a repeated id stays at this
  // point; targets() is where it counts once.
  EXPECT_EQ(stored["routes"], (Json{{"property:a.test", {"slack-1", "slack-1"}}}));
}

TEST_F(ChatFolder, ChangesAreMergedAndSavedWhole) {
  // A change is stricter than reading: 0 is not a real true or false, so it is ignored and alerts
  // stays true. A name of blanks alone counts as none.
  Json rec = prefs_put(data, {{"channels", {{{"id", "slack"}, {"alerts", 0}, {"name", "  "}}}}});
  EXPECT_EQ(rec["channels"][0]["alerts"], true);
  EXPECT_EQ(rec["channels"][0]["name"], "Slack");
  rec = prefs_put(data, {{"channels", {{{"id", "slack"}, {"alerts", false}, {"name", " #seo "}}}}});
  EXPECT_EQ(rec["channels"][0]["alerts"], false);
  // Blanks around a name are trimmed off.
  EXPECT_EQ(rec["channels"][0]["name"], "#seo");
  // A change may also name the service directly; the other fields of that channel and the other
  // channels keep their values.
  rec = prefs_put(data, {{"teams", {{"crawls", false}}}});
  EXPECT_EQ(rec["channels"][1]["crawls"], false);
  rec = prefs_put(data, {{"routes",
                          {{"property:a.test", {"teams", "nope"}},
                           {"portfolio:p", Json::array()},
                           {"other", {"slack"}}}}});
  // The unknown id is left out of its route, and "other" has no known prefix. The empty list is
  // kept, because it means "send nothing", which is different from having no route.
  EXPECT_EQ(rec["routes"], (Json{{"property:a.test", {"teams"}}, {"portfolio:p", Json::array()}}));
  // null removes a route, after which the defaults apply again; the portfolio route is not named
  // in the change and stays.
  rec = prefs_put(data, {{"routes", {{"property:a.test", nullptr}}}});
  EXPECT_EQ(rec["routes"], (Json{{"portfolio:p", Json::array()}}));
  // What prefs_put returned must be what a new reading gives, so a caller can use it without
  // reading the file again.
  EXPECT_EQ(prefs(data), rec);
  // The file is the whole record in its layout, and no temporary file stays.
  EXPECT_EQ(read_file(data / "chat.json"), dumps(rec, {.indent = 1}));
  for (const auto& e : fs::directory_iterator(data)) {
    EXPECT_FALSE(e.path().filename().string().ends_with(".tmp")) << e.path();
  }
  // A change must be an object; an array throws instead of being taken as an empty change.
  EXPECT_THROW(prefs_put(data, Json::array()), Error);
}

TEST(WebhookAddresses, EachServiceTakesOnlyItsOwnShape) {
  ::unsetenv("ZELTO_CHAT_ALLOW_LOCAL");
  const std::string slack = "https://hooks.slack.com/services/T0/B0/abc";
  const std::string teams = "https://prod-01.westus.logic.azure.com:443/workflows/x/triggers/y?a=1";
  struct Case {
    const char* service;
    std::string url;
    bool ok;
  };
  // The rows differ from a good address in one respect each. Blanks around it are trimmed, but the
  // scheme and service name must be lower case. Slack takes neither a port nor a query, Teams
  // takes both. A Teams host needs a name in front of logic.azure.com, and that text in the path
  // does not help. The prefix is 33 characters long, so the two long rows are 1999 characters,
  // accepted, and 2000, refused.
  const Case cases[] = {
      {"slack", slack, true},
      {"teams", slack, false},
      {"slack", slack + "?x=1", false},
      {"slack", "HTTPS://hooks.slack.com/services/T0/B0/abc", false},
      {"slack", "https://hooks.slack.com:443/services/T0/B0/abc", false},
      {"slack", "http://hooks.slack.com/services/T0/B0/abc", false},
      {"slack", "https://hooks.slack.com/other/T0", false},
      {"slack", "  " + slack + " ", true},
      {"Slack", slack, false},
      {"teams", teams, true},
      {"teams", "https://logic.azure.com/workflows/x", false},
      {"teams", "https://x.webhook.office.com/webhookb2/abc", true},
      {"teams", "https://x.evil.com/logic.azure.com/a", false},
      {"slack", "https://hooks.slack.com/services/" + std::string(1999 - 33, 'a'), true},
      {"slack", "https://hooks.slack.com/services/" + std::string(2000 - 33, 'a'), false},
      {"slack", "http://127.0.0.1:8080/hook", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(webhook_ok(c.service, c.url), c.ok) << c.service << " " << c.url.substr(0, 80);
  }
  ::setenv("ZELTO_CHAT_ALLOW_LOCAL", "1", 1);
  EXPECT_TRUE(webhook_ok("slack", std::string("http://127.0.0.1:8080/hook")));
  EXPECT_TRUE(webhook_ok("teams", std::string("http://127.0.0.1:8080/hook")));
  EXPECT_FALSE(webhook_ok("ntfy", std::string("http://127.0.0.1:8080/hook")));
  EXPECT_FALSE(webhook_ok("slack", std::string(" http://127.0.0.1:8080/hook")));
  EXPECT_FALSE(webhook_ok("slack", std::string("http://localhost:8080/hook")));
  ::unsetenv("ZELTO_CHAT_ALLOW_LOCAL");
  // The secret's name is "zelto-chat-" and the id in lower case with letters and digits kept:
  // "Team #1 / Alerts" becomes team1alerts. The exact id "teams" has a fixed name instead, and so
  // has "slack"; "Slack" with a capital is not that id and gets the general form.
  EXPECT_EQ(item_of("slack-15eb6b77b"), "zelto-chat-slack15eb6b77b");
  EXPECT_EQ(item_of("Team #1 / Alerts"), "zelto-chat-team1alerts");
  EXPECT_EQ(item_of("Slack"), "zelto-chat-slack");
  EXPECT_EQ(item_of("teams"), "zelto-teams-webhook");
}

TEST_F(ChatFolder, RoutesPickPropertyThenPortfolioThenDefaults) {
  fs::create_directories(data / "runs");
  write_atomic(data / "runs" / "_projects.json",
               dumps(Json{{"folders",
                           {{{"id", "p1"}, {"sites", {"WWW.Shop.Test"}}},
                            {{"id", "p2"}, {"sites", {"shop.test", "b.test"}}}}}}));
  // Leaves slack as the one default channel, so a result of "slack," tells that the defaults were
  // used.
  prefs_put(data, {{"channels", {{{"id", "teams"}, {"default", false}}}}});
  // Gives the ids picked for a host as one text. With runs false no runs folder is passed, so
  // portfolios cannot be looked up.
  auto ids = [&](const std::string& host, bool runs) {
    std::string out;
    for (const auto& c : targets(data, host, runs ? std::optional(data / "runs") : std::nullopt))
      out += c["id"].get<std::string>() + ",";
    return out;
  };
  // No route exists yet, so being in a portfolio changes nothing and the defaults apply.
  EXPECT_EQ(ids("shop.test", true), "slack,");
  // Names teams first and twice. The result below is "slack,teams,": a channel is picked once, and
  // in the order of the record instead of the route's.
  prefs_put(data, {{"routes", {{"portfolio:p2", {"teams", "slack", "teams"}}}}});
  EXPECT_EQ(ids("www.SHOP.test", true), "slack,teams,");  // p1 has no route, p2 decides
  EXPECT_EQ(ids("shop.test", false), "slack,");           // without the runs folder: defaults
  prefs_put(data, {{"routes", {{"property:shop.test", Json::array()}}}});
  // The property is asked before the portfolio, so the empty list ends the search although p2
  // still has a route.
  EXPECT_EQ(ids("shop.test", true), "");  // an empty route sends nothing
  // b.test has no route of its own, so p2's route applies to it as before.
  EXPECT_EQ(ids("b.test", true), "slack,teams,");
}

TEST(CrawlEndMessage, LinesSayHowTheCrawlEnded) {
  auto [title, lines] = crawl_lines({{"state", "stopped"},
                                     {"host", "shop.test"},
                                     {"urls", 1234},
                                     {"html200", 1200},
                                     {"findings", 57},
                                     {"open", 3},
                                     {"left", 8766}});
  EXPECT_EQ(title, "shop.test: crawl stopped");
  // Counts get a comma at the thousands. The line about what is left names Resume, because a
  // stopped crawl can go on.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"1,234 URLs fetched, 1,200 HTML pages with status 200.",
                                      "57 flags, 3 open tickets.",
                                      "8,766 URLs left: Resume in Zelto continues it."}));
  auto [t2, l2] = crawl_lines({{"urls", 12.9},
                               {"html200", "12"},
                               {"findings", 0},
                               {"open", "0"},
                               {"label", "Zelto crawl of Zelto crawl"}});
  // With no host the title begins with the colon, and with no state the crawl just "ended".
  EXPECT_EQ(t2, ": crawl ended");
  // Numbers are read leniently: 12.9 is cut to 12 and the text "12" counts as 12. The label loses
  // "Zelto c" from its first words alone, so the second "Zelto crawl" stays as it was.
  EXPECT_EQ(l2, (std::vector<std::string>{"12 URLs fetched, 12 HTML pages with status 200.",
                                          "0 flags, 0 open tickets.", "Crawl of Zelto crawl"}));
  auto [t3, l3] =
      crawl_lines({{"state", "blocked"}, {"access", {{"evidence", std::string(400, 'e')}}}});
  // The evidence is 400 characters long, and its line is cut to 300.
  EXPECT_EQ(l3.back().size(), 300u);
  // Text that is not a number throws rather than counting as 0.
  EXPECT_THROW(crawl_lines({{"urls", "abc"}}), Error);
}

// The title and the flags line of each ending: one flag is one, a crawl
// whose checks never ran counts none, where nothing answered nothing was
// blocked, and a crawl of part of the site that ran to its end is no plain
// finish.
TEST(CrawlEndMessage, EachEndingHasItsTitleAndCountsOnlyWhatItChecked) {
  // second is lines[1], the line after the URL count. In the rows with checks_ran false it says so
  // instead of giving "0 flags", whatever the state. The title changes for that reason only where
  // the crawl was done; a stopped or blocked crawl keeps a title of its own. For a blocked crawl
  // the access code decides: "unreachable" means nothing was fetched, "robots" means blocked.
  struct Case {
    Json crawl;
    std::string title, second;
  } cases[] = {
      {{{"state", "done"}, {"host", "h"}, {"urls", 1}, {"findings", 1}, {"open", 1}},
       "h: crawl finished",
       "1 flag, 1 open ticket."},
      {{{"state", "empty"},
        {"host", "h"},
        {"urls", 0},
        {"findings", 0},
        {"open", 0},
        {"partial", "fetched nothing"}},
       "h: crawl ended with nothing fetched",
       "This crawl fetched nothing."},
      {{{"state", "done"},
        {"host", "h"},
        {"urls", 2},
        {"findings", 2},
        {"open", 2},
        {"partial", "covers only part of the site"}},
       "h: crawl finished on part of the site",
       "2 flags, 2 open tickets."},
      {{{"state", "done"},
        {"host", "h"},
        {"findings", 0},
        {"checks_ran", false},
        {"partial", "ran no checks: they did not run to their end on it"}},
       "h: crawl ended without its checks",
       "The checks did not run on this crawl."},
      {{{"state", "stopped"}, {"host", "h"}, {"findings", 0}, {"open", 0}, {"checks_ran", false}},
       "h: crawl stopped",
       "The checks did not run on this crawl."},
      {{{"state", "blocked"},
        {"host", "h"},
        {"checks_ran", false},
        {"access", {{"code", "unreachable"}}}},
       "h: crawl ended with nothing fetched",
       "The checks did not run on this crawl."},
      {{{"state", "blocked"},
        {"host", "h"},
        {"checks_ran", false},
        {"access", {{"code", "robots"}, {"evidence", "robots.txt disallows ZeltoBot"}}}},
       "h: crawl blocked",
       "The checks did not run on this crawl."},
  };
  // Stopped in a later step after its kept URL limit: a resume goes on at
  // that step and fetches none of the URLs the limit left.
  auto [held_title, held] = crawl_lines({{"state", "stopped"},
                                         {"host", "h"},
                                         {"urls", 3},
                                         {"left", 6},
                                         {"opts", {{"max", 3}}},
                                         {"stopped_stage", "log file"}});
  // urls has reached opts.max, 3 of 3, so the 6 URLs left will not be fetched and are not
  // mentioned. The stage "log file" is shown under the name "server log".
  EXPECT_EQ(held[1], "Resume in Zelto continues it at its server log step.");
  auto [free_title, free] =
      crawl_lines({{"state", "stopped"}, {"host", "h"}, {"urls", 3}, {"left", 6}});
  // The same numbers without a limit and a stage: here a resume does fetch the 6, so the line
  // counts them.
  EXPECT_EQ(free[1], "6 URLs left: Resume in Zelto continues it.");
  for (const Case& c : cases) {
    auto [title, lines] = crawl_lines(c.crawl);
    EXPECT_EQ(title, c.title) << c.crawl;
    // Stops before lines[1] is read from a list that is too short.
    ASSERT_GE(lines.size(), 2u) << c.crawl;
    EXPECT_EQ(lines[1], c.second) << c.crawl;
  }
}

TEST_F(ChatFolder, AddingAChannelPostsTheTestMessageAndKeepsTheAddressSecret) {
  StandIn hooks;
  ::setenv("ZELTO_CHAT_ALLOW_LOCAL", "1", 1);
  std::string url = hooks.url("/hook");
  Out r = chat("add", dumps(Json{{"service", "slack"}, {"name", "x"}, {"url", url}}));
  ASSERT_EQ(r.status, 0) << r.text;
  // The address is the secret that lets one post to the channel, so not even the command's own
  // output may repeat it.
  EXPECT_EQ(r.text.find("127.0.0.1"), std::string::npos);
  ASSERT_EQ(hooks.bodies.size(), 1u);
  // Compared byte for byte, key order and blanks included: "text" is the plain form, and the block
  // holds the same words with a bold title and a line break.
  EXPECT_EQ(
      hooks.bodies[0],
      R"({"text": "Zelto is connected: This channel (x) gets Zelto's messages from now on.", )"
      R"("blocks": [{"type": "section", "text": {"type": "mrkdwn", "text": "*Zelto is )"
      R"(connected*\nThis channel (x) gets Zelto's messages from now on."}}]})");
  EXPECT_EQ(hooks.agents[0], "Zelto SEO Platform (+https://zelto.app)");
  // The record is the first line of the output; what may follow it is not JSON and is cut off.
  Json rec = loads(r.text.substr(0, r.text.find('\n')));
  ASSERT_EQ(rec["channels"].size(), 3u);
  std::string id = rec["channels"][2]["id"];
  EXPECT_TRUE(id.starts_with("slack-"));
  // A new channel is not a default one, so it gets messages only where a route names it.
  EXPECT_EQ(rec["channels"][2]["default"], false);
  // The address is in the store's private file only.
  EXPECT_EQ(read_file(data / "chat.json").find("127.0.0.1"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat((data / "secrets.json").c_str(), &st), 0);
  // Read and write for the owner and nothing for others, since the file holds addresses in plain
  // text.
  EXPECT_EQ(st.st_mode & 0777, 0600);
  // The address was stored by the child and is read back here in the test process, through the
  // shared data folder.
  EXPECT_EQ(url_of(id), url);
  // Sending reaches the routed channel; the first channels have no address.
  prefs_put(data, {{"routes", {{"property:shop.test", {id}}}}});
  Json sent = send(data, "alerts", "Title <!here>", {"a & b"}, "shop.test");
  ASSERT_TRUE(sent.contains(id)) << sent.dump();
  EXPECT_EQ(sent[id]["ok"], true);
  Json body = loads(hooks.bodies.back());
  // Slack reads &, < and > as markup, so they are escaped; unescaped, "<!here>" in a page's title
  // would notify everyone in the channel.
  EXPECT_EQ(body["text"], "Title &lt;!here&gt;: a &amp; b");
  // Removing it takes it out of the record, the routes and the store.
  Out gone = chat("remove " + id, "");
  ASSERT_EQ(gone.status, 0) << gone.text;
  EXPECT_EQ(url_of(id), "");
  // The route stays as an empty list and is not removed, so the site does not fall back to the
  // default channels when its only channel goes.
  EXPECT_EQ(prefs(data)["routes"]["property:shop.test"], Json::array());
  Out first = chat("remove teams", "");
  // The two first channels are part of every record, so this command refuses to remove them.
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.text.find("Remove the first channel in its own row, with Remove."),
            std::string::npos);
}

TEST_F(ChatFolder, ServiceRefusalsReadAsTheirSentences) {
  StandIn hooks;
  ::setenv("ZELTO_CHAT_ALLOW_LOCAL", "1", 1);
  hooks.teams_status = 400;
  hooks.teams_answer =
      R"({"error": {"code": "WorkflowTriggerIsNotEnabled", "message": "The workflow is Suspended."}})";
  Out r =
      chat("add", dumps(Json{{"service", "teams"}, {"name", ""}, {"url", hooks.url("/teams")}}));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.text.find("Microsoft Teams answered 400: the workflow is turned off (suspended). In "
                  "Teams, open Workflows, find the Zelto workflow and turn it on. If it stays "
                  "suspended, your organization's Power Automate policy blocks it: ask your "
                  "Microsoft 365 admin, or use Send webhook alerts to a chat."),
      std::string::npos)
      << r.text;
  EXPECT_EQ(r.text.find("127.0.0.1"), std::string::npos);
  // The test message comes before saving, so a refused one leaves nothing behind: still the two
  // first channels, and no secrets file.
  EXPECT_EQ(prefs(data)["channels"].size(), 2u);
  EXPECT_FALSE(fs::exists(data / "secrets.json"));
  // Allowing local addresses does not loosen the rule for others; this one fails on its shape and
  // nothing is sent.
  Out bad = chat("add", dumps(Json{{"service", "slack"}, {"url", "https://example.com/x"}}));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.text.find("That is not a Slack webhook address."), std::string::npos);
  // A stand-in that answers with a redirect is not followed.
  std::size_t before = hooks.bodies.size();
  Json moved = post("slack", "t", {}, hooks.url("/moved"));
  EXPECT_EQ(moved["ok"], false);
  EXPECT_EQ(moved["status"], 302);
  EXPECT_NE(moved["error"].get<std::string>().find("another address"), std::string::npos);
  // /moved does not record a request but /hook does, so an unchanged count shows that the redirect
  // was not followed.
  EXPECT_EQ(hooks.bodies.size(), before);
  // Nothing is expected to listen on port 1, so the connection itself fails. The sentence names
  // the service and leaves the address out, since errors end up in output and notes.
  Json refused = post("slack", "t", {}, "http://127.0.0.1:1/hook");
  EXPECT_EQ(refused["error"].get<std::string>().find("127.0.0.1"), std::string::npos);
  EXPECT_TRUE(refused["error"].get<std::string>().starts_with("Slack could not be reached ("));
}

// The crawl job ends by posting its crawl end message to the channels
// routed for the site; a channel that refuses it is a note, not a failure.
TEST_F(ChatFolder, CrawlJobsPostTheirEndMessage) {
  StandIn hooks;
  testkit::FixtureServer site;
  site.answer("/robots.txt", testkit::Answer::with_status(404));
  site.answer("/", testkit::Answer::html("<title>Home</title><a href=/a>a</a>"));
  site.answer("/a", testkit::Answer::html("<title>A</title>"));
  // Puts both addresses straight into the secret store, under the names of the two first channels,
  // instead of adding channels; so no test messages are in bodies when the crawl starts. Both are
  // default channels and the site has no route, so both get the message.
  write_atomic(data / "secrets.json",
               dumps(Json{{"zelto-slack-webhook", hooks.url("/hook")},
                          {"zelto-teams-webhook", hooks.url("/teams")}}),
               0600);
  hooks.teams_status = 404;
  Out r = shell("ZELTO_RUNS=" + quote((data / "runs").string()) + " " +
                quote((kEngine / "app" / "bridge").string()) + " crawl " + quote(site.url("/")) +
                " --rps 200 </dev/null 2>&1");
  // One channel is about to refuse the message, and the crawl must still end with status 0.
  ASSERT_EQ(r.status, 0) << r.text;
  ASSERT_EQ(hooks.bodies.size(), 2u) << r.text;
  Json slack = loads(hooks.bodies[0]);
  EXPECT_EQ(slack["text"], "127.0.0.1:" + std::to_string(site.port()) +
                               ": crawl finished: 3 URLs fetched, 2 HTML pages with status 200.")
      << "the two pages and the /favicon.ico a page without an icon has the browser ask for";
  EXPECT_NE(r.text.find("@NOTE\tchat\tThe crawl end message did not reach the chat channel teams: "
                        "Microsoft Teams answered 404: The webhook no longer exists"),
            std::string::npos)
      << r.text;
  // The note names the channel but must not show its address.
  EXPECT_EQ(r.text.find(hooks.url("/")), std::string::npos);
}

// A site on a port is its own site: its crawl end message goes to the
// channels routed for it (saved under its address, "127.0.0.1:43111"), and
// names it so; another site of the same host keeps its own route.
TEST_F(ChatFolder, ACrawlOfASiteOnAPortUsesItsOwnRoute) {
  StandIn hooks;
  // Two sites that differ only in their port, so a route that looked at the host alone would mix
  // them up.
  testkit::FixtureServer site, other;
  for (testkit::FixtureServer* s : {&site, &other}) {
    s->answer("/robots.txt", testkit::Answer::with_status(404));
    s->answer("/", testkit::Answer::html("<title>Home</title>"));
  }
  write_atomic(data / "secrets.json",
               dumps(Json{{"zelto-slack-webhook", hooks.url("/hook")},
                          {"zelto-teams-webhook", hooks.url("/teams")}}),
               0600);
  const std::string address = "127.0.0.1:" + std::to_string(site.port());
  // The key holds the port as well. The first site goes to Teams only, although Slack has an
  // address and is a default channel; the second has an empty route.
  prefs_put(data, {{"routes",
                    {{"property:" + address, {"teams"}},
                     {"property:127.0.0.1:" + std::to_string(other.port()), Json::array()}}}});
  const std::string host = "ZELTO_RUNS=" + quote((data / "runs").string()) + " " +
                           quote((kEngine / "app" / "bridge").string()) + " crawl ";
  Out r = shell(host + quote(site.url("/")) + " --rps 200 </dev/null 2>&1");
  ASSERT_EQ(r.status, 0) << r.text;
  // One message and not two shows that the route replaced the defaults instead of adding to them.
  ASSERT_EQ(hooks.bodies.size(), 1u) << "only the routed channel gets it:\n" << r.text;
  EXPECT_NE(hooks.bodies[0].find(address + ": crawl finished"), std::string::npos)
      << hooks.bodies[0];
  Out quiet = shell(host + quote(other.url("/")) + " --rps 200 </dev/null 2>&1");
  ASSERT_EQ(quiet.status, 0) << quiet.text;
  // The list still holds the message of the first crawl, so 1 means that this crawl added none.
  EXPECT_EQ(hooks.bodies.size(), 1u) << "an empty route sends nothing:\n" << quiet.text;
}

// Every ending is told as it is: a crawl its URL limit ended says so with
// the run list's words, and one the site refused posts its message too.
TEST_F(ChatFolder, EachEndingIsToldAsItIs) {
  StandIn hooks;
  testkit::FixtureServer site;
  site.answer("/robots.txt", testkit::Answer::with_status(404));
  site.answer("/", testkit::Answer::html("<title>Home</title><a href=/a>a</a><a href=/b>b</a>"));
  site.answer("/a", testkit::Answer::html("<title>A</title>"));
  site.answer("/b", testkit::Answer::html("<title>B</title>"));
  testkit::FixtureServer shut;
  // The start page itself answers 403, which makes this a site that refuses the crawl, although
  // its robots.txt does not forbid anything.
  shut.answer("/", testkit::Answer::with_status(403, "<title>Forbidden</title>no"));
  shut.answer("/robots.txt", testkit::Answer::with_status(404));
  // Only Slack has an address, so a crawl that posts its message adds one body: index 0 is the
  // limited crawl, index 1 the refused one.
  write_atomic(data / "secrets.json", dumps(Json{{"zelto-slack-webhook", hooks.url("/hook")}}),
               0600);
  const std::string host = "ZELTO_RUNS=" + quote((data / "runs").string()) + " " +
                           quote((kEngine / "app" / "bridge").string()) + " crawl ";
  // The site has three pages. With a limit of one the start page is fetched, and /a and /b, found
  // on it, are the "2 URLs never fetched" below.
  Out limited = shell(host + quote(site.url("/")) + " --rps 200 --max 1 </dev/null 2>&1");
  ASSERT_EQ(hooks.bodies.size(), 1u) << limited.text;
  const std::string said = loads(hooks.bodies[0])["text"];
  // rfind with position 0 can match only at the start, so this checks the beginning of the message
  // and leaves the counts after it open.
  EXPECT_EQ(
      said.rfind("127.0.0.1:" + std::to_string(site.port()) + ": crawl reached its URL limit: ", 0),
      0u)
      << said;
  EXPECT_NE(hooks.bodies[0].find(
                "This crawl reached its URL limit of 1 page, with 2 URLs never fetched."),
            std::string::npos)
      << hooks.bodies[0];
  Out refused = shell(host + quote(shut.url("/")) + " --rps 200 </dev/null 2>&1");
  // A crawl that got no page still posts its message, so the list grows to 2.
  ASSERT_EQ(hooks.bodies.size(), 2u) << refused.text;
  const std::string blocked = loads(hooks.bodies[1])["text"];
  EXPECT_EQ(blocked.rfind("127.0.0.1:" + std::to_string(shut.port()) + ": crawl blocked: ", 0), 0u)
      << blocked;
}

TEST(WebhookAddresses, EachChannelHasItsOwnVariable) {
  // Letters become capitals, digits stay, and each other character turns into one "_": the blank
  // and "#" before the 1 give two, the " / " after it gives three.
  const std::pair<const char*, const char*> kNames[] = {
      {"slack", "ZELTO_CHAT_SLACK"},
      {"slack-15eb6b77b", "ZELTO_CHAT_SLACK_15EB6B77B"},
      {"Team #1 / Alerts", "ZELTO_CHAT_TEAM__1___ALERTS"},
      {"teams-\xc3\xa9", "ZELTO_CHAT_TEAMS__"},  // one "_" a character, not a byte
  };
  for (const auto& [id, name] : kNames) EXPECT_EQ(address_variable(id), name) << id;
}

// A channel's own variable wins, even empty; then a key file in force, even
// missing; the secret store is read only when neither is there.
TEST_F(ChatFolder, VariablesAndTheKeyFileComeBeforeTheSecretStore) {
  ASSERT_TRUE(secrets::secret_set("zelto-slack-webhook", "https://stored.example/hook", "x"));
  // Neither variable is set at this point, so the address comes from the store. It stays there for
  // the whole test, which is why each "" below shows that the store was passed over.
  EXPECT_EQ(url_of("slack"), "https://stored.example/hook");
  ::setenv("ZELTO_CHAT_SLACK", "", 1);
  EXPECT_EQ(url_of("slack"), "") << "present but empty still overrides the store";
  ::setenv("ZELTO_CHAT_SLACK", "https://own.example/hook", 1);
  EXPECT_EQ(url_of("slack"), "https://own.example/hook");
  ::unsetenv("ZELTO_CHAT_SLACK");
  ::setenv("ZELTO_CHAT_KEYFILE", (data / "missing.json").c_str(), 1);
  EXPECT_EQ(url_of("slack"), "") << "a missing key file does not bring the store back";
  write_atomic(data / "keys.json", R"({"zelto-slack-webhook": "https://file.example/hook"})");
  ::setenv("ZELTO_CHAT_KEYFILE", (data / "keys.json").c_str(), 1);
  EXPECT_EQ(url_of("slack"), "https://file.example/hook");
  // The key file is in force but has no entry for Teams, so there is no address.
  EXPECT_EQ(url_of("teams"), "");
  for (const char* broken : {"{", "[1]", "\xff{}"}) {
    write_atomic(data / "keys.json", broken);
    // Cut-off JSON, a list and bytes that are not UTF-8 read like a file without entries, and
    // nothing is thrown.
    EXPECT_EQ(url_of("slack"), "") << broken;
  }
  // A FIFO in the key file's place reads as no address, and never hangs.
  fs::remove(data / "keys.json");
  // Opening a FIFO to read normally waits until someone opens it for writing. Nobody does here, so
  // a plain open would never return.
  ASSERT_EQ(::mkfifo((data / "keys.json").c_str(), 0600), 0);
  EXPECT_EQ(url_of("slack"), "");
  // An empty address alone cannot tell a bad file from one without the entry; this flag does.
  EXPECT_TRUE(read_keyfile().unreadable);
}

// With a key file in force, adding keeps the address there under the
// channel's account (the store untouched) and removing takes it out again.
TEST_F(ChatFolder, AKeyFileInForceKeepsTheAddressesOfAddedChannels) {
  StandIn hooks;
  ::setenv("ZELTO_CHAT_ALLOW_LOCAL", "1", 1);
  const fs::path keys = data / "keys.json";
  write_atomic(keys, R"({"zelto-teams-webhook": "https://t\u00e9.example/x"})");
  ::setenv("ZELTO_CHAT_KEYFILE", keys.c_str(), 1);
  std::string url = hooks.url("/hook");
  Out r = chat("add", dumps(Json{{"service", "slack"}, {"name", "x"}, {"url", url + "  "}}));
  ASSERT_EQ(r.status, 0) << r.text;
  std::string id = loads(r.text.substr(0, r.text.find('\n')))["channels"][2]["id"];
  std::string text = read_file(keys);
  // Compares the whole file, so a lost entry, another order or a line break would show. The two
  // blanks put after the address above must be gone.
  EXPECT_EQ(text, R"({"zelto-teams-webhook": "https://t\u00e9.example/x", )" + std::string("\"") +
                      item_of(id) + "\": \"" + url + "\"}")
      << "one ASCII line, the new account last, the address trimmed";
  struct stat st {};
  ASSERT_EQ(::stat(keys.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_FALSE(fs::exists(data / "secrets.json")) << "the secret store is not touched";
  EXPECT_EQ(url_of(id), url);
  Out gone = chat("remove " + id, "");
  ASSERT_EQ(gone.status, 0) << gone.text;
  // After the removal the file is back to its first text, byte for byte.
  EXPECT_EQ(read_file(keys), R"({"zelto-teams-webhook": "https://t\u00e9.example/x"})");
  EXPECT_EQ(url_of(id), "");

  // A key file that cannot be read is never written over: the add stops
  // before its test message, and says which file to mend.
  write_atomic(keys, "{not json");
  // Remembered so that the check below can tell that the refused add posted no test message.
  std::size_t posted = hooks.bodies.size();
  Out refused = chat("add", dumps(Json{{"service", "slack"}, {"name", "y"}, {"url", url}}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.text.find("The chat key file " + keys.string() +
                              " (ZELTO_CHAT_KEYFILE) cannot be read as a JSON object, so the "
                              "webhook was not kept; correct or remove that file, then add the "
                              "channel again."),
            std::string::npos)
      << refused.text;
  // Writing a new object would have destroyed addresses that someone may still rescue from the
  // damaged file.
  EXPECT_EQ(read_file(keys), "{not json");
  EXPECT_EQ(hooks.bodies.size(), posted);
  // The channel added earlier was removed again, so two means that the refused add left no channel
  // without an address.
  EXPECT_EQ(prefs(data)["channels"].size(), 2u);
}

TEST_F(ChatFolder, TheOfficialSlackClientIsAcceptedAlike) {
  // The client comes from npm and may not be installed, so the test is skipped then and does not
  // fail.
  if (!fs::exists(kNode / "node_modules")) GTEST_SKIP() << "run scripts/setup for the npm clients";
  StandIn hooks;
  Out r = shell("cd " + quote(kNode.string()) + " && node clients.mjs slack " +
                quote(hooks.url("/hook")) + " 2>&1");
  ASSERT_EQ(r.status, 0) << r.text;
  EXPECT_NE(r.text.find("\"text\":\"ok\""), std::string::npos) << r.text;
  // at(0) throws if the client posted nothing, which fails the test, where plain indexing would
  // read past the end.
  Json theirs = loads(hooks.bodies.at(0));
  // Builds the message without sending it. Only text and blocks are compared, as Json values, so
  // key order and blanks may differ between the two.
  Json ours = payload("slack", "Zelto is connected", {"a line"});
  EXPECT_EQ(theirs["text"], ours["text"]);
  EXPECT_EQ(theirs["blocks"], ours["blocks"]);
}

}  // namespace
}  // namespace zelto::chat
