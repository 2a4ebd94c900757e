// Whole Lighthouse jobs: the pinned Lighthouse in Debian's chromium on one
// small loopback page, a page that never loads, a stop in the middle of a
// run, and the job without Node.js.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "audit/base/zstd_frame.h"
#include "core/files.h"
#include "fixture_server.h"
#include "scratch_folder.h"
#include "sources/lighthouse/zelto_lighthouse.h"
#include "stored_crawl.h"

namespace zelto::lighthouse {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// TMPDIR pointed at a folder of the test, so that what a run leaves behind
// (its zelto-lh- folder, a browser profile) is seen, and seen as its own.
class OwnTemp {
 public:
  explicit OwnTemp(const std::string& name) : dir(testkit::scratch_folder("lh-tmp", name)) {
    const char* old = std::getenv("TMPDIR");
    if (old) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~OwnTemp() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::vector<std::string> left() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().string());
    return out;
  }
  std::filesystem::path dir;

 private:
  std::optional<std::string> old_;
};

// Processes whose command line names the folder (a browser on a profile there).
int processes_naming(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "cmdline", std::ios::binary);
    const std::string cmd((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmd.find(dir.string()) != std::string::npos && std::to_string(::getpid()) != name) ++n;
  }
  return n;
}

bool wait_for(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

std::string setting(sql::Db& db, const std::string& key) {
  return db.scalar("SELECT value FROM settings WHERE key=?", {key}).maybe_text().value_or("");
}

TEST(LighthouseJob, ListedPagesGiveAReportOrAnErrorRowAndNoBrowserStays) {
  FixtureServer server;
  server.serve_folder(ZELTO_TEST_DATA "/site");
  testing::StoredCrawl s(server.url("/"));
  OwnTemp tmp("run");
  s.page({.url = server.url("/"), .html = read_file(ZELTO_TEST_DATA "/site/index.html")});
  s.save();
  const auto list = s.run / "urls.txt";
  std::ofstream(list) << server.url("/") << "\nhttp://127.0.0.1:9/never\n";
  main({.run = s.run, .urls_file = list, .timeout = 20});

  sql::Db db(s.run / "crawl.sqlite");
  EXPECT_EQ(setting(db, "lighthouse"), "2 pages, up to 1 per page family");
  const auto rows = db.query(
      "SELECT url, family, state, final_url, version, form_factor, report FROM lighthouse ORDER BY "
      "url");
  ASSERT_EQ(rows.size(), 2u);
  const sql::Row& ok = rows[1].at(0).as_text() == server.url("/") ? rows[1] : rows[0];
  const sql::Row& bad = &ok == &rows[0] ? rows[1] : rows[0];
  EXPECT_EQ(ok[1].as_text(), "list");
  ASSERT_EQ(ok[2].as_text(), "ok");
  EXPECT_EQ(ok[4].as_text(), "12.8.2");
  EXPECT_EQ(ok[5].as_text(), "mobile");
  const auto text = checks::unzstd(ok[6].as_text(), 64 << 20);
  ASSERT_TRUE(text);
  const Json report = loads(*text);
  std::vector<std::string> keys;
  for (const auto& [k, v] : report.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"v", "requested", "final", "main", "ff", "cats", "a",
                                            "warn"}));
  for (const char* aid : {"largest-contentful-paint", "cumulative-layout-shift", "speed-index",
                          "server-response-time", "lcp-discovery-insight", "bf-cache"})
    EXPECT_TRUE(report["a"].contains(aid)) << aid;
  EXPECT_FALSE(report["a"].contains("final-screenshot"));
  EXPECT_EQ(bad[2].as_text().rfind("error: ", 0), 0u) << bad[2].as_text();
  EXPECT_TRUE(bad[6].is_null());

  EXPECT_EQ(processes_naming(tmp.dir), 0);
  EXPECT_EQ(tmp.left(), std::vector<std::string>{});
}

TEST(LighthouseJob, AStopMidRunLeavesNoBrowserAndNoFolder) {
  FixtureServer server;
  Answer slow = Answer::html("<title>slow</title><p>late</p>");
  slow.delay = 60;
  server.answer("/slow", slow);
  testing::StoredCrawl s(server.url("/slow"));
  s.page({.url = server.url("/slow"), .html = "<p>late</p>"});
  s.save();
  OwnTemp tmp("stop");
  const auto list = s.run / "urls.txt";
  std::ofstream(list) << server.url("/slow") << "\n";
  const std::string bridge = (std::filesystem::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::execl(bridge.c_str(), bridge.c_str(), "-m", "zelto_lighthouse", s.run.c_str(), "--urls",
            list.c_str(), "--timeout", "30", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_TRUE(wait_for([&] { return processes_naming(tmp.dir) > 0; }, 60))
      << "no browser started on a profile in the run's folder";
  ASSERT_TRUE(wait_for([&] { return !server.requests_to("/slow").empty(); }, 60));
  ::kill(-pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(wait_for([&] { return processes_naming(tmp.dir) == 0; }, 15));
  EXPECT_TRUE(wait_for([&] { return tmp.left().empty(); }, 5));
  EXPECT_EQ(tmp.left(), std::vector<std::string>{});
}

TEST(LighthouseJob, WithoutNodeTheJobIsSkippedWithItsReason) {
  testing::StoredCrawl s("https://shop.test/");
  s.page({.url = "https://shop.test/", .html = "<p>home</p>"});
  s.save();
  const auto empty = testkit::scratch_folder("lh-path", "empty");
  const std::string old_path = std::getenv("PATH");
  setenv("PATH", empty.c_str(), 1);
  ::testing::internal::CaptureStdout();
  main({.run = s.run, .crux_key = "k"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  setenv("PATH", old_path.c_str(), 1);
  const std::string why =
      "Lighthouse is not installed on this computer (it needs Node.js; npm install in tools/)";
  EXPECT_EQ(out, "@LIGHTHOUSE skipped: " + why + "\n");
  sql::Db db(s.run / "crawl.sqlite");
  EXPECT_EQ(setting(db, "lighthouse"), "skipped: " + why);
  EXPECT_EQ(setting(db, "crux"), "");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM crux").as_int(), 0);
}

}  // namespace
}  // namespace zelto::lighthouse
