// The demo site served on loopback, crawled and audited by the engine host
// as `make run` does, and every built group listed in demo/faults.json
// compared with its rows: each listed (check, page) is found, and the group
// raises no other finding. Then an AI review with the recorded answers of
// demo/answers/ (as `ZELTO_READER=recorded:demo/answers bridge -m
// zelto_checks RUN --only-ai` runs it) must give the "ai" rows for its
// checks and leave every other row as it was.
//
// demo/faults.json:
//   {"groups": ["indexation", ...],          the groups whose rows are complete
//    "checks": {"IN-018": ["/thank-you/",    a planted fault (demo/FAULTS.md)
//                          {"path": "/x/", "why": "…"}]},   a finding the
//                                            site rightly raises, with why
//    "ai": {"TE-008": ["/gift-cards/"]}}     the AI checks' rows once an AI
//                                            review has read demo/answers/
// Paths are the finding's URL without the served origin (query kept); on the
// second origin (demo/other/, the site's other host) "{{other}}" stands for
// that origin, and "{{external}}" for the same server named
// http://localhost:<its port>, the other site the demo links to; a finding
// elsewhere keeps its whole URL. A check of a listed group that the
// table does not name must find nothing. Aliased ids are not folded
// (ZELTO_NO_MERGE), so each finding stays under the id its group answers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "demo_crawl.h"
#include "fixture_server.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

// Lighthouse measures the start address and the most linked page of the
// next two page groups (/shop/ and /blog/), which hold the demo's page speed
// faults: enough to show them, few enough to keep the test short.
constexpr int kLighthousePages = 3;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// check id -> path -> why ("" for a planted fault).
using Rows = std::map<std::string, std::map<std::string, std::string>>;

struct Table {
  std::vector<std::string> groups;
  Rows rows;
  Rows ai;        // the AI checks' rows after a review with the recorded answers
  Rows rendered;  // the rows of the checks of rendered pages, on a rendered crawl
};

Rows read_rows(const Json& checks) {
  Rows rows;
  for (const auto& [id, list] : checks.items()) {
    auto& row = rows[id];
    for (const auto& item : list) {
      if (item.is_string()) {
        row[item.get<std::string>()] = "";
      } else {
        std::string why = item.at("why").get<std::string>();
        EXPECT_FALSE(why.empty()) << id << " lists " << item.at("path") << " without a reason";
        row[item.at("path").get<std::string>()] = why;
      }
    }
  }
  return rows;
}

Table read_table() {
  Json j = loads(read_file(kSource / "demo" / "faults.json"));
  Table t;
  for (const auto& g : j.at("groups")) t.groups.push_back(g.get<std::string>());
  t.rows = read_rows(j.at("checks"));
  t.ai = read_rows(j.at("ai"));
  t.rendered = read_rows(j.at("rendered"));
  return t;
}

// The environment every engine host call of the test shares: aliased ids
// kept apart, the engine folder, and the data and run folders under home.
std::string host_env(const fs::path& home) {
  return "env -u ZELTO_SKIP_GROUPS -u ZELTO_CHECKS ZELTO_NO_MERGE=1 ZELTO_SECRETS_FILE=1 "
         "ZELTO_HOME=" +
         testkit::shell_quote(kEngine.string()) +
         " ZELTO_DATA=" + testkit::shell_quote((home / "data").string()) +
         " ZELTO_RUNS=" + testkit::shell_quote((home / "runs").string()) + " ";
}

