// A resume takes only the changes its dialog can make; any other key is
// refused with a sentence before the crawl starts again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

using nlohmann::json;
using Reply = testkit::Answer;

class ResumeChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    server.answer("/", Reply::html("<a href='/a'>a</a><a href='/b'>b</a><a href='/c'>c</a>"));
    for (const char* p : {"/a", "/b", "/c"}) server.answer(p, Reply::html("<p>page</p>"));
    Answer first = engine.run({"crawl", server.url("/"), "--rps=50", "--max=1"});
    ASSERT_EQ(first.status, 0) << first.err;
    run = json::parse(first.out.substr(first.out.rfind("RESULT ") + 7))["run"];
  }
  testkit::FixtureServer server;
  Engine engine;
  std::string run;
};

TEST_F(ResumeChanges, KeysTheDialogCannotChangeAreRefusedBeforeAnyRequest) {
  server.clear_requests();
  struct Case {
    std::string changes;
    std::string says;
  } cases[] = {
      {R"({"render": "all"})", "A resume cannot change \"render\""},
      {R"({"rps": 2, "sample": 3})", "A resume cannot change \"sample\""},
      {R"({"max": -1})", "whole number of at least 0"},
      {R"({"rps": "fast"})", "positive number"},
      {R"({"exclude": "/tag/"})", "list of patterns"},
      {"[1]", "one JSON object"},
  };
  for (const auto& c : cases) {
    Answer a = engine.run({"resume", run, "--changes=" + c.changes});
    EXPECT_EQ(a.status, 2) << c.changes;
    EXPECT_NE(a.err.find(c.says), std::string::npos) << c.changes << ": " << a.err;
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ResumeChanges, AllowedChangesReachTheResumedCrawl) {
  Answer a =
      engine.run({"resume", run, "--changes", R"({"max": 3, "rps": 50, "exclude": ["/c$"]})"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(server.requests_to("/c").size(), 0u);
  EXPECT_EQ(server.requests_to("/a").size() + server.requests_to("/b").size(), 2u);
}

}  // namespace
}  // namespace zelto::testing
