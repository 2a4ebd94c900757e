// The day's pull, the archive and the crawl step against a Clarity stand-in
// on 127.0.0.1 answering the Data Export API's documented sample, with the
// token list in a scratch secrets file.
#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/sqlite.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "google_standin_process.h"
#include "scratch_folder.h"
#include "sources/clarity/clarity.h"

namespace zelto::clarity {
namespace {

using testkit::Answer;

constexpr const char* TOKEN = "tok-SECRET-123";

// Clarity's documented sample answer, on the site s.example.
constexpr const char* SAMPLE = R"([
  {"metricName": "Traffic", "information": [
    {"totalSessionCount": "9554", "totalBotSessionCount": "8369", "distantUserCount": "177184",
     "PagesPerSessionPercentage": 1.0521, "URL": "https://s.example/"},
    {"totalSessionCount": "29", "totalBotSessionCount": "0", "distantUserCount": "29",
     "URL": "https://s.example/few"},
    {"totalSessionCount": "120", "URL": "https://s.example/cited"}]},
  {"metricName": "RageClickCount", "information": [
    {"sessionsCount": "9554", "sessionsWithMetricPercentage": 4.2, "subTotal": "401",
     "URL": "https://s.example/"}]}])";
constexpr const char* BY_DEVICE = R"([
  {"metricName": "Traffic", "information": [
    {"totalSessionCount": "300", "URL": "https://s.example/", "Device": "Mobile"},
    {"totalSessionCount": "900", "URL": "https://s.example/", "Device": "PC"}]}])";

class ClarityPull : public ::testing::Test {
 protected:
  // The environment has to be set before tokens_write, so that the list goes to this test's
  // scratch folder. There is no TearDown: the next test's SetUp overwrites these variables with
  // its own folder and port.
  void SetUp() override {
    dir_ = testkit::scratch_folder("clarity",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    testkit::loopback_only_endpoints();
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    setenv("ZELTO_CLARITY_API", server_.url("/export-data/api/v1/project-live-insights").c_str(),
           1);
    setenv("ZELTO_CLARITY_AI_API", server_.url("/mcp").c_str(), 1);
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // token.
    ASSERT_TRUE(tokens_write({Json{{"name", "Shop"}, {"key", TOKEN}, {"host", "s.example"}}}));
    // The target includes the query. That is what lets the page request and the device request get
    // different answers although their path is the same.
    server_.answer("/export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL",
                   json(SAMPLE));
    server_.answer(
        "/export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL&dimension2=Device",
        json(BY_DEVICE));
    server_.answer("POST", "/mcp/citations/pages",
                   json(R"([{"pageUrl": "https://s.example/cited", "citationCount": 12}])"));
    server_.answer("POST", "/mcp/bot-activity/paths",
                   json(R"({"total": 1, "data": [{"path": "/gone", "count": 37,
                            "statusCode": "410"}]})"));
  }
  static Answer json(const std::string& body, int status = 200) {
    Answer a = Answer::html(body, status);
    a.content_type = "application/json";
    return a;
  }
  // Lists method and full target in the order the requests came, leaving out headers and bodies.
  // An empty list is how the tests prove that an answer came from disk or from the token list
  // alone.
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& r : server_.requests()) out.push_back(r.method + " " + r.target);
    return out;
  }
  // A crawl database of the site, its pages answering the given statuses.
  std::filesystem::path run_folder() {
    std::filesystem::path run = dir_ / "run";
    std::filesystem::create_directories(run);
    sql::Db db(run / "crawl.sqlite");
    db.script(
        "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
        "INSERT INTO settings VALUES('start', 'https://www.s.example/');"
        "CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);"
        "INSERT INTO source_rows VALUES('gsc', 'page', 'https://s.example/', '{}');");
    return run;
  }
  std::filesystem::path dir_;
  // Constructed with the fixture, before SetUp runs, so its address is known when the environment
  // variables are filled in.
  testkit::FixtureServer server_;
};

