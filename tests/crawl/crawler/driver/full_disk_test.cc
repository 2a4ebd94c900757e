// A crawl whose disk fills up: a real small disk (a 1 MiB tmpfs mounted in
// a user and mount namespace of the test's own) holds the run folder. The
// crawl says the disk is full, how much room it needs and that Resume
// continues it; the folder is left resumable with no saving marker, and a
// resume on a disk with room finishes the crawl.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/sqlite.h"
#include "crawl_runner.h"
#include "fixture_server.h"

namespace {

namespace fs = std::filesystem;
using zelto::testkit::Answer;
using zelto::testkit::FixtureServer;

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr int kPages = 60;

// Pages that do not compress into each other: 40 KB of numbers each.
std::string page_body(int i) {
  std::string body = "<title>Page " + std::to_string(i) + "</title><p>";
  unsigned long x = 2654435761ul * static_cast<unsigned long>(i + 1);
  while (body.size() < 40000) {
    x = x * 6364136223846793005ul + 1442695040888963407ul;
    body += std::to_string(x) + " ";
  }
  return body + "</p>";
}

TEST(FullDisk, TheCrawlSaysSoAndStaysResumable) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "this machine gives no user and mount namespaces for a small disk";
  FixtureServer server;
  std::string home = "<a href='/p/0'>0</a>";
  for (int i = 0; i < kPages; ++i) {
    home += "<a href='/p/" + std::to_string(i) + "'>" + std::to_string(i) + "</a>";
    server.answer("/p/" + std::to_string(i), Answer::html(page_body(i)));
  }
  server.answer("/", Answer::html(home));
  const fs::path dir = crawltest::scratch("full-disk");
  const fs::path disk = dir / "disk", copy = dir / "copy", data = dir / "data";
  fs::create_directories(disk);
  fs::create_directories(data);
  const std::string crawl = quoted(crawltest::bridge_path().string()) + " -m zelto_crawl " +
                            quoted(server.url("/")) + " " + quoted((disk / "run").string()) +
                            " --rps 500";
  const std::string script = "mount -t tmpfs -o size=1m none " + quoted(disk.string()) + " && { " +
                             crawl + " >" + quoted((dir / "out.txt").string()) + " 2>" +
                             quoted((dir / "err.txt").string()) + "; echo $? >" +
                             quoted((dir / "rc.txt").string()) + "; cp -a " +
                             quoted((disk / "run").string()) + " " + quoted(copy.string()) + "; }";
  const std::string cmd =
      "env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME "
      "HOME=" +
      quoted(dir.string()) + " ZELTO_DATA=" + quoted(data.string()) +
      " ZELTO_DISK_STOP_BYTES=0 unshare -rm sh -c " + quoted(script);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << text_of(dir / "err.txt");
  EXPECT_NE(std::stoi(text_of(dir / "rc.txt")), 0) << "the crawl claimed success on a full disk";
  const std::string err = text_of(dir / "err.txt");
  EXPECT_NE(err.find("The disk holding " + (disk / "run").string() + " is full"), std::string::npos)
      << err;
  EXPECT_NE(err.find(" free), so the crawl stopped; what it fetched is kept. Free at least "),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("then Resume continues it where it stopped."), std::string::npos) << err;
  EXPECT_EQ(err.find("database or disk is full"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(copy / "saving")) << "the saving marker was left behind";

  // On a disk with room the same folder resumes and finishes.
  crawltest::Ran resumed = crawltest::run_bridge(
      {"-m", "zelto_crawl", server.url("/"), copy.string(), "--rps", "500", "--resume"},
      {{"ZELTO_DATA", data.string()}, {"HOME", dir.string()}});
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  zelto::sql::Db db(copy / "crawl.sqlite");
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state='fetched'").as_int(), kPages + 1);
  fs::remove_all(dir);
}

}  // namespace
