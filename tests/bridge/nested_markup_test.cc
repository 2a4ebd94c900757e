// A page whose structured data nests far past the JSON readers' bound,
// crawled from a loopback site by the real engine host: the crawl and its
// checks end, and the page's structured data validity finding names the
// block that does not parse.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

// A JSON-LD object holding arrays nested `depth` deep: 300,000 levels once
// ran the stack out in the code that copied the object.
std::string nested_block(int depth) {
  return "<script type=\"application/ld+json\">"
         R"({"@context": "https://schema.org", "@type": "Article", "a": )" +
         std::string(depth, '[') + "1" + std::string(depth, ']') + "}</script>";
}

TEST(NestedMarkup, AJsonLdBlockNestedPastTheBoundIsThePagesFinding) {
  testkit::FixtureServer server;
  server.answer("/", testkit::Answer::html("<title>Home of the tea shop</title>"
                                           "<a href='/deep'>deep</a><a href='/fine'>fine</a>"));
  struct Case {
    const char* path;
    int depth;
    bool parses;
  } cases[] = {{"/deep", 300000, false}, {"/fine", 100, true}};
  for (const Case& c : cases) {
    server.answer(c.path, testkit::Answer::html("<html><head><title>Tea notes</title>" +
                                                nested_block(c.depth) +
                                                "</head><body><p>Tea.</p></body></html>"));
  }
  Engine engine;
  Answer a = engine.run({"crawl", server.url("/"), "--rps=100"});
  ASSERT_EQ(a.status, 0) << a.err << a.out;
  const Json result = Json::parse(a.out.substr(a.out.rfind("RESULT ") + 7));
  sql::Db db(engine.runs() / result["run"].get<std::string>() / "crawl.sqlite",
             {.read_only = true, .create = false});
  EXPECT_EQ(db.scalar("SELECT state FROM checks_run WHERE check_id='RI-002'").as_text(), "found");
  EXPECT_GT(db.scalar("SELECT count(*) FROM checks_run WHERE grp='reading'").as_int(), 0)
      << "the reading group, which walks every JSON-LD object, ran too";
  for (const Case& c : cases) {
    auto row = db.query_one("SELECT evidence FROM findings WHERE check_id='RI-002' AND url=?",
                            {server.url(c.path)});
    if (c.parses) {
      EXPECT_FALSE(row) << c.path << ": " << (*row)[0].as_text();
      continue;
    }
    ASSERT_TRUE(row) << c.path;
    const std::string evidence = (*row)[0].as_text();
    EXPECT_NE(evidence.find("JSON-LD does not parse"), std::string::npos) << evidence;
    EXPECT_NE(evidence.find("nests deeper than 512"), std::string::npos) << evidence;
  }
}

}  // namespace
}  // namespace zelto::testing