TEST_F(ClarityPull, FirstPullAsksThreeDaysThenNothingThatDay) {
  Json r = pull("WWW.S.example:443");
  std::string path = "/export-data/api/v1/project-live-insights";
  // Comparing the whole list fixes the number and the order of requests, which matters with a
  // limit of ten a day per project. It is an ASSERT because the code below indexes the fourth
  // request.
  ASSERT_EQ(asked(), (std::vector<std::string>{
                         "GET " + path + "?numOfDays=3&dimension1=URL",
                         "GET " + path + "?numOfDays=3&dimension1=URL&dimension2=Device",
                         "POST /mcp/citations/pages", "POST /mcp/bot-activity/paths"}));
  for (const auto& q : server_.requests()) {
    EXPECT_EQ(q.header("Authorization"), std::string("Bearer ") + TOKEN);
    EXPECT_EQ(q.header("User-Agent"), "Zelto");
  }
  EXPECT_EQ(dumps(r["pages"]), "3");
  EXPECT_EQ(r["days"], 3);
  // The suffix -3d marks a file that covers three days; a one-day file carries the bare date.
  EXPECT_EQ(day_files("s.example"), std::vector<std::string>{today() + "-3d.json"});
  // Index 3 is the bot activity request, the last of the four checked above.
  Json post = Json::parse(server_.requests()[3].body);
  EXPECT_EQ(post["filters"]["botType"], "AIBots");
  EXPECT_EQ(post["filters"]["date"]["start"].get<std::string>().size(), 19u);

  // Without this the second pull's list would still hold the first pull's four requests. The
  // second pull spells the site plainly and must still find the file written for the longer
  // spelling.
  server_.clear_requests();
  EXPECT_EQ(dumps(pull("s.example")), R"({"ok": true, "host": "s.example", "already": true})");
  EXPECT_TRUE(asked().empty());
}

TEST_F(ClarityPull, RefusalsAreSentencesWithoutTheToken) {
  struct Case {
    int status;
    std::string said;
  };
  // 429 and 401 have sentences of their own, another status is named by its number, and a 200
  // whose body is not JSON counts as a refusal too.
  const Case cases[] = {
      {429,
       "Clarity's daily limit is reached (429): 10 requests per project per day. Zelto asks "
       "again tomorrow."},
      {401,
       "Clarity refused the token (401): it is missing, wrong or expired. Make a new one in "
       "Clarity, Settings, Data Export."},
      {500, "Clarity answered 500."},
      {200, "Clarity's answer is not JSON."},
  };
  for (const auto& c : cases) {
    // Registering the same target again replaces the answer from SetUp or from the previous case.
    // Bodies other than the 200 one carry the token, and the exact comparison below leaves no room
    // for it in the message.
    server_.answer("/export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL",
                   c.status == 200 ? Answer::html("<html>busy</html>")
                                   : json(std::string("{\"token\": \"") + TOKEN + "\"}", c.status));
    try {
      pull("s.example");
      ADD_FAILURE() << "no refusal for " << c.status;
    } catch (const ClarityError& e) {
      EXPECT_EQ(e.what(), c.said);
    }
    // The loop depends on this as well: a day file left by one case would make the next pull
    // return "already" without asking, and that case would end in ADD_FAILURE.
    EXPECT_TRUE(day_files("s.example").empty()) << c.status;
  }
}

