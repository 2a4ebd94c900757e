// Chrome UX Report field data: saved answers, and the record queries
// against a stand-in of the API on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/files.h"
#include "fixture_server.h"
#include "scratch_folder.h"
#include "sources/lighthouse/lighthouse.h"

namespace zelto::lighthouse {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

const char* const KEY = "ab+c/d_-K3y";

struct Db {
  std::filesystem::path dir;
  sql::Db db;
  explicit Db(const std::string& name)
      : dir(testkit::scratch_folder("crux", name)), db(dir / "crawl.sqlite") {
    db.script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
    db.script(SCHEMA);
  }
  std::string setting(const std::string& key) {
    return db.scalar("SELECT value FROM settings WHERE key=?", {key}).maybe_text().value_or("");
  }
  std::vector<std::vector<std::string>> rows() {
    std::vector<std::vector<std::string>> out;
    for (const auto& r :
         db.query("SELECT key, kind, form_factor, metrics, state FROM crux ORDER BY rowid"))
      out.push_back(
          {r[0].as_text(), r[1].as_text(), r[2].as_text(), r[3].as_text(), r[4].as_text()});
    return out;
  }
};

void put(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(SavedCrux, AnswersBecomeRowsInNameOrder) {
  Db d("saved");
  const auto folder = d.dir / "answers";
  std::filesystem::create_directories(folder);
  put(folder / "a.json",
      R"({"record": {"key": {"origin": "https://e.test", "formFactor": "DESKTOP"},
          "metrics": {"largest_contentful_paint": {"percentiles": {"p75": 2400}}}}})");
  put(folder / "b.json",
      R"({"record": {"key": {"origin": "https://e.test"},
          "metrics": {"cumulative_layout_shift": {"percentiles": {"p75": "0.12"}},
                      "round_trip_time": {}}}})");
  put(folder / "c.json",
      R"({"record": {"key": {"url": "https://e.test/a", "origin": "x"}, "metrics": null}})");
  put(folder / "d.JSON", "not read");
  put(folder / "e.json.bak", "not read");
  put(folder / "f.json", "{}");
  EXPECT_EQ(saved_crux(d.db, folder), 4);
  EXPECT_EQ(d.setting("crux"), "saved answers");
  const std::vector<std::vector<std::string>> want = {
      {"https://e.test", "origin", "PHONE",
       R"({"cumulative_layout_shift": "0.12", "round_trip_time": null})", "ok"},
      {"https://e.test/a", "url", "PHONE", "{}", "ok"},
      {"", "origin", "PHONE", "{}", "ok"},
  };
  EXPECT_EQ(d.rows(), want);
}