TEST(DemoFaults, EveryBuiltGroupFindsExactlyItsRows) {
  // The dated plants are judged on one day, whatever day the test runs: the
  // table lists the titles naming a year before 2026 and the offers ended by
  // then, and every engine host the test starts takes this day.
  ::setenv("ZELTO_TODAY", "2026-12-31", 1);
  Table table = read_table();
  std::map<std::string, std::string> group_of;  // check id -> listed group
  std::set<std::string> built;
  for (const auto& e : groups(kEngine / "app")) {
    built.insert(e.name);
    if (std::find(table.groups.begin(), table.groups.end(), e.name) == table.groups.end()) {
      continue;
    }
    for (const auto& [id, phrase] : e.group->EXPECT) group_of[id] = e.name;
  }
  for (const auto& g : table.groups) {
    EXPECT_TRUE(built.count(g)) << "demo/faults.json lists the group " << g
                                << ", which is not built.";
  }
  for (const auto& [id, row] : table.rows) {
    EXPECT_TRUE(group_of.count(id))
        << "demo/faults.json lists " << id << ", which no listed group answers.";
  }

  testkit::FixtureServer server, other;
  server.mark("{{other-port}}", std::to_string(other.port()));
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-demo-faults-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawled = testkit::crawl_demo(kEngine, server.url("/"), server.port(),
                                                   other.origin(), home, kLighthousePages);
  EXPECT_EQ(crawled.status, 0) << crawled.output;
  EXPECT_NE(crawled.output.find("\"checks\": \"done\""), std::string::npos) << crawled.output;
  // The demo's written decisions beside the crawl, then the checks again,
  // as make run does.
  const std::string url = server.url("/");
  testkit::DemoCrawl rechecked =
      testkit::recheck_with_decisions(kEngine, crawled, kSource / "demo" / "decisions.json",
                                      url.substr(0, url.size() - 1), server.port(), home);
  EXPECT_EQ(rechecked.status, 0) << rechecked.output;
  EXPECT_NE(rechecked.output.find("\"checks\": \"done\""), std::string::npos) << rechecked.output;
  fs::path run = crawled.run;

  // The findings of the listed groups, by check id and path.
  auto findings = [&] {
    Rows found;
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    // What the demo crawl lacks (rendering, the AI bot view) leaves these
    // site checks not checkable, each saying why.
    const std::map<std::string, std::string> unrun = {
        {"IN-086", "raw + rendered HTML and the console (rendering was off for this crawl)"},
        {"TE-002", "the AI bot view (AI bots tab), not run for this crawl"},
        {"CO-031", "browser audits of the key pages (rendering with audits)"}};
    for (const auto& [id, needs] : unrun) {
      auto row = db.query_one("SELECT state, needs FROM checks_run WHERE check_id=?", {id});
      if (!row) {
        ADD_FAILURE() << id << " has no row in checks_run.";
        continue;
      }
      EXPECT_EQ((*row)[0].as_text(), "cant") << id;
      EXPECT_EQ((*row)[1].as_text(), needs) << id;
    }
    const std::string origin = server.origin();
    const std::string external = "http://localhost:" + std::to_string(other.port());
    for (const auto& r : db.query("SELECT check_id, url, evidence FROM findings")) {
      std::string id = r[0].as_text();
      if (!group_of.count(id)) continue;
      std::string url = r[1].as_text();
      if (url.starts_with(origin + "/")) url = url.substr(origin.size());
      if (url.starts_with(other.origin() + "/"))
        url = "{{other}}" + url.substr(other.origin().size());
      if (url.starts_with(external + "/")) url = "{{external}}" + url.substr(external.size());
      found[id][url] = r[2].as_text();
    }
    return found;
  };
  auto compare = [&](const Rows& rows, const Rows& found, const std::string& when) {
    for (const auto& [id, group] : group_of) {
      const auto want = rows.count(id) ? rows.at(id) : std::map<std::string, std::string>();
      const auto got = found.count(id) ? found.at(id) : std::map<std::string, std::string>();
      for (const auto& [path, why] : want) {
        EXPECT_TRUE(got.count(path)) << id << " (" << group << ") does not flag " << path << when;
      }
      // Lighthouse's lab timings grow with the machine's load, so a busy
      // machine can push a page over a time limit that a quiet one keeps it
      // under: its checks must flag their planted pages and may flag more.
      if (group == "lighthouse") continue;
      for (const auto& [path, evidence] : got) {
        EXPECT_TRUE(want.count(path)) << id << " (" << group << ") flags " << path << when
                                      << ", which demo/faults.json does not list: " << evidence;
      }
    }
  };
  compare(table.rows, findings(), "");

  // The AI review reads the pages each AI check picks on this real crawl;
  // the recorded answers must be the ones for those pages.
  for (const auto& [id, row] : table.ai) {
    EXPECT_TRUE(group_of.count(id))
        << "demo/faults.json lists " << id << " under ai, which no listed group answers.";
  }
  const std::string review =
      host_env(home) + "ZELTO_READER=" +
      testkit::shell_quote("recorded:" + (kSource / "demo" / "answers").string()) + " " +
      testkit::shell_quote((kEngine / "app" / "bridge").string()) + " -m zelto_checks " +
      testkit::shell_quote(run.string()) + " --only-ai 2>&1";
  testkit::DemoCrawl reviewed = testkit::run_command(review);
  ASSERT_EQ(reviewed.status, 0) << reviewed.output;
  Rows after_review = table.rows;
  for (const auto& [id, row] : table.ai) after_review[id] = row;
  compare(after_review, findings(), " after the AI review with the recorded answers");
  fs::remove_all(home);
}

// A crawl of the demo that renders every page: each check of the
// "rendered" rows has its row in checks_run and flags exactly its paths
// (unrendered, the first test has them find nothing).
TEST(DemoFaults, ARenderedCrawlFlagsTheRenderedRows) {
  ::setenv("ZELTO_TODAY", "2026-12-31", 1);
  Table table = read_table();
  ASSERT_FALSE(table.rendered.empty());
  testkit::FixtureServer server, other;
  server.mark("{{other-port}}", std::to_string(other.port()));
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-demo-rendered-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawled = testkit::crawl_demo(kEngine, server.url("/"), server.port(),
                                                   other.origin(), home, 0, " --render on");
  EXPECT_EQ(crawled.status, 0) << crawled.output;
  EXPECT_NE(crawled.output.find("\"checks\": \"done\""), std::string::npos) << crawled.output;

  sql::Db db(crawled.run / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_GT(db.scalar("SELECT COUNT(*) FROM rendered").as_int(), 50) << crawled.output;
  const std::string origin = server.origin();
  for (const auto& [id, want] : table.rendered) {
    auto row = db.query_one("SELECT state, pages_judged FROM checks_run WHERE check_id=?", {id});
    if (!row) {
      ADD_FAILURE() << id << " has no row in checks_run of the rendered crawl.";
      continue;
    }
    EXPECT_EQ((*row)[0].as_text(), "found") << id;
    std::map<std::string, std::string> got;
    for (const auto& r : db.query("SELECT url, evidence FROM findings WHERE check_id=?", {id})) {
      std::string url = r[0].as_text();
      if (url.starts_with(origin + "/")) url = url.substr(origin.size());
      got[url] = r[1].as_text();
    }
    for (const auto& [path, why] : want) {
      EXPECT_TRUE(got.count(path)) << id << " does not flag " << path << " on a rendered crawl";
    }
    for (const auto& [path, evidence] : got) {
      EXPECT_TRUE(want.count(path)) << id << " flags " << path
                                    << " on a rendered crawl, which demo/faults.json does not "
                                       "list: "
                                    << evidence;
    }
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::checks
