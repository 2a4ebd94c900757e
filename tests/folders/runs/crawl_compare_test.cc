// One loopback shop crawled whole and then again in part, through the real
// engine host: the flag comparison of the part against the whole names no
// check resolved, since the site did not change. A page the part never
// fetched (kept out by the depth limit, left by a URL limit, not on a watch
// list) says nothing of its earlier flags, and a duplicate whose twin the
// part never fetched is no resolved duplicate; a whole crawl in which a
// page got no answer reached that page all the same, and is no part. The
// crawl a crawl was compared with is the one its readers name, whatever
// ends later.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine_process.h"
#include "fixture_server.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The checks the whole crawl must flag for the comparison to mean
// anything: the page gone below /tea/green and its twin title.
const std::set<std::string> kFlaggedWhole = {"IN-001B", "DU-006"};

struct Part {
  const char* name;
  std::vector<std::string> options;
};

// clang-format off
const Part kParts[] = {
    // The gone page and the twin sit two links down: never requested.
    {"depth limit", {"--max-depth=1"}},
    // The home page and two of its pages: the twin and the gone page left.
    {"URL limit", {"--max=3"}},
    // A watch of the home page and the twin's first page only.
    {"watch", {"--only-list=WATCH"}},
};
// clang-format on

class CrawlCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    shop.answer("/robots.txt", testkit::Answer::with_status(404));
    shop.answer("/",
                testkit::Answer::html("<title>Tea shop home</title><h1>Tea</h1>"
                                      "<a href='/tea/green'>green</a><a href='/tea/black'>black</a>"
                                      "<a href='/tea/white'>white</a>"));
    shop.answer("/tea/green",
                testkit::Answer::html("<title>Green tea from the harbour</title><h1>Green</h1>"
                                      "<a href='/tea/green/sencha'>sencha</a>"
                                      "<a href='/tea/green/gone'>gone</a><a href='/'>home</a>"));
    shop.answer("/tea/green/sencha",
                testkit::Answer::html("<title>Green tea from the harbour</title><h1>Sencha</h1>"
                                      "<a href='/'>home</a>"));
    shop.answer("/tea/green/gone", testkit::Answer::with_status(404));
    shop.answer("/tea/black", testkit::Answer::html("<title>Black tea, strong</title>"
                                                    "<h1>Black</h1><a href='/'>home</a>"));
    shop.answer("/tea/white", testkit::Answer::html("<title>White tea, mild</title>"
                                                    "<h1>White</h1><a href='/'>home</a>"));
  }

  std::string crawl(std::vector<std::string> options) {
    Words words = {"crawl", shop.url("/"), "--rps", "100"};
    for (std::string& o : options) {
      if (o == "--only-list=WATCH") {
        const fs::path list = engine.root() / "watch.txt";
        std::ofstream(list) << shop.url("/") << "\n" << shop.url("/tea/green") << "\n";
        o = "--only-list=" + list.string();
      }
      words.push_back(o);
    }
    Answer a = engine.run(words);
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    return run_of(a.out);
  }

  testkit::FixtureServer shop;
  Engine engine;
};

TEST_F(CrawlCompare, APartOfTheSiteResolvesNothingTheWholeFlagged) {
  const std::string whole = crawl({"--max=0"});
  ASSERT_FALSE(whole.empty());
  for (const Part& part : kParts) {
    SCOPED_TRACE(part.name);
    const std::string run = crawl(part.options);
    ASSERT_FALSE(run.empty());
    Answer a = engine.run({"issuediff", "get", run + "\t" + whole});
    ASSERT_EQ(a.status, 0) << a.err;
    Json diff = Json::parse(a.out);
    ASSERT_EQ(diff["known"], true) << a.out;
    // The whole crawl's flags, set against themselves, are the ground.
    Json self = Json::parse(engine.run({"issuediff", "get", whole + "\t" + whole}).out);
    for (const std::string& id : kFlaggedWhole)
      ASSERT_TRUE(self["was_urls"].contains(id)) << id << " " << self.dump();
    EXPECT_EQ(check_ids(diff["fixed"]), std::set<std::string>{}) << diff.dump();
    EXPECT_EQ(diff["partial"], true) << diff.dump();
    EXPECT_FALSE(diff["was_urls"].contains("DU-006"))
        << "a duplicate whose twin was never fetched is not compared: " << diff.dump();
    EXPECT_LE(diff["was_flags"].get<long long>(), self["was_flags"].get<long long>());
    EXPECT_LT(diff["was_html_pages"].get<long long>(), self["was_html_pages"].get<long long>())
        << "the pages both crawls reached";
  }
}

// A page that now gets no answer (its connection closed) was asked for all
// the same: the whole crawl is compared as whole, on every page of the
// earlier one, never as "the N pages both crawls reached".
TEST_F(CrawlCompare, AWholeCrawlInWhichAPageGetsNoAnswerIsComparedWhole) {
  const std::string whole = crawl({"--max=0"});
  ASSERT_FALSE(whole.empty());
  shop.answer("/tea/white", testkit::Answer::dropped(testkit::Drop::Close));
  const std::string again = crawl({"--max=0"});
  ASSERT_FALSE(again.empty());
  Answer a = engine.run({"issuediff", "get", again + "\t" + whole});
  ASSERT_EQ(a.status, 0) << a.err;
  Json diff = Json::parse(a.out);
  ASSERT_EQ(diff["known"], true) << a.out;
  Json self = Json::parse(engine.run({"issuediff", "get", whole + "\t" + whole}).out);
  EXPECT_EQ(diff["partial"], false) << diff.dump();
  EXPECT_EQ(diff["was_html_pages"], self["was_html_pages"]) << diff.dump();
}

Json crawls_by_run(Engine& engine) {
  Json by_run = Json::object();
  for (const Json& site : Json::parse(engine.run({"sites"}).out))
    for (const Json& c : site["crawls"]) by_run[c["run"].get<std::string>()] = c;
  return by_run;
}

// A later crawl is compared with the whole crawl before it, and its window
// data names that crawl with the changes it stored; resuming a crawl the
// URL limit ended before it, to its end, changes the base of no crawl made
// meanwhile.
TEST_F(CrawlCompare, TheBaseACrawlStoredIsTheOneEveryReaderNames) {
  const std::string whole = crawl({"--max=0"});
  const std::string limited = crawl({"--max=2"});
  const std::string later = crawl({"--max=0"});
  ASSERT_FALSE(whole.empty() || limited.empty() || later.empty());
  Json listed = crawls_by_run(engine);
  ASSERT_EQ(listed[later]["compared_with"], whole) << listed.dump();

  Answer data = engine.run({"crawl-data", later});
  ASSERT_EQ(data.status, 0) << data.err;
  const Json changes = Json::parse(data.out)["changes"];
  EXPECT_EQ(changes["compared_with"], whole) << changes.dump();
  EXPECT_TRUE(changes["new"].is_array() && changes["changed"].is_object()) << changes.dump();

  Answer resumed = engine.run({"resume", limited, "--changes={\"max\": 0}"});
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  listed = crawls_by_run(engine);
  ASSERT_EQ(listed[limited]["whole"], true) << listed[limited].dump();
  EXPECT_EQ(listed[later]["compared_with"], whole)
      << "the crawl keeps the base it was compared with: " << listed[later].dump();
  EXPECT_EQ(Json::parse(engine.run({"crawl-data", later}).out)["changes"]["compared_with"], whole);
}

}  // namespace
}  // namespace zelto::testing
