// A page no check read is no page judged clean: whole crawls of a small
// loopback shop through the real engine host, one of them with a page that
// answers only after the fetch timeout (stored `failed`), read through the
// flag comparison the window shows (issuediff), the SEO gate of the
// terminal command and the window's Overview. The page that was not read
// resolves none of the checks that flagged it before, and the next crawl
// calls none of them new; a crawl repeated unchanged changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>
#include <regex>

#include "client_doors.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The page the checks flag: no title, a noindex, a one-word H1 followed by
// nothing.
constexpr const char* FAULTY = "/p3";
const char* const PAGES[] = {"/p0", "/p1", "/p2", "/p3", "/p4", "/p5"};
// Seconds a fetch waits (the engine's ZELTO_FETCH_TIMEOUT) and the delay
// of the page's answer when it times out.
constexpr const char* FETCH_TIMEOUT = "1";
constexpr double LATE = 4;

std::string page(const std::string& path) {
  const std::string links = "<a href='/'>home</a> <a href='/p0'>first</a>";
  if (path == FAULTY)
    return "<html><head><meta name='robots' content='noindex'></head><body><h1>Shoes</h1>" + links +
           "</body></html>";
  return "<html><head><title>Shop page " + path + " for walking shoes</title>" +
         "<meta name='description' content='Walking shoes of every size on the page " + path +
         ", shipped the next day.'></head><body><h1>Walking shoes for the page " + path +
         "</h1><p>Shoes for walking, hiking and running, in every size, shipped the next day "
         "from our shop.</p>" +
         links + "</body></html>";
}

class PagesNotRead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string links;
    for (const char* p : PAGES) links += std::string("<a href='") + p + "'>" + p + "</a> ";
    site.answer("/robots.txt", testkit::Answer::with_status(404));
    site.answer("/", testkit::Answer::html("<html><head><title>The walking shoe shop</title>"
                                           "</head><body><h1>The walking shoe shop</h1>" +
                                           links + "</body></html>"));
    for (const char* p : PAGES) site.answer(p, testkit::Answer::html(page(p)));
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    engine.env()["ZELTO_FETCH_TIMEOUT"] = FETCH_TIMEOUT;
    engine.env()["ZELTO_BACKOFF_PERCENT"] = "1";
    // The window's photographs, kept where ZELTO_SHOTS_KEEP names.
    if (const char* keep = std::getenv("ZELTO_SHOTS_KEEP")) engine.env()["ZELTO_UI_SHOTS"] = keep;
  }

  // The faulty page answering in time, or after the fetch timeout.
  void faulty_page_late(bool late) {
    testkit::Answer a = testkit::Answer::html(page(FAULTY));
    if (late) a.delay = LATE;
    site.answer(FAULTY, a);
  }

  std::string crawl() {
    Answer a = engine.run({"crawl", site.url("/"), "--rps", "50"});
    EXPECT_EQ(a.status, 0) << a.out << a.err;
    return run_of(a.out);
  }

  std::string state_of(const std::string& run, const std::string& path) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    auto row = db.query_one("SELECT state FROM urls WHERE url = ?", {site.url(path)});
    return row ? (*row)[0].as_text() : "";
  }

  std::set<std::string> flagged_on(const std::string& run, const std::string& path) {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    std::set<std::string> out;
    for (const sql::Row& r :
         db.query("SELECT DISTINCT check_id FROM findings WHERE url = ?", {site.url(path)}))
      out.insert(r[0].as_text());
    return out;
  }

  Json diff(const std::string& now, const std::string& before) {
    Answer d = engine.run({"issuediff", "get", now + "\t" + before});
    EXPECT_EQ(d.status, 0) << d.err;
    return Json::parse(d.out, nullptr, false);
  }

  // The SEO gate of `now` against `before`: its status and what it printed.
  std::pair<int, std::string> gate(const std::string& now, const std::string& before) {
    const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
    auto env = engine.env();
    env["COLUMNS"] = "400";
    JobProcess p({"check", now, "--baseline", before}, env, "", zelto.string());
    Answer a = p.finish(120s);
    return {a.status, a.out + a.err};
  }

  testkit::FixtureServer site;
  Engine engine;
};

// "N Resolved Checks" with N above 0, as the Overview's tile says it.
bool says_resolved(const std::string& text) {
  static const std::regex RESOLVED("\\b[1-9][0-9]* Resolved Checks?\\b");
  return std::regex_search(text, RESOLVED);
}

