// The audit's main run and its command line over a stored crawl: stored
// findings and check runs, checks_summary.json, checks_progress.json, the
// "@CHK" lines and the console report; a stop ends the checks cleanly.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>

#include <chrono>
#include <thread>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "fixture.h"

namespace zelto::checks {
namespace {

using testing::make_crawl;
using testing::make_engine;
using testing::site_pages;
using testing::temp_folder;
namespace fs = std::filesystem;

const char* kDefinitions = R"({"checks": {
  "TG-001": {"id": "TG-001", "title": "A bad title check", "accept": "Fail: the title says Bad.",
             "refA": "https://example.test/docs/titles"},
  "TG-004": {"id": "TG-004", "title": "Two letters", "accept": "Review flag: two letters.", "refA": ""},
  "TG-004 ": {"id": "x", "title": "unrelated", "accept": "", "refA": ""}
}})";

class MainRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp_folder("main");
    // A run folder whose name needs URI encoding.
    run = root / "shop.test 2024?a#b%c";
    make_crawl(run, site_pages());
    engine = make_engine(root / "engine", {"indexation"});
    list = root / "defs.json";
    write_atomic(list, kDefinitions);
    // Results of an earlier audit, to be replaced.
    sql::Db db(run / "crawl.sqlite");
    db.script(SCHEMA);
    db.execute("INSERT INTO findings VALUES('OLD-1','https://shop.test/','old','fail')");
    db.commit();
  }
  void TearDown() override { fs::remove_all(root); }

  std::vector<sql::Row> rows(const std::string& query) {
    sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
    return db.query(query);
  }

  fs::path root, run, engine, list;
};

