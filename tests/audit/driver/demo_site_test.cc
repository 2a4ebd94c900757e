// The audit over a stored crawl of the demo site, through the command line.
#include <gtest/gtest.h>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

TEST(DemoSite, TheTestGroupJudgesEveryStoredPage) {
  auto root = testing::temp_folder("demo");
  auto pages = testing::demo_pages();
  // Guards the counts below, which would also agree if few or no pages had been found.
  ASSERT_GT(pages.size(), 60u);
  fs::path run = root / "harbor.test";
  testing::make_crawl(run, pages);
  auto engine = testing::make_engine(root / "engine", {"indexation"});
  write_atomic(root / "defs.json", R"({"checks": {}})");

  // The single quotes keep each path one shell word when the temporary folder's name contains
  // spaces.
  std::string cmd = "'" + (engine / "bridge").string() + "' -m zelto_checks '" + run.string() +
                    "' --list '" + (root / "defs.json").string() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The pipe is read to its end before pclose, since a child with a full pipe would wait for its
  // reader. The text shown on failure is standard output alone, because popen does not capture
  // standard error.
  ASSERT_EQ(pclose(p), 0) << out;

  // Opened after the child has exited, so the rows it committed are there to read.
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  auto judged = [&](const char* id) {
    return db.scalar("SELECT pages_judged FROM checks_run WHERE check_id=?", {id}).as_int();
  };
  // Counts the HTML pages alone. make_crawl also stores a PDF response, which must not be judged.
  const auto count = static_cast<std::int64_t>(pages.size());
  EXPECT_EQ(judged("TG-001"), count);  // every stored page parsed and judged
  EXPECT_EQ(judged("TG-002"), count);  // and scanned
  EXPECT_EQ(db.scalar("SELECT evidence FROM findings WHERE check_id='TG-003'").as_text(),
            std::to_string(count) + " pages collected");
  // The seven are TG-001 to TG-006 and D12; XX-999 gets no record because the group's EXPECT does
  // not name it.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM checks_run").as_int(), 7);

  Json summary = loads(read_file(run / "checks_summary.json"));
  EXPECT_EQ(summary.size(), 7u);
  Json progress = loads(read_file(run / "checks_progress.json"));
  EXPECT_EQ(progress["st"], "done");
  // Both numbers, pages done and pages in total, must equal the count once the run has ended.
  EXPECT_EQ(dumps(progress["p"]), "[" + std::to_string(count) + ", " + std::to_string(count) + "]");
  EXPECT_NE(out.find("@CHK\t{\"st\":\"pages\""), std::string::npos);
  EXPECT_NE(out.find("7 check records\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" checks ran of 7 counted ("), std::string::npos) << out;

  // The planted noindex pages are not indexable.
  Crawl c(run);
  EXPECT_FALSE(c.indexable().count("https://harbor.test/thank-you/"));
  EXPECT_TRUE(c.indexable().count("https://harbor.test/"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zelto::checks
