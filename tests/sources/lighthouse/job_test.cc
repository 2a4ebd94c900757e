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

#include "core/files.h"
#include "crawl/stored_crawl/zstd_frame.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "scratch_folder.h"
#include "sources/lighthouse/lighthouse.h"
#include "stored_crawl.h"

namespace zelto::lighthouse {
namespace {

using testkit::Answer;
using testkit::FixtureServer;

// A folder name that makes a temporary folder as long as some people's
// are: past the 107 bytes a socket's path may have, whatever TMPDIR is.
const std::string kLongName(110, 't');

// TMPDIR pointed at a folder of the test, so that what a run leaves behind
// (its zelto-lh- folder, a browser profile) is seen, and seen as its own.
// The folder is a long one: a run must work in it all the same.
class OwnTemp {
 public:
  explicit OwnTemp(const std::string& name)
      : dir(testkit::scratch_folder("lh-tmp", name) / kLongName) {
    std::filesystem::create_directories(dir);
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
    std::string cmd;
    try {
      std::ifstream in(e.path() / "cmdline", std::ios::binary);
      cmd.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
      continue;  // the process ended while its command line was read
    }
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

TEST(LighthouseJob, ARunPastFourTimesItsTimeoutIsTimedOut) {
  FixtureServer server;
  Answer slow = Answer::html("<title>slow</title><p>late</p>");
  slow.delay = 60;
  server.answer("/slow", slow);
  testing::StoredCrawl s(server.url("/slow"));
  s.page({.url = server.url("/slow"), .html = "<p>late</p>"});
  s.save();
  OwnTemp tmp("timeout");
  const auto list = s.run / "urls.txt";
  std::ofstream(list) << server.url("/slow") << "\n";
  ::testing::internal::CaptureStdout();
  main({.run = s.run, .urls_file = list, .timeout = 1});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" list: timed out in 4000 ms"), std::string::npos) << out;
  sql::Db db(s.run / "crawl.sqlite");
  const auto row = db.query_one("SELECT state, ms, report FROM lighthouse");
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[0].as_text(), "error: timed out");
  EXPECT_EQ((*row)[1].as_int(), 4000);
  EXPECT_TRUE((*row)[2].is_null());
  EXPECT_TRUE(wait_for([&] { return processes_naming(tmp.dir) == 0; }, 10));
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

// The job as the engine host runs it, its output into out; the exit status.
int run_job(const std::vector<std::string>& args, const std::filesystem::path& out) {
  const std::string bridge = (std::filesystem::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    FILE* f = std::fopen(out.c_str(), "w");
    if (!f) ::_exit(126);
    ::dup2(::fileno(f), 1);
    ::dup2(::fileno(f), 2);
    std::vector<std::string> words = {bridge, "-m", "zelto_lighthouse"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LighthouseJob, TheKeyComesFromTheSecretStoreAndIsWrittenNowhere) {
  const std::string key = "crux-K3y-a1b2c3";
  const auto home = testkit::scratch_folder("lh-key", "home");
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  setenv("ZELTO_DATA", (home / "data").c_str(), 1);
  ASSERT_TRUE(secrets::secret_set(CRUX_SECRET, key, "Chrome UX Report"));
  std::vector<std::string> keys_seen;
  testkit::ServerOptions o;
  o.respond = [&](const testkit::RecordedRequest& r) -> std::optional<Answer> {
    keys_seen.push_back(r.target);
    if (r.body.find("\"origin\"") != std::string::npos) return Answer::with_status(404);
    Answer a = Answer::html(
        R"({"record": {"metrics": {"largest_contentful_paint": {"percentiles": {"p75": 2600}}}}})");
    a.content_type = "application/json";
    return a;
  };
  FixtureServer api(o);
  setenv("ZELTO_ENDPOINT_CRUX", api.origin().c_str(), 1);

  testing::StoredCrawl s("https://user:pw@shop.test/");
  s.page({.url = "https://shop.test/", .html = "<p>home</p>"});
  s.save();
  const auto reports = home / "reports";
  std::filesystem::create_directories(reports);
  std::ofstream(reports / "a.json")
      << R"({"lighthouseResult": {"requestedUrl": "https://shop.test/a", "lighthouseVersion": "12.8.2"}})";
  const int status = run_job({s.run.string(), "--reports", reports.string()}, home / "out.txt");
  unsetenv("ZELTO_ENDPOINT_CRUX");
  unsetenv("ZELTO_SECRETS_FILE");
  unsetenv("ZELTO_DATA");
  const std::string out = read_file(home / "out.txt");
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "1 saved Lighthouse reports read from " + reports.string() + "\n");

  ASSERT_EQ(keys_seen.size(), 2u);
  EXPECT_EQ(keys_seen[0], "/v1/records:queryRecord?key=" + key);
  sql::Db db(s.run / "crawl.sqlite");
  const auto rows = db.query("SELECT key, kind, state, metrics FROM crux ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].as_text(), "https://shop.test");
  EXPECT_EQ(rows[0][2].as_text(), "no data");
  EXPECT_EQ(rows[1][0].as_text(), "https://shop.test/a");
  EXPECT_EQ(rows[1][3].as_text(), R"({"largest_contentful_paint": 2600})");
  EXPECT_EQ(setting(db, "crux"), "yes");
  for (const auto& e : std::filesystem::recursive_directory_iterator(s.run))
    if (e.is_regular_file()) {
      EXPECT_EQ(read_file(e.path()).find(key), std::string::npos) << e.path();
    }
}

// ZELTO_CRUX_KEY comes before the secret store; a key on the command line,
// where every process could read it, is refused with the way to give it.
TEST(LighthouseJob, TheKeyVariableComesFirstAndNoKeyIsTakenFromTheCommandLine) {
  const auto home = testkit::scratch_folder("lh-key-variable", "home");
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  setenv("ZELTO_DATA", (home / "data").c_str(), 1);
  ASSERT_TRUE(secrets::secret_set(CRUX_SECRET, "stored-key", "Chrome UX Report"));
  std::vector<std::string> asked;
  testkit::ServerOptions o;
  o.respond = [&](const testkit::RecordedRequest& r) -> std::optional<Answer> {
    asked.push_back(r.target);
    return Answer::with_status(404);
  };
  FixtureServer api(o);
  setenv("ZELTO_ENDPOINT_CRUX", api.origin().c_str(), 1);
  testing::StoredCrawl s("https://shop.test/");
  s.page({.url = "https://shop.test/", .html = "<p>home</p>"});
  s.save();
  const auto reports = home / "reports";
  std::filesystem::create_directories(reports);
  std::ofstream(reports / "a.json")
      << R"({"lighthouseResult": {"requestedUrl": "https://shop.test/a", "lighthouseVersion": "12.8.2"}})";
  setenv("ZELTO_CRUX_KEY", "variable-key", 1);
  const int status = run_job({s.run.string(), "--reports", reports.string()}, home / "out.txt");
  ASSERT_EQ(status, 0) << read_file(home / "out.txt");
  ASSERT_FALSE(asked.empty());
  for (const auto& t : asked)
    EXPECT_TRUE(t.ends_with("?key=variable-key")) << t << ": the variable's key, not the store's";
  const int refused = run_job({s.run.string(), "--crux-key", "typed-key"}, home / "refused.txt");
  const std::string said = read_file(home / "refused.txt");
  EXPECT_EQ(refused, 2);
  EXPECT_NE(said.find("--crux-key is not taken: a key on a command line can be read by every "
                      "process of this computer. Set ZELTO_CRUX_KEY, or keep the key in Settings, "
                      "Connections."),
            std::string::npos)
      << said;
  for (const char* v :
       {"ZELTO_CRUX_KEY", "ZELTO_ENDPOINT_CRUX", "ZELTO_SECRETS_FILE", "ZELTO_DATA"})
    unsetenv(v);
}

// The checks as the engine host runs them over the run folder: each check's
// state and basis by id.
std::map<std::string, std::pair<std::string, std::string>> run_checks(
    const std::filesystem::path& run) {
  const std::filesystem::path defs = run / "defs.json";
  write_atomic(defs, R"({"checks": {}})");
  const std::filesystem::path out = run / "checks-out.txt";
  const std::string cmd = "'" +
                          (std::filesystem::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string() +
                          "' -m zelto_checks '" + run.string() + "' --list '" + defs.string() +
                          "' >'" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << read_file(out);
  std::map<std::string, std::pair<std::string, std::string>> got;
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  db.each("SELECT check_id, state, needs FROM checks_run WHERE grp='lighthouse'", {},
          [&](const sql::Row& r) {
            got[r[0].as_text()] = {r[1].as_text(), r[2].as_text()};
            return true;
          });
  return got;
}

// A second Lighthouse job whose field-data read fails (a 500, garbage)
// keeps the field data of the first and its findings, with the job's line
// and the basis saying so; a key refused on the first read leaves the
// field checks not checkable with the reason, never clean.
TEST(LighthouseJob, AFailedFieldReadNeverTurnsTheVitalsClean) {
  const auto home = testkit::scratch_folder("lh-field", "home");
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  setenv("ZELTO_DATA", (home / "data").c_str(), 1);
  ASSERT_TRUE(secrets::secret_set(CRUX_SECRET, "crux-key", "Chrome UX Report"));
  std::string mode = "good";
  testkit::ServerOptions o;
  o.respond = [&](const testkit::RecordedRequest&) -> std::optional<Answer> {
    if (mode == "500") return Answer::with_status(500, "upstream trouble");
    if (mode == "401") return Answer::with_status(401, R"({"error": {"code": 401}})");
    Answer a = Answer::html(
        mode == "garbage"
            ? "<html>Bad Gateway"
            : R"({"record": {"metrics": {"cumulative_layout_shift": {"percentiles": {"p75": "0.30"}},
                 "largest_contentful_paint": {"percentiles": {"p75": 3100}}}}})");
    a.content_type = "application/json";
    return a;
  };
  FixtureServer api(o);
  setenv("ZELTO_ENDPOINT_CRUX", api.origin().c_str(), 1);
  const auto reports = home / "reports";
  std::filesystem::create_directories(reports);
  std::ofstream(reports / "a.json")
      << R"({"lighthouseResult": {"requestedUrl": "https://shop.test/",
      "lighthouseVersion": "12.8.2", "audits": {
      "cumulative-layout-shift": {"numericValue": 0.01, "score": 1},
      "largest-contentful-paint": {"numericValue": 1200, "score": 1}}}})";
  auto lighthouse = [&](const testing::StoredCrawl& s, const std::string& as) {
    mode = as;
    const std::filesystem::path out = home / ("out-" + as + ".txt");
    EXPECT_EQ(run_job({s.run.string(), "--reports", reports.string()}, out), 0) << read_file(out);
    return read_file(out);
  };

  testing::StoredCrawl s("https://shop.test/");
  s.page({.url = "https://shop.test/", .html = "<p>home</p>"});
  s.save();
  lighthouse(s, "good");
  auto first = run_checks(s.run);
  EXPECT_EQ(first["PE-067"].first, "found");
  EXPECT_EQ(first["TE-017B"].first, "found");
  for (const char* as : {"500", "garbage"}) {
    SCOPED_TRACE(as);
    const std::string out = lighthouse(s, as);
    EXPECT_NE(out.find("@NOTE\tcrux\tThe Chrome UX Report read failed for 2 of 2 addresses (the "
                       "API answered "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("they keep the field data of an earlier read."), std::string::npos) << out;
    auto again = run_checks(s.run);
    for (const char* id : {"PE-067", "TE-017B"}) {
      EXPECT_EQ(again[id].first, "found") << id << ": " << again[id].second;
      EXPECT_NE(again[id].second.find("they keep the field data of an earlier read"),
                std::string::npos)
          << again[id].second;
    }
  }

  testing::StoredCrawl refused("https://shop.test/");
  refused.page({.url = "https://shop.test/", .html = "<p>home</p>"});
  refused.save();
  const std::string out = lighthouse(refused, "401");
  EXPECT_NE(out.find("the sign-in or key was refused"), std::string::npos) << out;
  auto checked = run_checks(refused.run);
  for (const char* id : {"PE-067", "PE-022", "PE-071"}) {
    EXPECT_EQ(checked[id].first, "cant") << id << ": " << checked[id].second;
    EXPECT_NE(checked[id].second.find("the Chrome UX Report refused the key (401)"),
              std::string::npos)
        << checked[id].second;
  }
  EXPECT_EQ(checked["TE-017B"].first, "partial") << "page sizes judged, vitals not";
  unsetenv("ZELTO_ENDPOINT_CRUX");
  unsetenv("ZELTO_SECRETS_FILE");
  unsetenv("ZELTO_DATA");
}

}  // namespace
}  // namespace zelto::lighthouse
