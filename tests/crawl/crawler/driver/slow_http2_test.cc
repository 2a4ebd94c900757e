// A slow site over HTTP/2, as most servers answer: TLS on 127.0.0.1 with a
// certificate made in the test (trusted through ZELTO_CA_FILE), h2 chosen
// by ALPN, Node's own http2 module serving. Its pages answer after the
// timeout on the connection every request shares, the home page having
// answered: the crawl stops by the site's slowness with its advice, not as
// a site that is down, and a resume once the site is quick fetches the
// rest, as over HTTP/1.1 (site_answered_test.cc).

// GCC 12 at -O3 takes the SQL values built from initializer lists below for
// uninitialised storage inside std::variant; they are not.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "port_wait.h"
#include "slow_stop.h"

namespace {

namespace fs = std::filesystem;
using crawltest::Ran;
using crawltest::run_bridge;
using zelto::sql::Db;

constexpr int kPages = 12;  // more than the time-outs in a row that end a crawl
constexpr const char* kNode = "/usr/bin/node";

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The HTTP/2 site of slow_http2_site.js, for as long as the object lives.
class SlowHttp2Site {
 public:
  explicit SlowHttp2Site(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir);
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (dir / "site.key").string() + "' -out '" + cert().string() + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) return;
    const std::vector<std::string> words = {
        kNode,
        std::string(ZELTO_SOURCE_DIR) + "/tests/crawl/crawler/driver/slow_http2_site.js",
        cert().string(),
        (dir / "site.key").string(),
        dir.string(),
        std::to_string(kPages)};
    std::vector<char*> argv;
    for (const auto& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, (dir / "port").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&fa, 2, (dir / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid_, kNode, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    if (pid_ > 0) port_ = zelto::testkit::wait_for_port(pid_, dir / "port");
  }
  ~SlowHttp2Site() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool up() const { return !port_.empty(); }
  std::string why() const {
    return pid_ > 0 ? slurp(dir_ / "stderr.txt") : "no certificate was made, or node did not start";
  }
  fs::path cert() const { return dir_ / "site.pem"; }
  std::string authority() const { return "127.0.0.1:" + port_; }
  std::string url(const std::string& path) const { return "https://" + authority() + path; }
  // Its slow pages answer from now on.
  void quicken() const { std::ofstream(dir_ / "fast") << "fast\n"; }
  // Each request as "<HTTP version> <path>".
  std::vector<std::string> requests() const {
    std::vector<std::string> out;
    std::istringstream lines(slurp(dir_ / "requests.txt"));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::string port_;
};

TEST(SlowHttp2Site, StopsTheCrawlAsSlowAndResumeContinues) {
  if (!fs::exists(kNode)) GTEST_SKIP() << kNode << " is not installed; scripts/setup installs it";
  const fs::path dir = crawltest::scratch("slow-http2");
  SlowHttp2Site site(dir / "site");
  ASSERT_TRUE(site.up()) << "the HTTP/2 site did not start: " << site.why();
  const fs::path out = dir / "run";
  const std::vector<std::string> words = {"-m",         "zelto_crawl", site.url("/"),
                                          out.string(), "--rps",       "500"};
  const std::map<std::string, std::string> env = {{"ZELTO_BACKOFF_PERCENT", "1"},
                                                  {"ZELTO_FETCH_TIMEOUT", "1"},
                                                  {"ZELTO_CA_FILE", site.cert().string()},
                                                  {"ZELTO_ONLINE_HOSTS", site.authority()}};
  Ran r = run_bridge(words, env);
  EXPECT_EQ(r.status, 0) << r.err;
  for (const std::string& line : r.starting("@BLOCK\t")) ADD_FAILURE() << line;
  {
    Db db(out / "crawl.sqlite");
    crawltest::expect_slow_stop(db, site.url("/"), kPages);
  }
  // The pages were asked over HTTP/2: the site spoke it.
  int slow_over_h2 = 0;
  for (const std::string& line : site.requests()) slow_over_h2 += line.starts_with("2.0 /slow/");
  EXPECT_GE(slow_over_h2, 10) << "the slow pages were not asked over HTTP/2";

  site.quicken();
  crawltest::expect_slow_resumed(words, env, out, kPages);
}

}  // namespace