TEST_F(ClarityPull, CrawlWritesPagesDevicesCitedAndBots) {
  std::filesystem::path run = run_folder();
  // Capturing has to start before crawl, which prints its summary line itself; the same line is
  // compared with the stored setting further down.
  testing::internal::CaptureStdout();
  Json r = crawl(run);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dumps(r), R"({"ok": true, "host": "s.example", "pages": 3})");
  sql::Db db(run / "crawl.sqlite");
  Json kinds = Json::array();
  for (const auto& row :
       db.query("SELECT kind, key FROM source_rows WHERE source = 'clarity' ORDER BY rowid")) {
    kinds.push_back(row[0].as_text() + " " + row[1].as_text());
  }
  EXPECT_EQ(dumps(kinds), R"(["page https://s.example/", "page https://s.example/few", )"
                          R"("page https://s.example/cited", "device https://s.example/|mobile", )"
                          R"("device https://s.example/|pc", "cited https://s.example/cited", )"
                          R"("ai_bot https://www.s.example/gone"])");
  // The crawl step may replace rows of its own source and no others.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM source_rows WHERE source = 'gsc'").as_int(), 1);
  std::string line = db.scalar("SELECT value FROM settings WHERE key = 'source_clarity'").as_text();
  EXPECT_EQ(printed, line + "\n");
  // The text between the opening bracket and the semicolon, and what follows "AI Visibility", are
  // not compared.
  EXPECT_TRUE(line.starts_with("s.example: 3 pages with visits, 3 days (")) << line;
  EXPECT_NE(line.find("; read 3 days from Clarity; only 3 days archived so far; AI Visibility "),
            std::string::npos)
      << line;
  Json home = Json::parse(db.scalar("SELECT data FROM source_rows WHERE source = 'clarity' AND "
                                    "kind = 'page' AND key = 'https://s.example/'")
                              .as_text());
  // One record joins two metrics by URL: 4.2 comes from the RageClickCount entry, while the
  // sessions come from Traffic, where the string "9554" has to become the number 9554.
  EXPECT_EQ(home["rage_pct"], 4.2) << dumps(home);
  EXPECT_EQ(home["sessions"], 9554.0);
}

TEST_F(ClarityPull, CrawlOfASiteWithoutProjectSaysSo) {
  // Empties the list SetUp wrote. A site without a project does not make crawl throw: it returns
  // ok false, leaves the reason in the settings for the report's reader, and sends no request.
  ASSERT_TRUE(tokens_write({}));
  std::filesystem::path run = run_folder();
  EXPECT_EQ(dumps(crawl(run)), R"({"ok": false, "host": "s.example"})");
  sql::Db db(run / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key = 'source_clarity'").as_text(),
            "not connected: no Microsoft Clarity project is connected for s.example (Settings, "
            "Connections)");
  EXPECT_TRUE(asked().empty());
}

// The module's command line in a clean environment: the engine host
// starts it as `bridge -m zelto_clarity`.
testkit::Finished command(const std::filesystem::path& dir, const std::string& api,
                          std::vector<std::string> words) {
  std::vector<std::string> argv = {std::string(ZELTO_ENGINE_DIR) + "/app/bridge", "-m",
                                   "zelto_clarity"};
  argv.insert(argv.end(), words.begin(), words.end());
  // The child sees just the variables listed here, not those set by setenv in this process.
  // ZELTO_DATA names the fixture's own folder, which is how the command finds the token SetUp
  // saved.
  return testkit::run_with_env(
      argv,
      {"HOME=" + (dir / "home").string(), "PATH=/usr/bin:/bin",
       "ZELTO_DATA=" + (dir / "data").string(), "ZELTO_SECRETS_FILE=1", "ZELTO_CLARITY_API=" + api,
       "ZELTO_CLARITY_AI_API=http://127.0.0.1:9/mcp"},
      dir / "cwd");
}

