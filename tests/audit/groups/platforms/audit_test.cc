// The group as the audit loads it by name: "bridge -m zelto_checks" over a
// stored WordPress crawl writes the group's eight rows.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/files.h"
#include "core/sqlite.h"
#include "site.h"

namespace zelto::checks::platforms_group {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::Site;

// The audit runs here as a separate process, so the test can only see what the run leaves in the
// crawl's database, and reads its verdicts back from there.
TEST(Audit, TheEngineHostWritesTheEightPlatformRows) {
  Site site("audit");
  // The two pages differ in one respect that matters to IN-903: the home page is noindex and the
  // attachment page is not, so exactly one page is left to find.
  site.setting("robots_txt", "User-agent: *\nDisallow: /wp-admin/\n")
      .page({.url = at("/"),
             .html = R"(<html><head><meta name="generator" content="WordPress 6.4.2">)"
                     R"(</head><body><a href="/?attachment_id=3">photo</a></body></html>)",
             .robots = "noindex"})
      .page({.url = at("/?attachment_id=3")})
      .link(at("/"), at("/?attachment_id=3"));
  fs::path defs = site.run() / "defs.json";
  write_atomic(defs, R"({"checks": {}})");
  // Single quotes keep a path with spaces in one argument, and 2>&1 folds the error output into
  // the pipe so that a failing run can show it.
  std::string cmd = "'" + (fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string() +
                    "' -m zelto_checks '" + site.run().string() + "' --list '" + defs.string() +
                    "' 2>&1";
  // The pipe is read to its end before pclose: the child cannot block on a full pipe, and its
  // whole output is there for the message.
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0) << out;

  sql::Db db(site.run() / "crawl.sqlite", {.read_only = true, .create = false});
  std::vector<std::string> ids;
  // Ordering by rowid checks the order in which the rows were written, which ordering by check_id
  // would hide.
  db.each("SELECT check_id, state FROM checks_run WHERE grp='platforms' ORDER BY rowid", {},
          [&](const sql::Row& r) {
            ids.push_back(r[0].as_text() + " " + r[1].as_text());
            return true;
          });
  // The note of the absent platform first, then the decided checks.
  EXPECT_EQ(
      ids, (std::vector<std::string>{"LI-900 na", "IN-900 na", "IN-901 na", "IN-902 na",
                                     "LI-902 na", "IN-903 found", "IN-904 clean", "LI-901 clean"}));
  EXPECT_EQ(db.scalar("SELECT evidence FROM findings WHERE check_id='IN-903'").as_text(),
            "attachment page (an image's own page) is indexable");
}

}  // namespace
}  // namespace zelto::checks::platforms_group
