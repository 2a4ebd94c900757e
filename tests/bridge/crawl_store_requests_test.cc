// Store words about crawls that the engine host answers: the per-site crawl
// settings and the live controls of a running crawl.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine_process.h"

namespace zelto::testing {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// The cases run in order against one run folder, so control.jsonl gathers their lines in that
// order and line i belongs to cases[i]. A new case also changes the expected count of 4.
TEST(CrawlControl, AppendsOneLinePerControl) {
  Engine engine;
  // The folder is made by hand: a control needs the run's folder to be there, not a crawl at work
  // in it.
  fs::create_directories(engine.runs() / "site-1");
  struct Case {
    Words words;
    std::string input;
    // Compared as parsed JSON, so the order of members does not matter, but types do: "images:5"
    // has to give the number 5, not the text "5".
    json line;
  } cases[] = {
      {{"crawlctl", "exclude", "site-1"}, "  /tag/  ", {{"do", "exclude"}, {"pattern", "/tag/"}}},
      {{"crawlctl", "sample", "site-1"},
       "images:5",
       {{"do", "sample"}, {"kind", "images"}, {"per", 5}}},
      {{"crawlctl", "sample", "site-1"},
       "images:0",
       {{"do", "sample"}, {"kind", "images"}, {"per", 0}}},
      {{"crawlctl", "skip", "site-1"}, "pdf", {{"do", "skip"}, {"kind", "pdf"}}},
  };
  for (const auto& c : cases) {
    Answer a = engine.run(c.words, c.input);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(json::parse(a.out), json::object());
  }
  auto lines = file_lines(engine.runs() / "site-1" / "control.jsonl");
  // An assertion, not an expectation, because the loop below would read past the end of cases if
  // there were more lines than cases.
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(json::parse(lines[i]), cases[i].line);
}

// The two refusals differ: a run that does not exist gives status 0 and an "error" member on
// standard output, while a name that climbs out of the runs folder ends with a non-zero status.
TEST(CrawlControl, AMissingRunIsAnErrorMemberAndAnUnsafeNameIsRefused) {
  Engine engine;
  Answer missing = engine.run({"crawlctl", "skip", "nope"}, "images");
  EXPECT_EQ(missing.status, 0) << missing.err;
  // Without an "error" member, value() gives the empty text, so the search fails the test instead
  // of throwing.
  EXPECT_NE(json::parse(missing.out).value("error", "").find("was not found"), std::string::npos);
  Answer unsafe = engine.run({"crawlctl", "skip", "../outside"}, "images");
  EXPECT_NE(unsafe.status, 0);
  EXPECT_FALSE(fs::exists(engine.root() / "outside"));
  EXPECT_FALSE(fs::exists(engine.runs().parent_path() / "control.jsonl"));
}

// The run folder exists here, so the answered error can only be about the pattern. Three blanks
// count as empty, since the text is trimmed first.
TEST(CrawlControl, AnExclusionThatIsNoRegularExpressionIsAnsweredNotWritten) {
  Engine engine;
  fs::create_directories(engine.runs() / "site-1");
  struct Case {
    const char* pattern;
    const char* says;
  } cases[] = {
      {"/tag/(", "could not be compiled"},
      {"[a-", "could not be compiled"},
      {"(?P<x", "could not be compiled"},
      {"   ", "empty pattern"},
  };
  for (const auto& c : cases) {
    Answer a = engine.run({"crawlctl", "exclude", "site-1"}, c.pattern);
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_NE(json::parse(a.out).value("error", "").find(c.says), std::string::npos)
        << c.pattern << ": " << a.out;
  }
  // This has to come before the last pattern, which is accepted and so does write a control.
  EXPECT_FALSE(fs::exists(engine.runs() / "site-1" / "control.jsonl"));
  // A pattern that backtracks badly still compiles: the crawl matches it
  // under its match limit.
  Answer heavy = engine.run({"crawlctl", "exclude", "site-1"}, "(a+)+$");
  EXPECT_EQ(json::parse(heavy.out), json::object()) << heavy.out;
}

// The switches of a check, as the page writes them, are kept per property.
TEST(CrawlSettings, CheckSwitchesAsThePageWritesThem) {
  Engine engine;
  Answer put = engine.run(
      {"crawlsettings", "put"},
      R"({"property": "shop.test", "set": {"checks": {"off": ["ON-001"], "level": {"ON-002": "Review"}}}})");
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(json::parse(put.out)["properties"]["shop.test"]["checks"],
            json::parse(R"({"off": ["ON-001"], "level": {"ON-002": "Review"}})"))
      << put.out;
  // A null clears the property's switches; only its being accepted is tested here.
  Answer cleared =
      engine.run({"crawlsettings", "put"}, R"({"property": "shop.test", "set": {"checks": null}})");
  ASSERT_EQ(cleared.status, 0) << cleared.err;
}

TEST(CrawlSettings, PutThenGetThroughTheEngineHost) {
  Engine engine;
  Answer empty = engine.run({"crawlsettings", "get"});
  ASSERT_EQ(empty.status, 0) << empty.err;
  Answer put =
      engine.run({"crawlsettings", "put"}, R"({"property": "shop.test", "set": {"rps": 1.5}})");
  ASSERT_EQ(put.status, 0) << put.err;
  Answer got = engine.run({"crawlsettings", "get"});
  ASSERT_EQ(got.status, 0) << got.err;
  // The whole "properties" object is compared, so a property or setting nobody put would fail it
  // too.
  EXPECT_EQ(json::parse(got.out)["properties"], json::parse(R"({"shop.test": {"rps": 1.5}})"))
      << got.out;
  // An unknown setting is refused by name.
  Answer bad =
      engine.run({"crawlsettings", "put"}, R"({"property": "shop.test", "set": {"nope": 1}})");
  EXPECT_NE(bad.status, 0);
  EXPECT_NE(bad.err.find("nope"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace zelto::testing
