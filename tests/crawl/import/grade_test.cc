// Grading an import against a live site on 127.0.0.1: the sample asks only
// the site's own addresses that its robots.txt allows, at most 50 pages,
// starts at least 1/rps apart; grade.json, the ledger's grade and the
// settings row are written; the spread pick and the verdict numbers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "../../folders/paths/scratch.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "crawl/import/import.h"

namespace zelto::import {
namespace {
namespace fs = std::filesystem;
using zelto::testing::ScratchDir;

// The fixture site, run by python3 for the life of the test.
class Site {
 public:
  explicit Site(const fs::path& log) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      std::string script = std::string(ZELTO_TEST_DATA) + "/site/serve.py";
      ::execl("/usr/bin/python3", "python3", script.c_str(), log.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    ::close(out[0]);
    port_ = std::stoi(line);
  }
  ~Site() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs an engine command line, its output and exit status.
std::pair<int, std::string> run_engine(const std::string& words) {
  std::string command = "'" + std::string(ZELTO_ENGINE_DIR) + "/app/bridge' " + words + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  return {WEXITSTATUS(::pclose(pipe)), out};
}

TEST(Grading, SampleStaysOnTheSiteWithinRobotsAndPace) {
  ScratchDir dir;
  Site site(dir / "requests.log");
  std::string csv = "URL,Status Code,Content Type,Title\n";
  for (int i = 1; i <= 28; ++i) {
    csv +=
        site.base() + "/p" + std::to_string(i) + ",200,text/html,Page " + std::to_string(i) + "\n";
  }
  csv += site.base() + "/private,200,text/html,Private\n";
  write_atomic(dir / "export.csv", csv);
  auto [status, out] = run_engine(
      "-m zelto_import csv '" + (dir / "export.csv").string() + "' '" + (dir / "run").string() +
      "' --map '{\"_header\": true}' --grade --rps 2 --site " + site.base() + "/");
  ASSERT_EQ(status, 0) << out;

  std::vector<std::pair<double, std::string>> pages;
  std::ifstream log(dir / "requests.log");
  double t;
  std::string path;
  while (log >> t >> path) {
    if (path != "/robots.txt" && !path.starts_with("/sitemap")) pages.emplace_back(t, path);
  }
  EXPECT_LE(pages.size(), 50u);
  EXPECT_EQ(pages.size(), 26u);  // 25 imported pages and the one sitemap-only page on the site
  // Starts are 1/rps apart at the client. A loaded machine can only delay
  // a request on its way to the server, never bring one forward, so the
  // i-th page arrives no sooner than i/rps after the first (less a little
  // clock slack); the gap between two neighbours can shrink when the first
  // of them was held up.
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_NE(pages[i].second, "/private");
    EXPECT_GE(pages[i].first - pages.front().first, 0.5 * static_cast<double>(i) - 0.15)
        << pages[i].second;
  }
  ASSERT_FALSE(pages.empty());
  EXPECT_GE(pages.back().first - pages.front().first, 0.5 * (pages.size() - 1) - 0.1);

  Json g = loads(read_file(dir / "run" / "grade.json"));
  EXPECT_EQ(g["sitemap_urls"], 31);
  EXPECT_EQ(g["sample"]["imported"], 25);
  EXPECT_EQ(g["sample"]["sitemap_missing"], 1);
  EXPECT_EQ(g["sample"]["left_out"], 2);  // the disallowed page and the other host's entry
  EXPECT_EQ(g["evidence"]["sitemap_only"].size(), 2u);
  EXPECT_EQ(g["verdicts"][0],
            "incomplete: 2 of 31 sitemap URLs are not in the import, 0 of 1 sampled ones are "
            "live");
  // p26, p27 and p28 are sampled and now 404.
  EXPECT_EQ(g["verdicts"][1],
            "stale: 3 of 25 sampled pages changed status or title since the export");
  EXPECT_TRUE(std::string(g["verdicts"][2]).starts_with("settings hid pages: "));
  EXPECT_TRUE(std::string(g["verdicts"][2]).ends_with("; the export carries no internal links"));
  EXPECT_EQ(g["freshness"], 0.88);
  Json led = loads(read_file(dir / "run" / "ledger.json"));
  EXPECT_EQ(led["grade"], g["verdicts"]);
  EXPECT_EQ(led["sitemap_urls"], 31);
  sql::Db db(dir / "run" / "crawl.sqlite", {.read_only = true});
  EXPECT_EQ(loads(db.scalar("SELECT value FROM settings WHERE key='grade'").as_text()),
            g["verdicts"]);
  EXPECT_EQ(out.find("\"evidence\""), std::string::npos);
}

// The import holds no sitemap file of its own: the checks go by what the
// grade read of the live site's sitemaps, so a site whose robots.txt names
// a sitemap of 31 URLs is not told it has none.
TEST(Grading, TheChecksOfAGradedImportKnowTheSitesSitemap) {
  ScratchDir dir;
  Site site(dir / "requests.log");
  std::string csv = "URL,Status Code,Content Type,Title\n";
  for (int i = 1; i <= 3; ++i) {
    csv +=
        site.base() + "/p" + std::to_string(i) + ",200,text/html,Page " + std::to_string(i) + "\n";
  }
  write_atomic(dir / "export.csv", csv);
  const std::string run = (dir / "run").string();
  auto [imported, said] =
      run_engine("-m zelto_import csv '" + (dir / "export.csv").string() + "' '" + run +
                 "' --map '{\"_header\": true}' --grade --rps 20 --site " + site.base() + "/");
  ASSERT_EQ(imported, 0) << said;
  auto [checked, checks_said] = run_engine("-m zelto_checks '" + run + "'");
  ASSERT_EQ(checked, 0) << checks_said;
  sql::Db db(dir / "run" / "crawl.sqlite", {.read_only = true});
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='grade_sitemap_urls'").as_text(), "31");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM findings WHERE check_id='XM-018'").as_int(), 0);
  auto row = db.query_one("SELECT pages_judged, needs FROM checks_run WHERE check_id='XM-018'");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ((*row)[0].as_int(), 1);
}

TEST(Grading, SpreadPickAndGroupedNumbers) {
  auto items = [](int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(std::to_string(i));
    return v;
  };
  const std::vector<std::pair<int, std::vector<std::string>>> cases = {
      {0, {}}, {10, items(10)}, {49, items(25)}};
  for (const auto& [n, want] : cases) EXPECT_EQ(pick(items(n), 25), want) << n;
  std::vector<std::string> sixty = pick(items(60), 25);
  EXPECT_EQ(sixty.size(), 25u);
  EXPECT_EQ(sixty.back(), "48");
  EXPECT_EQ(pick(items(1000), 25).back(), "960");
  EXPECT_EQ(grouped(999), "999");
  EXPECT_EQ(grouped(12345), "12,345");
  EXPECT_EQ(grouped(1234567), "1,234,567");
}

}  // namespace
}  // namespace zelto::import