TEST_F(MainRun, StoresFindingsCheckRunsSummaryAndProgress) {
  ::testing::internal::CaptureStdout();
  main_run(MainOptions{run, list, false, engine, {}});
  std::string out = ::testing::internal::GetCapturedStdout();

  auto f = rows("SELECT check_id, url, evidence, severity FROM findings ORDER BY check_id, url");
  std::vector<std::string> got;
  for (const auto& r : f) {
    got.push_back(r[0].as_text() + "|" + r[1].as_text() + "|" + r[2].as_text() + "|" +
                  r[3].as_text());
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     // severity from the definition's acceptance text
                     "TG-001|https://shop.test/bad|title says Bad title|fail",
                     // the group's SEVERITY table
                     "TG-002|https://shop.test/late-robots|robots meta after the head closed by "
                     "<div>|optional",
                     "TG-003|https://shop.test/|5 pages collected|fail",
                     // "Review flag" early in the acceptance text
                     "TG-004|https://example.test/bb|two letters|review",
                     // the finding's own level
                     "TG-005|https://shop.test/maybe|maybe|review",
                 }));

  auto runs = rows(
      "SELECT check_id, title, acceptance, source, needs, pages_judged, pages_not_checkable, "
      "findings, grp, state FROM checks_run ORDER BY rowid");
  ASSERT_EQ(runs.size(), 7u);
  auto line = [](const sql::Row& r) {
    std::string s;
    for (const auto& v : r) s += v.as_text() + "|";
    return s;
  };
  EXPECT_EQ(line(runs[0]),
            "TG-001|A bad title check|Fail: the title says Bad.|https://example.test/docs/"
            "titles|raw HTML|4|1|1|indexation|found|");
  EXPECT_EQ(line(runs[2]), "TG-003|TG-003|||links|5|0|1|indexation|found|");
  EXPECT_EQ(line(runs[5]),
            "TG-006|TG-006|||response headers (this crawl kept no response headers)|0|5|0|"
            "indexation|cant|");
  EXPECT_EQ(runs[6][0].as_text(), "D12");
  // D12's built-in definition gives its source; the library may reword its title.
  EXPECT_EQ(runs[6][3].as_text(),
            "https://developers.google.com/search/docs/crawling-indexing/http-network-errors");
  EXPECT_EQ(runs[6][9].as_text(), "clean");

  // The earlier audit's rows are gone.
  EXPECT_TRUE(rows("SELECT 1 FROM findings WHERE check_id='OLD-1'").empty());

  Json summary = loads(read_file(run / "checks_summary.json"));
  ASSERT_EQ(summary.size(), 7u);
  EXPECT_EQ(dumps(summary[0]),
            R"({"check": "TG-001", "title": "A bad title check", "severity": "fail", )"
            R"("group": "indexation", "findings": 1, "pages_judged": 4, "not_checkable": 1, )"
            R"("state": "found", "source": "https://example.test/docs/titles", "guess": false})");
  EXPECT_TRUE(read_file(run / "checks_summary.json").starts_with("[\n {\n  \"check\": "));

  Json progress = loads(read_file(run / "checks_progress.json"));
  EXPECT_EQ(progress["st"], "done");
  EXPECT_EQ(dumps(progress["ck"]["TG-006"]), R"([0, "cant"])");
  EXPECT_TRUE(progress.contains("tree"));
  EXPECT_FALSE(fs::exists(run / "checks_progress.json.tmp"));

  // Console report lines.
  EXPECT_NE(out.find("TG-001  fail   findings      1 judged      4 not checkable      1 found    "
                     "A bad title check\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("TG-002  optional findings      1"), std::string::npos);
  // The check records, then the crawl's counts as every surface shows them.
  EXPECT_NE(out.find("\n7 check records\n6 checks ran of 7 counted (2 Must Fix, 3 Review, 1 not "
                     "run, 0 not applicable), 5 flags\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("checks without a source: ['TG-002', 'TG-003', 'TG-004', 'TG-005', "
                     "'TG-006']\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("IDs used by more than one row in the list: []\n"), std::string::npos);
}

// What each check could not read, kept beside its findings: a page whose
// fetch failed and a page with no stored HTML once for every check, the
// page a check's predicate failed on for that check alone, and every page
// of a check that judges a page by the others (D12) once a fetch failed.
TEST_F(MainRun, KeepsThePagesEachCheckCouldNotRead) {
  {
    sql::Db db(run / "crawl.sqlite");
    db.execute("INSERT INTO urls(url, kind, depth, state) VALUES(?, 'html', 1, 'failed')",
               {"https://shop.test/gone"});
    db.execute("UPDATE responses SET body_hash = 'none' WHERE url = ?",
               {"https://shop.test/maybe"});
    db.commit();
  }
  ::testing::internal::CaptureStdout();
  main_run(MainOptions{run, list, false, engine, {}});
  ::testing::internal::GetCapturedStdout();
  std::set<std::string> got;
  for (const auto& r : rows("SELECT check_id, url, reason FROM checks_unread"))
    got.insert(r[0].as_text() + "|" + r[1].as_text() + "|" + r[2].as_text());
  EXPECT_EQ(got, (std::set<std::string>{"*|https://shop.test/gone|fetch",
                                        "*|https://shop.test/maybe|unreadable", "D12||evidence",
                                        "TG-001|https://shop.test/boom|unreadable"}));
}

TEST_F(MainRun, SwitchesDropChecksAndSetLevels) {
  {
    sql::Db db(run / "crawl.sqlite");
    db.execute("INSERT OR REPLACE INTO settings VALUES('check_switches', ?)",
               {R"({"off": ["TG-003"], "level": {"TG-005": "Must Fix", "TG-001": "Optional"}})"});
    db.commit();
  }
  ::testing::internal::CaptureStdout();
  main_run(MainOptions{run, list, false, engine, {}});
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(rows("SELECT 1 FROM checks_run WHERE check_id='TG-003'").empty());
  auto sev = rows("SELECT severity FROM findings WHERE check_id='TG-005'");
  ASSERT_EQ(sev.size(), 1u);
  EXPECT_EQ(sev[0][0].as_text(), "fail");  // the user's level beats the finding's own
  auto s = switches(run);
  EXPECT_EQ(s.off, (std::set<std::string>{"TG-003"}));
  EXPECT_EQ(s.level.size(), 1u);
}

TEST(Switches, UnreadableStoresGiveNoSwitches) {
  auto root = temp_folder("switches");
  EXPECT_TRUE(switches(root).off.empty());
  EXPECT_FALSE(fs::exists(root / "crawl.sqlite"));  // never created
  for (const char* stored : {"", "{broken", "null", "[1]", R"({"off": null})"}) {
    {
      sql::Db db(root / "crawl.sqlite");
      db.script("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT)");
      db.execute("INSERT OR REPLACE INTO settings VALUES('check_switches', ?)", {stored});
      db.commit();
    }
    auto s = switches(root);
    EXPECT_TRUE(s.off.empty()) << stored;
    EXPECT_TRUE(s.level.empty()) << stored;
  }
  fs::remove_all(root);
}

// Reads a child's stdout until the predicate holds or it ends.
std::string read_until(int fd, const std::function<bool(const std::string&)>& enough) {
  std::string out;
  char buf[4096];
  while (!enough(out)) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

pid_t spawn(const std::vector<std::string>& args, int& out_fd, const char* slow,
            bool with_errors = false) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    if (with_errors) ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    if (slow) ::setenv("ZELTO_TEST_GROUP_SLOW", slow, 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  out_fd = fds[0];
  return pid;
}

TEST_F(MainRun, CommandLinePrintsProgressLinesAndTheReport) {
  int fd = -1;
  pid_t pid = spawn(
      {(engine / "bridge").string(), "-m", "zelto_checks", run.string(), "--list", list.string()},
      fd, nullptr);
  std::string out = read_until(fd, [](const std::string&) { return false; });
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  std::vector<std::string> chk;
  std::size_t at = 0;
  while ((at = out.find("@CHK\t", at)) != std::string::npos) {
    std::size_t end = out.find('\n', at);
    chk.push_back(out.substr(at + 5, end - at - 5));
    at = end;
  }
  ASSERT_GE(chk.size(), 3u);
  // Compact JSON; the tree only in the first and the final line.
  EXPECT_TRUE(chk.front().starts_with(R"({"st":"prep","prep":[0,1],"order":["indexation"],"at":)"))
      << chk.front();
  EXPECT_NE(chk.front().find("\"tree\":"), std::string::npos);
  EXPECT_EQ(chk[1].find("\"tree\":"), std::string::npos);
  EXPECT_NE(chk.back().find(R"("st":"done")"), std::string::npos);
  EXPECT_NE(chk.back().find("\"tree\":"), std::string::npos);
  EXPECT_NE(out.find("7 check records\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" checks ran of 7 counted ("), std::string::npos) << out;
}

TEST_F(MainRun, CommandLineUsageErrors) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{""},
                                        std::vector<std::string>{"--only-ai"}}) {
    std::vector<std::string> full = {(engine / "bridge").string(), "-m", "zelto_checks"};
    full.insert(full.end(), args.begin(), args.end());
    std::string cmd;
    for (const auto& a : full) cmd += "'" + a + "' ";
    int status = std::system((cmd + "2>/dev/null >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << cmd;
  }
}

TEST_F(MainRun, StopEndsTheChecksAndKeepsTheEarlierResults) {
  int fd = -1;
  pid_t pid = spawn(
      {(engine / "bridge").string(), "-m", "zelto_checks", run.string(), "--list", list.string()},
      fd, "400");
  // Wait for the page pass, then stop (as the second stop of a crawl job does).
  std::string out = read_until(
      fd, [](const std::string& s) { return s.find(R"("st":"pages")") != std::string::npos; });
  ASSERT_NE(out.find(R"("st":"pages")"), std::string::npos) << out;
  ::kill(pid, SIGTERM);
  out += read_until(fd, [](const std::string&) { return false; });
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  ASSERT_TRUE(WIFSIGNALED(status)) << out;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(out.find(R"("st":"done")"), std::string::npos);
  // Nothing of this audit was stored; the earlier audit's rows stay.
  EXPECT_EQ(rows("SELECT check_id FROM findings").size(), 1u);
  EXPECT_FALSE(fs::exists(run / "checks_summary.json"));
  EXPECT_FALSE(fs::exists(run / "checks_progress.json.tmp"));
}

// Whether the child ends within `ms` milliseconds, waited on as its exit
// event (a pidfd); the bound only for a child that never does.
bool ends_within(pid_t pid, int ms) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, ms) == 1;
  ::close(fd);
  return ended;
}

// A page whose check takes ten minutes (a reading stuck on hostile input):
// a stop ends the audit within seconds all the same, says what was kept,
// and stores nothing of it. Before, the audit went on to the page's end.
TEST_F(MainRun, StopEndsAnAuditStuckOnOnePage) {
  const fs::path mark = root / "page-begun";
  ::setenv("ZELTO_TEST_GROUP_MARK", mark.c_str(), 1);
  int fd = -1;
  pid_t pid = spawn(
      {(engine / "bridge").string(), "-m", "zelto_checks", run.string(), "--list", list.string()},
      fd, "600000", true);
  ::unsetenv("ZELTO_TEST_GROUP_MARK");
  // The first page's check has begun once the mark is made, and the
  // checks' progress line comes before it.
  std::string out = read_until(
      fd, [](const std::string& s) { return s.find(R"("st":"pages")") != std::string::npos; });
  ASSERT_NE(out.find(R"("st":"pages")"), std::string::npos) << out;
  while (!fs::exists(mark)) ASSERT_FALSE(ends_within(pid, 50)) << "the audit ended by itself";
  ::kill(pid, SIGTERM);
  const bool ended = ends_within(pid, 60'000);
  if (!ended) ::kill(pid, SIGKILL);
  out += read_until(fd, [](const std::string&) { return false; });
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(fd);
  ASSERT_TRUE(ended) << "a minute after the stop the audit still ran";
  ASSERT_TRUE(WIFSIGNALED(status)) << out;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_NE(out.find("The checks were stopped by the user while a page was being read before "
                     "they ended, so this crawl has no findings yet"),
            std::string::npos)
      << out;
  EXPECT_EQ(rows("SELECT check_id FROM findings").size(), 1u);
  EXPECT_FALSE(fs::exists(run / "checks_summary.json"));
  EXPECT_FALSE(fs::exists(run / "checks_progress.json.tmp"));
}

}  // namespace
}  // namespace zelto::checks
