// AI review mode: only the AI groups run, only guess checks are replaced,
// every other stored result stays, and a stop is recorded, not obeyed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "fixture.h"
#include "folders/check_library/check_library.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

// Builds a run folder that already holds results, runs an AI review over it and reads back what
// the review left in the database and the summary. One test calls main_run in this process; the
// other starts the engine as a child, because it has to send it a real signal. The Catalogue tests
// below need no run folder and check how check tables, the default list and the check tree are put
// together.
class Review : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testing::temp_folder("review");
    run = root / "run";
    testing::make_crawl(run, testing::site_pages());
    list = root / "defs.json";
    write_atomic(list, R"({"checks": {}})");
    sql::Db db(run / "crawl.sqlite");
    db.script(SCHEMA);
    db.execute("INSERT INTO findings VALUES('TG-001','https://shop.test/','earlier','fail')");
    // The run opens the database through its own connection, which sees these rows only once they
    // are committed.
    db.commit();
    write_atomic(run / "checks_summary.json", "[" + entry("TG-001") + ", " + entry("ZZ-1") + "]");
  }
  void TearDown() override { fs::remove_all(root); }

  // The id goes into the JSON text unescaped, so it must hold no quotes or backslashes.
  static std::string entry(const std::string& id) {
    return R"({"check": ")" + id +
           R"(", "title": "earlier", "severity": "fail", "group": "indexation", "findings": 1, )"
           R"("pages_judged": 5, "not_checkable": 0, "state": "found", "source": "", "guess": false})";
  }

  std::string setting(const std::string& key) {
    // Opens a new connection for each read, and with create off a missing database is not replaced
    // by an empty one.
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    return db.scalar("SELECT value FROM settings WHERE key=?", {key}).as_text();
  }

  fs::path root, run, list;
};

TEST_F(Review, ChecksThatAreNoGuessKeepTheirEarlierResults) {
  // The test rests on this: if TG-001 were a guess check, the review would be free to replace its
  // result.
  ASSERT_FALSE(library::shared().is_guess("TG-001"));
  auto engine = testing::make_engine(root / "engine", {"reading", "indexation"});
  ::testing::internal::CaptureStdout();
  main_run(MainOptions{run, list, true, engine, {}});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("@CHK"), std::string::npos);  // no progress in a review
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  // The test group words its own TG-001 findings as "title says ...", so "earlier" shows that the
  // stored row survived.
  EXPECT_EQ(db.scalar("SELECT evidence FROM findings WHERE check_id='TG-001'").as_text(),
            "earlier");
  Json summary = loads(read_file(run / "checks_summary.json"));
  EXPECT_EQ(summary.size(), 2u);  // the earlier entries, none replaced
  Json record = loads(setting("ai_review"));
  EXPECT_EQ(record["state"], "done");
  EXPECT_EQ(record["by"], "");
  // Two records; the AI reader's guesses are in none of the crawl's counts.
  EXPECT_NE(out.find("2 check records\n0 checks ran of 0 counted"), std::string::npos) << out;
}

TEST_F(Review, AStopIsRecordedAndTheReviewGoesOn) {
  auto engine = testing::make_engine(root / "engine", {"reading"});
  fs::path started = root / "page-pass-started";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The environment is set after the fork, so the slow-down and the marker reach the child alone
  // and the other tests in this process keep their settings.
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::setenv("ZELTO_TEST_GROUP_SLOW", "100", 1);
    ::setenv("ZELTO_TEST_GROUP_MARK", started.c_str(), 1);
    // Kept in a named string because execl reads its characters through the pointer. If execl
    // fails, the child leaves with 127, which the exit status check below reports.
    std::string bridge = (engine / "bridge").string();
    ::execl(bridge.c_str(), bridge.c_str(), "-m", "zelto_checks", run.c_str(), "--list",
            list.c_str(), "--only-ai", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The page pass takes five slow pages; stop once the first has begun.
  for (int i = 0; i < 6000 && !fs::exists(started); ++i) ::usleep(5000);
  // The wait gives up after 6000 polls of 5 ms, about 30 seconds. Signalling before the page pass
  // begins would not test a stop in mid-review.
  ASSERT_TRUE(fs::exists(started)) << "the page pass never began";
  ::kill(pid, SIGTERM);
  // The pipe is read to its end before waitpid, since a child blocked on a full pipe would never
  // exit. The end comes only because the parent has closed its own write end.
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by SIGTERM itself would not count as exited, so this shows that the signal was
  // handled.
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(loads(setting("ai_review"))["state"], "stopped");
}

TEST(Catalogue, UnionExpectKeepsFirstPlacesAndLaterPhrases) {
  Group a{{{"X-1", "first"}, {"D12", "phrase"}}, {}, [](Crawl&) { return Results{}; }};
  Group b{{{"X-1", "second"}, {"X-2", "two"}}, {}, [](Crawl&) { return Results{}; }};
  Table t = union_expect({{"indexation", &a}, {"links", &b}});
  // X-1 stays first but takes the phrase of the later group, and D12 keeps its place with its
  // phrase emptied.
  EXPECT_EQ(t, (Table{{"X-1", "second"}, {"D12", ""}, {"X-2", "two"}}));
}

// An empty variable counts as unset and gives the shipped list. The variable is removed at the end
// so that later tests in this process don't see it.
TEST(Catalogue, ListFollowsTheEnvironment) {
  ::setenv("ZELTO_CHECKS", "/nowhere/list.json", 1);
  EXPECT_EQ(default_list(), "/nowhere/list.json");  // used without testing that it exists
  ::setenv("ZELTO_CHECKS", "", 1);
  // The build always places the shipped definitions beside the module.
  EXPECT_EQ(default_list(), fs::path(ZELTO_ENGINE_DIR) / "app" / "checks.json");
  ::unsetenv("ZELTO_CHECKS");
}

TEST(Catalogue, CheckTreeCountsLibraryChecksByCategoryAndGroup) {
  const Json& lib = library::shared().lib();
  // The build always generates the check library.
  ASSERT_TRUE(lib.contains("checks") && lib["checks"].size() >= 2)
      << "the check library is missing";
  std::vector<std::pair<std::string, std::string>> records;
  std::string first_category;
  for (const auto& [id, entry] : lib["checks"].items()) {
    if (records.size() == 3) break;
    records.emplace_back(id, "indexation");
    // Uses "Other" for a check without a category, so that the name can be looked up in the tree
    // below.
    if (first_category.empty()) first_category = entry.value("category", "Other");
  }
  records.emplace_back("NOT-IN-LIBRARY", "indexation");
  Json tree = check_tree(records, {}, {});
  int total = 0;
  // The checks may fall into different categories, so the group's counts are added up over all of
  // them. The id outside the library adds nothing: four records give 3.
  for (const auto& [cat, groups] : tree.items()) total += groups["indexation"].get<int>();
  EXPECT_EQ(total, 3);
  // All records are in the skipped group, so the tree must be empty, without categories left over
  // at zero.
  Json skipped = check_tree(records, {"indexation"}, {});
  EXPECT_TRUE(skipped.empty());
  Json off = check_tree(records, {}, {first_category});
  EXPECT_FALSE(off.contains(first_category));
  // The third argument takes a check id as well as a category name; switching off one of the three
  // counted checks leaves 2.
  Json one_off = check_tree(records, {}, {records[0].first});
  int rest = 0;
  for (const auto& [cat, groups] : one_off.items()) rest += groups["indexation"].get<int>();
  EXPECT_EQ(rest, 2);
}

}  // namespace
}  // namespace zelto::checks
