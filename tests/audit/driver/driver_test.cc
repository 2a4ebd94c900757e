// The audit driver over a stored crawl with the test group: outcomes of
// every form, the page pass, progress reports, missing groups.
#include <gtest/gtest.h>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/store.h"
#include "fixture.h"
#include "outcome_print.h"

namespace zelto::checks {
namespace {

using testing::make_crawl;
using testing::make_engine;
using testing::site_pages;
using testing::temp_folder;

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp_folder("driver");
    run = root / "run";
    make_crawl(run, site_pages());
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  const Final& result(const RunResult& r, const std::string& id) {
    for (const auto& [k, v] : r.results) {
      if (k == id) return v;
    }
    ADD_FAILURE() << id << " missing";
    static Final none;
    return none;
  }

  std::filesystem::path root, run;
};

TEST_F(Driver, EveryOutcomeFormResolvesToItsFinalOutcome) {
  auto engine = make_engine(root / "engine", {"indexation"});
  Crawl c(run);
  std::vector<std::pair<bool, Json>> reports;
  RunOptions o;
  o.folder = engine;
  o.report = [&](bool force, const Json& f) { reports.emplace_back(force, f); };
  RunResult r = run_checks(c, o);

  std::vector<std::string> ids;
  for (const auto& [k, v] : r.results) ids.push_back(k);
  // XX-999 is not in the group's EXPECT: left out, and said; D12 is always
  // kept.
  EXPECT_EQ(ids, (std::vector<std::string>{"TG-001", "TG-002", "TG-003", "TG-004", "TG-005",
                                           "TG-006", "D12"}));
  EXPECT_EQ(r.unlisted,
            (std::vector<std::pair<std::string, std::string>>{{"indexation", "XX-999"}}));

  // A deferred page check; the page whose predicate throws is not checkable.
  EXPECT_EQ(result(r, "TG-001"), (Final{{{"https://shop.test/bad", "title says Bad title", {}}},
                                        4,
                                        1,
                                        "raw HTML",
                                        {{"https://shop.test/boom", Unread::UNREADABLE}}}));
  // The scan: a robots meta after a <div> lands in the body.
  EXPECT_EQ(
      result(r, "TG-002").findings,
      (std::vector<Finding>{
          {"https://shop.test/late-robots", "robots meta after the head closed by <div>", {}}}));
  // A Later reads a collection the page pass filled.
  EXPECT_EQ(result(r, "TG-003"),
            (Final{{{"https://shop.test/", "5 pages collected", {}}}, 5, 0, "links"}));
  EXPECT_EQ(result(r, "TG-004"),
            (Final{{{"https://example.test/bb", "two letters", {}}}, 3, 0, "URLs"}));
  EXPECT_EQ(result(r, "TG-005").findings,
            (std::vector<Finding>{{"https://shop.test/maybe", "maybe", "review"}}));
  // No headers were kept: every page is not checkable.
  EXPECT_EQ(result(r, "TG-006").judged, 0);
  EXPECT_EQ(result(r, "TG-006").not_checkable, 5);
  EXPECT_EQ(r.severities.at("TG-002"), "optional");
  EXPECT_EQ(r.group_of.at("TG-001"), "indexation");

  // The context's flags are back to rest.
  EXPECT_FALSE(c.flat);
  EXPECT_FALSE(c.deferred);
  EXPECT_FALSE(c.current.has_value());
  // The page pass read in short read transactions and left none open: a
  // writer on another connection commits at once.
  EXPECT_FALSE(c.db.in_transaction());
  {
    sql::Db writer(run / "crawl.sqlite", {.busy_timeout = 0});
    writer.execute("INSERT OR REPLACE INTO settings(key, value) VALUES('note', 'x')");
    EXPECT_NO_THROW(writer.commit());
  }

  // Reports: prep, prep, pages (start), pages (page 1), site.
  ASSERT_EQ(reports.size(), 5u);
  EXPECT_EQ(dumps(reports[0].second), R"({"st": "prep", "prep": [0, 1], "order": ["indexation"]})");
  EXPECT_EQ(dumps(reports[1].second), R"({"st": "prep", "prep": [1, 1]})");
  EXPECT_EQ(dumps(reports[2].second),
            R"({"st": "pages", "p": [0, 5], "g": {"indexation": [0, 5]}})");
  EXPECT_FALSE(reports[3].first);
  EXPECT_EQ(dumps(reports[3].second),
            R"({"st": "pages", "p": [1, 5], "g": {"indexation": [1, 5]}})");
  EXPECT_EQ(dumps(reports[4].second),
            R"({"st": "site", "p": [5, 5], "g": {"indexation": [5, 5]}})");
}

TEST_F(Driver, MissingGroupsAreSkippedWithoutAWord) {
  // Only "links" is installed: it runs at its place, nothing else is tried.
  auto engine = make_engine(root / "engine", {"links"});
  Crawl c(run);
  Json first;
  RunOptions o;
  o.folder = engine;
  o.report = [&](bool, const Json& f) {
    if (first.is_null()) first = f;
  };
  RunResult r = run_checks(c, o);
  EXPECT_EQ(dumps(first["order"]), R"(["links"])");
  EXPECT_EQ(r.results.size(), 7u);

  // No group at all: no pages, every stage still reported.
  auto empty = make_engine(root / "empty", {});
  std::vector<Json> reports;
  o.folder = empty;
  o.report = [&](bool, const Json& f) { reports.push_back(f); };
  RunResult none = run_checks(c, o);
  EXPECT_TRUE(none.results.empty());
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(dumps(reports[1]), R"({"st": "pages", "p": [0, 0], "g": {}})");
  EXPECT_EQ(dumps(reports[2]), R"({"st": "site", "p": [0, 0], "g": {}})");
}

// The page pass keeps every judged HTML page's template pair, as worked out
// from its parsed page, with the body it came from; a run of some groups
// only (an AI review) leaves the pairs of the last whole run.
TEST_F(Driver, ThePagePassKeepsEachPagesTemplatePair) {
  auto engine = make_engine(root / "engine", {"indexation"});
  Crawl c(run);
  RunOptions o;
  o.folder = engine;
  run_checks(c, o);
  c.db.commit();
  Json expected = Json::array();
  for (const auto& u : c.html()) {
    auto [name, hash] = template_of(c, u);
    expected.push_back(Json::array({u, name, hash, c.resp().at(u).body_hash}));
  }
  c.drop("");
  auto stored = [&] {
    Json out = Json::array();
    for (const auto& r : c.db.query("SELECT url, template, skeleton_hash, body_hash FROM "
                                    "page_templates ORDER BY url"))
      out.push_back(Json::array({r[0].as_text(), r[1].as_text(), r[2].as_text(), r[3].as_text()}));
    return out;
  };
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(stored(), expected);

  c.db.execute("UPDATE page_templates SET template='kept'");
  c.db.commit();
  o.only = {"indexation"};
  run_checks(c, o);
  for (const auto& row : stored()) EXPECT_EQ(row[1], "kept");
}

TEST_F(Driver, OnlySelectsGroupsAndAStopEndsTheRun) {
  auto engine = make_engine(root / "engine", {"indexation", "links"});
  Crawl c(run);
  RunOptions o;
  o.folder = engine;
  o.only = {"links"};
  Json first;
  o.report = [&](bool, const Json& f) {
    if (first.is_null()) first = f;
  };
  run_checks(c, o);
  EXPECT_EQ(dumps(first["order"]), R"(["links"])");

  int asked = 0;
  o.only = {};
  o.stop = [&] { return ++asked > 3; };  // stops inside the page pass
  EXPECT_THROW(run_checks(c, o), Stopped);
  EXPECT_FALSE(c.deferred);
  EXPECT_TRUE(c.pending.empty());
}

TEST_F(Driver, ADamagedBodyStoreMakesPagesNotCheckable) {
  auto engine = make_engine(root / "engine", {"indexation"});
  write_atomic(run / "bodies.index", "not an index line\n");
  Crawl c(run);
  RunOptions o;
  o.folder = engine;
  RunResult r = run_checks(c, o);  // the audit goes on
  EXPECT_EQ(result(r, "TG-001").judged, 0);
  EXPECT_EQ(result(r, "TG-001").not_checkable, 5);
  EXPECT_EQ(result(r, "TG-003").judged, 0);  // nothing collected
  EXPECT_EQ(result(r, "TG-004").judged, 3);  // checks without pages are untouched
}

TEST_F(Driver, AFailingSiteStageCheckIsNotCheckableAndTheOthersStay) {
  auto engine = make_engine(root / "engine", {"indexation"});
  RunOptions o;
  o.folder = engine;
  RunResult good;
  {
    Crawl c(run);
    good = run_checks(c, o);
  }
  ::setenv("ZELTO_TEST_GROUP_THROW", "1", 1);
  Crawl c(run);
  RunResult bad = run_checks(c, o);
  ::unsetenv("ZELTO_TEST_GROUP_THROW");

  EXPECT_EQ(result(bad, "TG-003"),
            (Final{{}, 0, 1, "links (this check failed: the collection was lost)"}));
  ASSERT_EQ(bad.results.size(), good.results.size());
  for (std::size_t i = 0; i < good.results.size(); ++i) {
    EXPECT_EQ(bad.results[i].first, good.results[i].first);
    if (good.results[i].first != "TG-003") {
      EXPECT_EQ(bad.results[i].second, good.results[i].second) << good.results[i].first;
    }
  }
}

// robots.txt shut the crawler out: nothing was fetched, so a check that
// judged nothing says why rather than "passed, 0 pages".
TEST_F(Driver, ARobotsShutCrawlMakesChecksThatJudgedNothingNotCheckable) {
  auto engine = make_engine(root / "engine", {"indexation"});
  const auto shut = root / "shut";
  std::filesystem::create_directories(shut);
  {
    crawl::Store st(shut / "crawl.sqlite");
    st.setting("start", "https://shop.test/");
    st.setting("robots_txt", "User-agent: *\nDisallow: /\n");
    st.setting("started_at", "1700000000.0");
    st.setting("finished_at", "1700000001.0");
    st.add_url("https://shop.test/", "html", 0, "");
    st.set_state("https://shop.test/", "skipped", "robots");
    st.db.commit();
    crawl::finish(st, shut, "https://shop.test/");
    st.db.commit();
  }
  Crawl c(shut);
  RunOptions o;
  o.folder = engine;
  RunResult r = run_checks(c, o);
  const std::string why = " (robots.txt kept the crawler out, so no page was fetched)";
  for (const char* id : {"TG-001", "TG-002", "TG-006"}) {
    EXPECT_EQ(result(r, id).judged, 0) << id;
    EXPECT_GE(result(r, id).not_checkable, 1) << id;
    EXPECT_TRUE(result(r, id).needs.ends_with(why)) << id << ": " << result(r, id).needs;
  }
}

TEST_F(Driver, ImmediateModeGivesFinalOutcomesAtOnce) {
  Crawl c(run);
  std::vector<std::string> pages(c.html().begin(), c.html().end());
  Outcome o = check_pages(c, pages, [](const std::string& u, const Doc*) -> Answer {
    return u.ends_with("/bad") ? "bad" : "";
  });
  ASSERT_TRUE(std::holds_alternative<Final>(o));
  EXPECT_EQ(std::get<Final>(o).judged, 5);
  EXPECT_TRUE(c.pending.empty());

  c.deferred = true;
  Outcome p = check_pages(c, pages, [](const std::string&, const Doc*) -> Answer { return ""; });
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<Pending>>(p));
  EXPECT_EQ(c.pending.size(), 1u);
  EXPECT_EQ(c.pending.front()->set.size(), 5u);
}

TEST(StateOf, FollowsTheCounts) {
  struct Case {
    std::int64_t findings, judged, nc;
    const char* state;
  } cases[] = {
      {2, 5, 1, "found"},   {0, 0, 3, "cant"},  {0, 0, 0, "na"},
      {0, 4, 1, "partial"}, {0, 4, 0, "clean"}, {1, 0, 0, "found"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(state_of(k.findings, k.judged, k.nc), k.state)
        << k.findings << " " << k.judged << " " << k.nc;
  }
}

}  // namespace
}  // namespace zelto::checks