TEST_F(ClarityPull, CommandLineSaysTheDailyLimitAndEndsWell) {
  server_.answer("/export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL",
                 json("{}", 429));
  auto r = command(dir_, server_.url("/export-data/api/v1/project-live-insights"),
                   {"pull", "s.example"});
  // A refusal by Clarity is a regular result: status 0 with ok false in the JSON on standard
  // output. Status 2 is for a command that is not understood.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"ok\": false, \"error\": \"Clarity's daily limit is reached (429): 10 requests per "
            "project per day. Zelto asks again tomorrow.\"}\n");
  EXPECT_EQ((r.out + r.err).find(TOKEN), std::string::npos);
  // Command words are case-sensitive, so PULL is a usage error, and standard output stays empty
  // for whoever parses it.
  auto usage = command(dir_, server_.url("/"), {"PULL"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_TRUE(usage.out.empty());
}

TEST_F(ClarityPull, SavingATokenBindsItToTheSiteOfItsPages) {
  ASSERT_TRUE(tokens_write({}));
  server_.answer("/export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL",
                 json(R"([{"metricName": "Traffic", "information": [
                   {"URL": "https://WWW.Shop.example/a", "totalSessionCount": 3},
                   {"URL": "https://shop.example/b", "totalSessionCount": 1},
                   {"URL": "https://other.example/", "totalSessionCount": 9}]}])"));
  // Spaces around a pasted token are cut off, as the lookup below shows. With no name given, the
  // site becomes the name.
  Json a = token_set(" new-token ");
  EXPECT_EQ(dumps(a), R"({"ok": true, "names": ["shop.example"], "host": "shop.example", )"
                      R"("said": "Connected to shop.example: 3 pages with visits in the last 3 )"
                      R"(days."})");
  // Saving costs a single request, without devices or AI data, and its answer is kept as the day's
  // file.
  EXPECT_EQ(asked(),
            (std::vector<std::string>{
                "GET /export-data/api/v1/project-live-insights?numOfDays=3&dimension1=URL"}));
  EXPECT_EQ(day_files("shop.example"), std::vector<std::string>{today() + "-3d.json"});
  EXPECT_EQ(token_for("www.shop.example")->value("key", ""), "new-token");
  // The site on another port is a site of its own: its token is kept beside
  // the first, never in its place.
  Json named = token_set(R"({"key": "second", "name": "Shop", "host": "WWW.Shop.Example:8443"})");
  EXPECT_EQ(dumps(named["names"]), R"(["shop.example", "Shop"])");
  EXPECT_EQ(named["said"],
            "Connected to shop.example:8443: 3 pages with visits in the last 3 days. (The "
            "project's visits are on shop.example.)");
  EXPECT_EQ(token_for("https://shop.example:8443/")->value("key", ""), "second");
  EXPECT_EQ(token_for("shop.example")->value("key", ""), "new-token");
  // Nothing, an object without a key, and a space or tab inside the token are turned down with one
  // sentence; trimming applies to the ends alone.
  for (const char* bad : {"", "{}", "has space", "tab\there"}) {
    try {
      token_set(bad);
      ADD_FAILURE() << bad;
    } catch (const ClarityError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Not a valid Clarity token: copy it from Clarity, Settings, Data Export.");
    }
  }
  EXPECT_THROW(token_set("{not json"), ClarityError);
  // One request for each of the two tokens saved; the five bad inputs were rejected before
  // anything was sent.
  EXPECT_EQ(asked().size(), 2u);
}

TEST_F(ClarityPull, KeyTestNamesEachProjectAndTheSiteInView) {
  // Puts one file in the archive, so the sentences below have something to count.
  pull("s.example");
  ASSERT_TRUE(tokens_write({Json{{"name", "Clarity project"}, {"key", "old"}, {"host", ""}},
                            Json{{"name", "Shop"}, {"key", TOKEN}, {"host", "s.example"}}}));
  server_.clear_requests();
  // "1 days archived" counts day files, not days covered: the same single file is reported below
  // as visits over 3 days.
  EXPECT_EQ(dumps(token_test("")),
            R"({"ok": true, "said": "Connected. Clarity project: no site; Shop: s.example, 1 )"
            R"(days archived."})");
  EXPECT_EQ(token_test("WWW.S.example")["said"],
            "Connected. Clarity project: no site; Shop: s.example, 1 days archived. s.example: 3 "
            "pages with visits over 3 days, read today.");
  // A site without a project lowers the level to warn and drops the word "Connected.", but ok
  // stays true because the tokens themselves are in order.
  EXPECT_EQ(dumps(token_test("t.example")),
            R"({"ok": true, "level": "warn", "said": "Clarity project: no site; Shop: s.example, )"
            R"(1 days archived. No Clarity project is connected for t.example."})");
  // Three key tests and no request: the replies come from the token list and the archive, so
  // testing does not use up the daily limit.
  EXPECT_TRUE(asked().empty());
}

TEST(ClarityArchive, RefusesSiteKeysThatNameNoFolder) {
  for (const char* host : {"", ".", "..", "www."}) EXPECT_THROW(arch_dir(host), Error) << host;
}

}  // namespace
}  // namespace zelto::clarity
