// Crawl the Rest over the real engine host: a sample crawl's end leaves the
// pages it did not pick skipped "sample", the sites answer counts them as
// left, and "resume RUN --rest", the words the window sends, fetches every
// one of them, runs the checks on them and leaves a crawl of the whole site
// that later resumes do not sample again.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Reply = testkit::Answer;

// Three address groups of three pages: a sample of one page per group
// leaves two of each out. The pages have no title, so every page the
// checks read is flagged.
constexpr const char* PAGES[] = {"/blog/a", "/blog/b", "/blog/c", "/shop/x",
                                 "/shop/y", "/shop/z", "/about"};

Json result_of(const Answer& a) {
  auto at = a.out.rfind("RESULT ");
  return at == std::string::npos ? Json() : Json::parse(a.out.substr(at + 7));
}

class SampleRest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string links;
    for (const char* p : PAGES) links += std::string("<a href='") + p + "'>" + p + "</a>";
    server.answer("/", Reply::html("<title>Home</title>" + links));
    for (const char* p : PAGES) server.answer(p, Reply::html("<p>no title here</p>"));
  }

  std::string sample_crawl() {
    Answer a = engine.run({"crawl", server.url("/"), "--rps=50", "--sample=1"});
    EXPECT_EQ(a.status, 0) << a.err;
    return result_of(a).value("run", std::string());
  }

  sql::Db db(const std::string& run) {
    return sql::Db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  }

  long long count(const std::string& run, const std::string& query) {
    return db(run).scalar(query).as_int();
  }

  Json entry(const std::string& run) {
    Answer a = engine.run({"sites"});
    EXPECT_EQ(a.status, 0) << a.err;
    for (const auto& site : Json::parse(a.out))
      for (const auto& c : site["crawls"])
        if (c["run"] == run) return c;
    return Json();
  }

  testkit::FixtureServer server;
  Engine engine;
};

TEST_F(SampleRest, TheRestOfASampleIsFetchedCheckedAndCountedUntilThen) {
  const std::string run = sample_crawl();
  ASSERT_FALSE(run.empty());
  const long long left =
      count(run, "SELECT count(*) FROM urls WHERE state='skipped' AND reason='sample'");
  ASSERT_GT(left, 0) << "the sample left pages out";

  // The sites answer counts what the sample left out; the crawl ended.
  Json before = entry(run);
  EXPECT_EQ(before["kind"], "sample") << before.dump();
  EXPECT_EQ(before["state"], "done") << before.dump();
  EXPECT_EQ(before["left"], left) << before.dump();
  EXPECT_EQ(before["sample"], 1) << before.dump();

  std::set<std::string> out_before;
  for (const auto& row : db(run).query(
           "SELECT url FROM urls WHERE kind='html' AND state='skipped' AND reason='sample'"))
    out_before.insert(row[0].as_text());
  ASSERT_FALSE(out_before.empty());

  Answer rest = engine.run({"resume", run, "--rest"});
  ASSERT_EQ(rest.status, 0) << rest.out << rest.err;
  EXPECT_NE(rest.out.find("Crawl the Rest: "), std::string::npos) << rest.out;
  Json result = result_of(rest);
  EXPECT_EQ(result["checks"], "done") << result.dump();

  EXPECT_EQ(count(run, "SELECT count(*) FROM urls WHERE reason='sample'"), 0);
  EXPECT_EQ(count(run, "SELECT count(*) FROM urls WHERE state='queued'"), 0);
  for (const auto& url : out_before) {
    SCOPED_TRACE(url);
    EXPECT_EQ(
        db(run).scalar("SELECT count(*) FROM urls WHERE url=? AND state='fetched'", {url}).as_int(),
        1);
    EXPECT_GT(db(run).scalar("SELECT count(*) FROM findings WHERE url=?", {url}).as_int(), 0)
        << "the checks ran on the page the sample left out";
  }

  // Now a crawl of the whole site, with nothing left.
  Json after = entry(run);
  EXPECT_EQ(after["kind"], "crawl") << after.dump();
  EXPECT_EQ(after["state"], "done") << after.dump();
  EXPECT_EQ(after["left"], 0) << after.dump();
  EXPECT_FALSE(after.contains("sample")) << after.dump();
  EXPECT_EQ(after["urls"].get<long long>(), before["urls"].get<long long>() + left) << after.dump();

  // A later plain resume is no sample again.
  const std::string setup = file_text(engine.runs() / run / "setup.json");
  EXPECT_EQ(setup.find("--sample"), std::string::npos) << setup;
}

// A sample crawled under a URL limit: the limit it reached would stop the
// rest at once, so the rest is crawled without it (and says so); a limit
// given to the rest holds.
TEST_F(SampleRest, TheRestOfASampleUnderAUrlLimitIsCrawled) {
  Answer a = engine.run({"crawl", server.url("/"), "--rps=50", "--max=3", "--sample=1"});
  ASSERT_EQ(a.status, 0) << a.err;
  const std::string run = result_of(a).value("run", std::string());
  const long long before =
      count(run, "SELECT count(*) FROM urls WHERE kind='html' AND state='fetched'");
  ASSERT_LE(before, 3);

  Answer rest = engine.run({"resume", run, "--rest"});
  ASSERT_EQ(rest.status, 0) << rest.out << rest.err;
  EXPECT_NE(rest.out.find("the URL limit of 3 pages the sample was crawled with is not kept"),
            std::string::npos)
      << rest.out;
  EXPECT_EQ(count(run, "SELECT count(*) FROM urls WHERE kind='html' AND state='fetched'"),
            1 + static_cast<long long>(std::size(PAGES)))
      << "every page of the site is fetched: " << rest.out;
  EXPECT_EQ(entry(run)["left"], 0);
  const std::string setup = file_text(engine.runs() / run / "setup.json");
  EXPECT_EQ(setup.find("--max"), std::string::npos) << setup;
}

TEST_F(SampleRest, OnlyASampleCrawlHasARestToCrawl) {
  Answer full = engine.run({"crawl", server.url("/"), "--rps=50"});
  ASSERT_EQ(full.status, 0) << full.err;
  const std::string run = result_of(full).value("run", std::string());
  Answer refused = engine.run({"resume", run, "--rest"});
  EXPECT_NE(refused.status, 0);
  EXPECT_NE((refused.out + refused.err).find("is not a sample crawl, so it has no rest to crawl"),
            std::string::npos)
      << refused.out << refused.err;

  Answer fresh = engine.run({"crawl", server.url("/"), "--rps=50", "--rest"});
  EXPECT_EQ(fresh.status, 2) << fresh.out << fresh.err;
  EXPECT_NE((fresh.out + fresh.err).find("give it to resume RUN"), std::string::npos)
      << fresh.out << fresh.err;
}

}  // namespace
}  // namespace zelto::testing
