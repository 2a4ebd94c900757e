// The requests that reach Zelto's own web services, over the real engine
// host: nothing is contacted without an address; with one (a loopback
// server), only the version number goes out, a newer version is told with
// its page only when that is a web address, and failures say why.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {
using nlohmann::json;
using Served = testkit::Answer;
using testkit::FixtureServer;

// with_status comes first and the content type is set after it, so the body is served as JSON
// whatever type it had before. Rows that need a body that is not JSON build their Served directly.
Served json_answer(const json& body, int status = 200) {
  Served a = Served::with_status(status, body.dump());
  a.content_type = "application/json";
  return a;
}

// A failed run is recorded but does not stop here: the output is parsed anyway, and if it is not
// JSON the parse throws and ends the test.
json ask(Engine& engine, const Words& words) {
  Answer a = engine.run(words);
  EXPECT_EQ(a.status, 0) << a.err;
  return json::parse(a.out);
}

TEST(UpdateCheck, WithoutAnAddressNothingIsAskedAndNoVersionIsNew) {
  Engine engine;
  json a = ask(engine, {"update-check"});
  EXPECT_EQ(a["available"], false);
  EXPECT_FALSE(a["current"].get<std::string>().empty());
  // With nothing to compare against, the answer repeats the running version as the newest one
  // known.
  EXPECT_EQ(a["version"], a["current"]);
  EXPECT_EQ(a["links"], json::object());
  EXPECT_FALSE(a.contains("said"));
  // It says no check was made, so the window never calls the version the latest.
  EXPECT_NE(a.value("unchecked", "").find("No update check was made"), std::string::npos)
      << a.dump();
  json v = ask(engine, {"videos", "get"});
  // Both lists are present though empty, so a reader can go through them without checking for the
  // keys first.
  EXPECT_EQ(v, (json{{"videos", json::array()}, {"coming", json::array()}}));
}

// One server and one engine serve all rows; the answer at /latest is swapped before each run.
// "available" and "url" are checked separately, because they vary independently: the older version
// keeps its page address while available is false, and the newer one with a javascript: address is
// available without any page.
TEST(UpdateCheck, AnswersFromTheUpdateAddress) {
  FixtureServer server;
  Engine engine;
  engine.env()["ZELTO_VENDOR_UPDATE"] = server.url("/latest");
  struct Case {
    const char* name;
    Served served;
    bool available;
    const char* url;   // expected, "" for none
    const char* said;  // part of the reason, "" for none
  };
  const Case cases[] = {
      {"newer",
       json_answer(
           {{"version", "99.1.0"}, {"url", "https://zelto.example/dl"}, {"notes", "Faster."}}),
       true, "https://zelto.example/dl", ""},
      {"newer with a page that is no web address",
       json_answer({{"version", "99.1.0"}, {"url", "javascript:alert(1)"}}), true, "", ""},
      {"older", json_answer({{"version", "0.0.9"}, {"url", "https://zelto.example/dl"}}), false,
       "https://zelto.example/dl", ""},
      {"a server failure", Served::with_status(500, "no"), false, "", "answered status 500"},
      {"not JSON", Served::html("<p>hi</p>"), false, "", "did not answer JSON"},
      {"no version", json_answer({{"url", "https://zelto.example/dl"}}), false, "",
       "no version number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the requests of earlier rows. Without it the second row would count two requests and
    // fail the size check below.
    server.clear_requests();
    server.answer("/latest", c.served);
    // ask() expects exit status 0 in the failure rows too: a server error, a body that is not JSON
    // or a missing version is told in "said", not by the exit status.
    json a = ask(engine, {"update-check"});
    EXPECT_EQ(a["available"], c.available) << a.dump();
    EXPECT_FALSE(a.contains("unchecked")) << a.dump();
    // value() gives "" for a missing key, so rows that expect no page pass when "url" is left out.
    EXPECT_EQ(a.value("url", ""), c.url) << a.dump();
    // True when the expected text is not empty: the first character of "" is the terminating zero.
    if (*c.said)
      EXPECT_NE(a.value("said", "").find(c.said), std::string::npos) << a.dump();
    else
      EXPECT_FALSE(a.contains("said")) << a.dump();
    auto reqs = server.requests();
    // ASSERT rather than EXPECT, because reqs[0] is read next and an empty list would make that
    // read invalid.
    ASSERT_EQ(reqs.size(), 1u);
    // Only this copy's version number goes out.
    EXPECT_EQ(reqs[0].target, "/latest?current=" + a["current"].get<std::string>());
  }
}

TEST(UpdateCheck, AnUnreachableAddressSaysSo) {
  Engine engine;
  // A loopback port with no server expected on it, so the connection fails without leaving the
  // machine.
  engine.env()["ZELTO_VENDOR_UPDATE"] = "http://127.0.0.1:9/latest";
  json a = ask(engine, {"update-check"});
  EXPECT_EQ(a["available"], false);
  EXPECT_NE(a.value("said", "").find("could not be reached"), std::string::npos) << a.dump();
}

TEST(UpdateCheck, HandsTheWindowOnlyWebAddressesAndAMailAddress) {
  Engine engine;
  engine.env()["ZELTO_VENDOR_HELP"] = "https://zelto.example/help";
  engine.env()["ZELTO_VENDOR_LIBRARY"] = "ftp://zelto.example/checks";
  engine.env()["ZELTO_VENDOR_DOWNLOADS"] = "file:///etc/passwd";
  engine.env()["ZELTO_VENDOR_SUPPORT"] = "help@zelto.example";
  // No update address is set in this test, yet the links are still handed over: they do not depend
  // on a check being made.
  json a = ask(engine, {"update-check"});
  // The whole object is compared, so the ftp: and file: addresses must be missing as keys, not
  // present with empty values. The support address passes without a scheme.
  EXPECT_EQ(a["links"],
            (json{{"help", "https://zelto.example/help"}, {"support", "help@zelto.example"}}));
}

TEST(Videos, ReadsTheListAndDropsAddressesThatAreNotOnTheWeb) {
  FixtureServer server;
  Engine engine;
  engine.env()["ZELTO_VENDOR_VIDEOS"] = server.url("/videos.json");
  // The extra braces make each value an array holding one object. With one pair fewer, "coming"
  // would be a plain object with the keys n and title, and its size would be 2 instead of 1.
  server.answer("/videos.json", json_answer({{"videos",
                                              {{{"n", 1},
                                                {"title", "In two minutes"},
                                                {"seconds", 125},
                                                {"src", "https://zelto.example/1.mp4"},
                                                {"poster", "file:///x.png"}}}},
                                             {"coming", {{{"n", 2}, {"title", "Later"}}}}}));
  json v = ask(engine, {"videos", "get"});
  ASSERT_EQ(v["videos"].size(), 1u);
  EXPECT_EQ(v["videos"][0]["src"], "https://zelto.example/1.mp4");
  // A bad poster address costs the video its poster, not its place in the list.
  EXPECT_FALSE(v["videos"][0].contains("poster"));
  EXPECT_EQ(v["coming"].size(), 1u);
  server.answer("/videos.json", Served::with_status(404, "gone"));
  // Run directly, since ask() would record the expected failure as an error. Unlike update-check,
  // a bad answer here gives a failing exit status, and the list read just before is not handed out
  // in its place.
  Answer failed = engine.run({"videos", "get"});
  EXPECT_NE(failed.status, 0);
  EXPECT_NE(failed.err.find("answered status 404"), std::string::npos) << failed.err;
}

}  // namespace
}  // namespace zelto::testing