TEST_F(PagesNotRead, APageThatTimedOutResolvesNothingAndTheNextCrawlCallsNothingNew) {
  const std::string first = crawl();
  ASSERT_EQ(state_of(first, FAULTY), "fetched");
  const std::set<std::string> flagged = flagged_on(first, FAULTY);
  ASSERT_TRUE(flagged.count("ON-036")) << "the page without a title is flagged";

  faulty_page_late(true);
  const std::string timed_out = crawl();
  ASSERT_EQ(state_of(timed_out, FAULTY), "failed");

  faulty_page_late(false);
  const std::string again = crawl();
  ASSERT_EQ(state_of(again, FAULTY), "fetched");
  ASSERT_EQ(flagged_on(again, FAULTY), flagged);

  // The crawl that did not read the page against the one that did, and
  // the next one against it: no check of the page is resolved, nor new,
  // but the one that judges the fetch's answer itself (it got none).
  const std::set<std::string> answer = {"IN-001B"};
  const Json fixed = diff(timed_out, first);
  ASSERT_EQ(fixed["known"], true) << fixed.dump();
  EXPECT_EQ(check_ids(fixed["fixed"]), std::set<std::string>{}) << fixed.dump();
  EXPECT_EQ(check_ids(fixed["new"]), answer) << fixed.dump();
  // Historical Data's and Home's change of flags: the one flag of the
  // missing answer, none lost on the page not read.
  EXPECT_EQ(fixed["flags"].get<long long>() - fixed["was_flags"].get<long long>(), 1)
      << fixed.dump();
  const Json fresh = diff(again, timed_out);
  ASSERT_EQ(fresh["known"], true) << fresh.dump();
  EXPECT_EQ(check_ids(fresh["new"]), std::set<std::string>{}) << fresh.dump();
  EXPECT_EQ(check_ids(fresh["fixed"]), answer) << fresh.dump();

  // The gate neither passes a fix nor fails a new issue on that page but
  // its missing answer, and names the flags it set apart there.
  const auto [fixed_status, fixed_said] = gate(timed_out, first);
  EXPECT_FALSE(has(fixed_said, "fixed ")) << fixed_said;
  for (const char* id : {"ON-036"}) {
    EXPECT_FALSE(has(fixed_said, std::string("fixed  ") + id)) << fixed_said;
    EXPECT_TRUE(has(fixed_said, std::string("apart  ") + id)) << fixed_said;
  }
  EXPECT_TRUE(has(fixed_said, "setting apart")) << fixed_said;
  const auto [new_status, new_said] = gate(again, timed_out);
  EXPECT_EQ(new_status, 0) << new_said;
  EXPECT_FALSE(has(new_said, "new ")) << new_said;

  // The All flags workbook of the next crawl marks none of the page's
  // flags new against the crawl that did not read it.
  const Json wb = workbook_of(engine, engine.runs() / again);
  int not_read = 0;
  for (const auto& [tab, sheet] : wb["tabs"].items()) {
    for (const Json& row : sheet.value("rows", Json::array())) {
      if (!row.is_array() || row.empty() || row[0] != site.url(FAULTY)) continue;
      EXPECT_NE(row.back(), "Yes") << tab << " " << row.dump();
      not_read += row.back() == "Not read before" ? 1 : 0;
    }
  }
  EXPECT_GT(not_read, 0) << "the page's flags say the crawl before did not read it";

  // The window's Overview of the crawl that timed out resolves nothing.
  const Json window = overview_of(engine, timed_out);
  EXPECT_FALSE(says_resolved(window.value("studio", std::string())))
      << window.value("studio", std::string());
}

TEST_F(PagesNotRead, TheShopCrawledTwiceUnchangedHasNothingNewNorResolved) {
  const std::string first = crawl();
  const std::string second = crawl();
  for (const auto& [now, before] : {std::pair(second, first), std::pair(first, second)}) {
    const Json d = diff(now, before);
    ASSERT_EQ(d["known"], true) << d.dump();
    EXPECT_EQ(check_ids(d["new"]), std::set<std::string>{}) << d.dump();
    EXPECT_EQ(check_ids(d["fixed"]), std::set<std::string>{}) << d.dump();
    EXPECT_EQ(d["flags"], d["was_flags"]) << d.dump();
  }
  const auto [status, said] = gate(second, first);
  EXPECT_EQ(status, 0) << said;
  EXPECT_FALSE(has(said, "fixed ") || has(said, "new ")) << said;
}

}  // namespace
}  // namespace zelto::testing
