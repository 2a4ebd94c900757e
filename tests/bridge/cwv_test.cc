// Core Web Vitals snapshots over the real engine host: a crawl of a site on
// 127.0.0.1, a Chrome UX Report stand-in on another loopback port and the
// key in a scratch secrets file; which addresses a snapshot asks, what it
// keeps of each answer and of the origin's weekly history, and the
// sentences without a key or an answer.
#include <gtest/gtest.h>

#include <fstream>

#include "core/files.h"
#include "core/json.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Served = testkit::Answer;

// The "+" and "/" have to be escaped in a query, so the requests below expect crux%2BK3y%2F1.
// "K3y" stands between them and reads the same in both forms, so a search for it finds the key
// escaped or not.
constexpr const char* KEY = "crux+K3y/1";

Served json(const std::string& body, int status = 200) {
  Served a = Served::html(body, status);
  a.content_type = "application/json";
  return a;
}

// The first p75 is a JSON number and the second is quoted text, so record(2100, "0.05") tests that
// the engine turns "0.05" into the number 0.05.
std::string record(int lcp, const char* cls) {
  return R"({"record": {"metrics": {"largest_contentful_paint": {"percentiles": {"p75": )" +
         std::to_string(lcp) + R"(}}, "cumulative_layout_shift": {"percentiles": {"p75": ")" + cls +
         R"("}}}}})";
}

// The responder in api reads site, so site is declared first: members are destroyed in reverse
// order, and api is gone before it.
class Cwv : public ::testing::Test {
 protected:
  void SetUp() override {
    // The links decide the order of the snapshot: /b is linked from two pages and /a from one.
    site.answer("/", Served::html("<title>Home</title><a href='/a'>a</a><a href='/b'>b</a>"));
    site.answer("/a", Served::html("<title>A</title><a href='/b'>b</a>"));
    site.answer("/b", Served::html("<title>B</title>"));
    testkit::ServerOptions o;
    o.respond = [this](const testkit::RecordedRequest& r) -> std::optional<Served> {
      Json body = loads(r.body);
      // The history is told apart by its target; any other request is answered by the address in
      // its body. The null in the second week stands for a week without a value.
      if (r.target.starts_with("/v1/records:queryHistoryRecord"))
        return json(R"({"record": {"collectionPeriods": [
            {"firstDate": {"year": 2026, "month": 10, "day": 4}, "lastDate": {"year": 2026, "month": 10, "day": 31}},
            {"firstDate": {"year": 2026, "month": 10, "day": 11}, "lastDate": {"year": 2026, "month": 11, "day": 7}}],
          "metrics": {"largest_contentful_paint": {"percentilesTimeseries": {"p75s": [2600, null]}},
                      "cumulative_layout_shift": {"percentilesTimeseries": {"p75s": ["0.12", "0.08"]}}}}})");
      std::string key = body.contains("origin") ? body["origin"].get<std::string>()
                                                : body["url"].get<std::string>();
      // Three outcomes: the origin gets 2100 and 0.05, /b gets a 404, which becomes "no data", and
      // any other page gets 3000 and 0.30.
      if (key == site.origin()) return json(record(2100, "0.05"));
      if (key == site.url("/b")) return Served::with_status(404, R"({"error": {"code": 404}})");
      return json(record(3000, "0.30"));
    };
    // Made here and not as a plain member, because the server takes its options, responder
    // included, when it is constructed.
    api = std::make_unique<testkit::FixtureServer>(o);
    engine.env()["ZELTO_ENDPOINT_CRUX"] = api->origin();
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
  }
  // An ofstream makes no folders, so the data folder has to exist by now; both tests run an engine
  // command before they call this.
  void save_key() {
    std::ofstream(engine.data() / "secrets.json") << Json{{"zelto-crux-key", KEY}}.dump();
  }
  std::string crawl() {
    Answer a = engine.run({"crawl", site.url("/"), "--rps=100"});
    EXPECT_EQ(a.status, 0) << a.err;
    // The last "RESULT " is the one that counts, and 7 is its length, so parsing begins at the
    // JSON after it.
    return loads(a.out.substr(a.out.rfind("RESULT ") + 7))["run"];
  }
  std::string host() const { return site.origin().substr(7); }  // 127.0.0.1:PORT
  testkit::FixtureServer site;
  std::unique_ptr<testkit::FixtureServer> api;
  Engine engine;
};