TEST(SavedCrux, BrokenAnswersStopTheStepAndCommitNothing) {
  const char* const broken[] = {"[1]", "{\"record\": null}",
                                "{\"record\": {\"key\": {\"url\": [1]}}}",
                                "{\"record\": {\"metrics\": {\"lcp\": 5}}}", "not json"};
  for (const char* text : broken) {
    Db d("broken");
    const auto folder = d.dir / "answers";
    std::filesystem::create_directories(folder);
    put(folder / "a.json", R"({"record": {"key": {"origin": "https://e.test"}}})");
    put(folder / "b.json", text);
    EXPECT_THROW(saved_crux(d.db, folder), Error) << text;
    d.db.rollback();
    EXPECT_TRUE(d.rows().empty()) << text;
    EXPECT_EQ(d.setting("crux"), "") << text;
  }
}

// The stand-in: answers by the body's "origin" or "url".
class CruxStandIn {
 public:
  explicit CruxStandIn(std::map<std::string, Answer> by_key) : by_key_(std::move(by_key)) {
    testkit::ServerOptions o;
    o.respond = [this](const testkit::RecordedRequest& r) -> std::optional<Answer> {
      Json body = loads(r.body);
      const std::string key = body.contains("origin") ? body["origin"].get<std::string>()
                                                      : body["url"].get<std::string>();
      auto it = by_key_.find(key);
      return it == by_key_.end() ? Answer::with_status(500) : it->second;
    };
    server_ = std::make_unique<FixtureServer>(o);
    setenv("ZELTO_ENDPOINT_CRUX", server_->origin().c_str(), 1);
  }
  ~CruxStandIn() { unsetenv("ZELTO_ENDPOINT_CRUX"); }
  FixtureServer& server() { return *server_; }

 private:
  std::map<std::string, Answer> by_key_;
  std::unique_ptr<FixtureServer> server_;
};

Answer json(const std::string& body, int status = 200) {
  Answer a = Answer::html(body, status);
  a.content_type = "application/json";
  return a;
}

TEST(CruxQueries, OriginFirstThenPagesWithTheirOutcomes) {
  CruxStandIn api({
      {"https://e.test", Answer::with_status(404, R"({"error": {"code": 404}})")},
      {"https://e.test/a", json(R"({"record": {"key": {"url": "https://e.test/a"}, "metrics": {
           "largest_contentful_paint": {"percentiles": {"p75": 2501}},
           "interaction_to_next_paint": {"histogram": []}}}})")},
      {"https://e.test/b", Answer::with_status(403, R"({"error": {"code": 403}})")},
      {"https://e.test/c", json("not json")},
  });
  Db d("api");
  crux(d.db, KEY, {"https://e.test/a", "https://e.test/b", "https://e.test/c"}, "https://e.test");
  const auto got = d.rows();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0],
            (std::vector<std::string>{"https://e.test", "origin", "PHONE", "{}", "no data"}));
  EXPECT_EQ(got[1],
            (std::vector<std::string>{
                "https://e.test/a", "url", "PHONE",
                R"({"largest_contentful_paint": 2501, "interaction_to_next_paint": null})", "ok"}));
  EXPECT_EQ(got[2][4], "error 403");
  EXPECT_EQ(got[3][4].rfind("error: ", 0), 0u) << got[3][4];
  EXPECT_EQ(d.setting("crux"), "yes");

  const auto calls = api.server().requests();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].target, "/v1/records:queryRecord?key=ab%2Bc/d_-K3y");
  EXPECT_EQ(calls[0].body, R"({"origin": "https://e.test", "formFactor": "PHONE"})");
  EXPECT_EQ(calls[0].header("Content-Type"), "application/json");
  EXPECT_EQ(calls[1].body, R"({"url": "https://e.test/a", "formFactor": "PHONE"})");

  // The key is in no row and no setting.
  const std::string all = read_file(d.dir / "crawl.sqlite");
  EXPECT_EQ(all.find("K3y"), std::string::npos);
}

// A second read whose answers fail keeps the field data of the first, says
// so in a line and in the settings; an address never read before gets its
// error row, which leaves its checks not checkable.
TEST(CruxQueries, AFailedReadKeepsTheFieldDataReadBefore) {
  const std::string good =
      R"({"record": {"metrics": {"cumulative_layout_shift": {"percentiles": {"p75": "0.30"}}}}})";
  const std::string hint = "; check the Chrome UX Report API key in Settings, Connections, Google";
  struct Case {
    const char* name;
    Answer answer;
    std::string said;
  };
  const Case cases[] = {
      {"500", Answer::with_status(500, "upstream trouble"), "the API answered 500)"},
      {"garbage", json("<html>Bad Gateway"),
       "the API answered with something that is not JSON (garbage))"},
      {"401", Answer::with_status(401, R"({"error": {"code": 401}})"),
       "the API answered 401 (the sign-in or key was refused))" + hint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db d(std::string("again-") + c.name);
    {
      CruxStandIn first({{"https://e.test", json(good)}, {"https://e.test/a", json(good)}});
      crux(d.db, KEY, {"https://e.test/a"}, "https://e.test");
    }
    const auto before = d.rows();
    ASSERT_EQ(before[1][4], "ok");
    CruxStandIn second({{"https://e.test", c.answer},
                        {"https://e.test/a", c.answer},
                        {"https://e.test/new", c.answer}});
    ::testing::internal::CaptureStdout();
    crux(d.db, KEY, {"https://e.test/a", "https://e.test/new"}, "https://e.test");
    const std::string out = ::testing::internal::GetCapturedStdout();
    auto after = d.rows();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]) << "the origin keeps its field data";
    EXPECT_EQ(after[1], before[1]) << "the page keeps its field data";
    EXPECT_EQ(after[2][4].rfind("error", 0), 0u) << "never read: its failure is its row";
    const std::string said =
        std::string("the Chrome UX Report read failed for 3 of 3 addresses (") + c.said +
        "; 2 keep the field data of an earlier read, and the checks that "
        "need field data are not checkable on the others";
    EXPECT_EQ(d.setting("crux_kept"), said);
    EXPECT_EQ(out, "@NOTE\tcrux\tT" + said.substr(1) + ".\n");
  }
}

TEST(CruxQueries, AReadThatIsAnsweredClearsTheKeptNote) {
  Db d("cleared");
  d.db.execute("INSERT INTO settings VALUES('crux_kept', 'an older note')");
  CruxStandIn api({{"https://e.test", Answer::with_status(404)}});
  ::testing::internal::CaptureStdout();
  crux(d.db, KEY, {}, "https://e.test");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(d.setting("crux_kept"), "");
}

TEST(CruxQueries, NoAnswerAtAllIsAnErrorRowWithoutTheAddress) {
  setenv("ZELTO_ENDPOINT_CRUX", "http://127.0.0.1:9", 1);
  Db d("down");
  crux(d.db, KEY, {}, "https://e.test");
  unsetenv("ZELTO_ENDPOINT_CRUX");
  const auto got = d.rows();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][4].rfind("error: ", 0), 0u);
  EXPECT_LE(got[0][4].size(), 87u);
  EXPECT_EQ(got[0][4].find("K3y"), std::string::npos);
  EXPECT_EQ(d.setting("crux"), "yes");
}

TEST(CruxQueries, TheOriginDropsUserPasswordPathAndQuery) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS://Shop.test:8443/a/b?x=1#f", "https://Shop.test:8443"},
      {"https://user:secret@shop.test/", "https://shop.test"},
      {"http://shop.test", "http://shop.test"},
  };
  for (const auto& [start, origin] : cases) EXPECT_EQ(origin_of(start), origin) << start;
}

}  // namespace
}  // namespace zelto::lighthouse