// The crawl comes first because the snapshot takes its pages, and how often each is linked, from
// it.
TEST_F(Cwv, ASnapshotReadsTheOriginThePagesAndTheWeeklyHistory) {
  crawl();
  save_key();
  Answer got = engine.run({"cwv", "check", host()});
  ASSERT_EQ(got.status, 0) << got.err;
  Json a = loads(got.out);
  ASSERT_EQ(a["snapshots"].size(), 1u);
  const Json& rows = a["snapshots"][0]["rows"];
  ASSERT_EQ(rows.size(), 4u) << rows.dump(1) << ": the origin and the three HTML pages";

  auto asked = api->requests();
  // Five requests: the origin, the three pages and, last, the origin's history.
  ASSERT_EQ(asked.size(), 5u);
  EXPECT_EQ(asked[0].target, "/v1/records:queryRecord?key=crux%2BK3y%2F1");
  EXPECT_EQ(loads(asked[0].body), (Json{{"origin", site.origin()}, {"formFactor", "PHONE"}}));
  EXPECT_EQ(asked[4].target, "/v1/records:queryHistoryRecord?key=crux%2BK3y%2F1");

  struct Case {
    std::string key;
    const char* kind;
    const char* state;
    // Json and not a number, so that nullptr can stand for a metric the answer did not have.
    Json lcp, cls;
  };
  const Case cases[] = {
      {site.origin(), "origin", "ok", 2100, 0.05},
      {site.url("/b"), "url", "no data", nullptr, nullptr},
      {site.url("/a"), "url", "ok", 3000, 0.30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const Json* row = nullptr;
    for (const Json& r : rows)
      if (r["key"] == c.key) row = &r;
    // Stops the test before a missing row is dereferenced.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ((*row)["kind"], c.kind);
    EXPECT_EQ((*row)["form"], "PHONE");
    EXPECT_EQ((*row)["state"], c.state);
    // The null default makes a metric that is absent equal to the nullptr expected for /b.
    EXPECT_EQ((*row)["metrics"].value("largest_contentful_paint", Json(nullptr)), c.lcp);
    EXPECT_EQ((*row)["metrics"].value("cumulative_layout_shift", Json(nullptr)), c.cls);
    if (std::string(c.kind) == "url") {
      EXPECT_FALSE((*row)["template"].get<std::string>().empty());
    }
  }
  // The most linked page is asked first.
  EXPECT_EQ(rows[1]["key"], site.url("/b"));

  ASSERT_EQ(a["history"].size(), 1u);
  const Json& h = a["history"][0];
  EXPECT_EQ(h["state"], "ok");
  // Each week is named by its lastDate: year 2026, month 10, day 31 becomes "2026-10-31". The null
  // stays in its place below, so value i still belongs to week i.
  EXPECT_EQ(h["ends"], Json::array({"2026-10-31", "2026-11-07"}));
  EXPECT_EQ(h["metrics"]["largest_contentful_paint"], Json::array({2600, nullptr}));
  EXPECT_EQ(h["metrics"]["cumulative_layout_shift"], Json::array({0.12, 0.08}));
  EXPECT_EQ(a["key"], true);
  EXPECT_EQ(a["calls"], 5);

  // Kept: get answers the same, and the key is nowhere in the kept file.
  Json kept = loads(engine.run({"cwv", "get", "WWW." + host()}).out);
  EXPECT_EQ(kept["snapshots"], a["snapshots"]);
  fs::path file = engine.data() / "cwv" / (host() + ".json");
  EXPECT_EQ(read_file(file).find("K3y"), std::string::npos);
  ASSERT_EQ(engine.run({"cwv", "check", host()}).status, 0);
  // A second check adds a snapshot and leaves the first in place.
  EXPECT_EQ(loads(engine.run({"cwv", "get", host()}).out)["snapshots"].size(), 2u);
}

// The order of the cases matters: a saved key and a changed endpoint stay for those after them, so
// "no key" has to be first. The last case still has the dead endpoint, yet is told about its host,
// so the host is checked before anything is asked.
TEST_F(Cwv, WithoutAKeyOrAnAnswerItSaysWhatToDo) {
  // Reading without a key or a snapshot is no error: it answers with key false and an empty list.
  Json none = loads(engine.run({"cwv", "get", host()}).out);
  EXPECT_EQ(none["key"], false);
  EXPECT_EQ(none["snapshots"], Json::array());
  struct Case {
    const char* name;
    bool key;
    std::string endpoint;
    std::vector<std::string> words;
    const char* said;
  };
  const Case cases[] = {
      {"no key", false, "", {"cwv", "check", host()}, "No Chrome UX Report key is saved"},
      {"nothing answers",
       true,
       "http://127.0.0.1:9",
       {"cwv", "check", host()},
       "The Chrome UX Report did not answer"},
      {"no host", true, "", {"cwv", "check", "a/b"}, "is not a property's host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.key) save_key();
    if (!c.endpoint.empty()) engine.env()["ZELTO_ENDPOINT_CRUX"] = c.endpoint;
    Answer a = engine.run(c.words);
    EXPECT_EQ(a.status, 1) << a.out;
    EXPECT_NE(a.err.find(c.said), std::string::npos) << a.err;
    // The key is part of the address asked, so a message that quoted that address would show it.
    EXPECT_EQ(a.err.find("K3y"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(engine.data() / "cwv" / (host() + ".json"))) << "nothing kept";
}

}  // namespace
}  // namespace zelto::testing
