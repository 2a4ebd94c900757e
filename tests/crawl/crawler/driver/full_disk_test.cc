// A crawl whose disk fills up: a real small disk (a 1 MiB tmpfs mounted in
// a user and mount namespace of the test's own) holds the run folder. The
// crawl says the disk is full, how much room it needs and that Resume
// continues it; the folder is left resumable with no saving marker, and a
// resume on a disk with room finishes the crawl. A temporary folder too
// small for the compaction's copy leaves a finished crawl uncompacted, with
// a note, rather than unsaved.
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
  // The pages, the start page and the /favicon.ico that pages without an
  // icon have the browser ask for.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state='fetched'").as_int(), kPages + 2);
  fs::remove_all(dir);
}

// Pages full of links: the rows the save sorts and the compaction copies
// run to megabytes, more than SQLite holds in memory before it writes to
// its temporary folder.
void answer_linked_pages(FixtureServer& server) {
  std::string links;
  for (int n = 0; n < 1500; ++n) {
    links +=
        "<a href='/p/" + std::to_string(n % kPages) + "'>" + std::string(60, 'a' + n % 26) + "</a>";
  }
  for (int i = 0; i < kPages; ++i) {
    server.answer("/p/" + std::to_string(i),
                  Answer::html("<title>Page " + std::to_string(i) + "</title>" + links));
  }
  server.answer("/", Answer::html("<title>Home</title>" + links));
}

struct SmallTemp {
  fs::path dir, temp, run;
  int status = -1;
  std::string out, err;
};

// A crawl on the test's own disk whose SQLite temporary folder alone is a
// tmpfs of `size` ("4m").
SmallTemp crawl_with_temp_of(const std::string& size) {
  FixtureServer server;
  answer_linked_pages(server);
  SmallTemp t;
  t.dir = crawltest::scratch("small-temp-" + size);
  t.temp = t.dir / "temp";
  t.run = t.dir / "run";
  const fs::path data = t.dir / "data";
  fs::create_directories(t.temp);
  fs::create_directories(data);
  const std::string crawl = quoted(crawltest::bridge_path().string()) + " -m zelto_crawl " +
                            quoted(server.url("/")) + " " + quoted(t.run.string()) + " --rps 500";
  const std::string script = "mount -t tmpfs -o size=" + size + " none " + quoted(t.temp.string()) +
                             " && { " + crawl + " >" + quoted((t.dir / "out.txt").string()) +
                             " 2>" + quoted((t.dir / "err.txt").string()) + "; echo $? >" +
                             quoted((t.dir / "rc.txt").string()) + "; }";
  const std::string cmd =
      "env -u HOME -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u TMPDIR HOME=" +
      quoted(t.dir.string()) + " ZELTO_DATA=" + quoted(data.string()) +
      " SQLITE_TMPDIR=" + quoted(t.temp.string()) + " ZELTO_DISK_STOP_BYTES=0 unshare -rm sh -c " +
      quoted(script);
  if (std::system(cmd.c_str()) != 0) return t;
  t.status = std::stoi(text_of(t.dir / "rc.txt"));
  t.out = text_of(t.dir / "out.txt");
  t.err = text_of(t.dir / "err.txt");
  return t;
}

TEST(FullDisk, ATemporaryFolderWithoutRoomForTheCompactionLeavesTheCrawlSavedUncompacted) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "this machine gives no user and mount namespaces for a small disk";
  // Room for the save's sorting, not for the compaction's copy.
  SmallTemp t = crawl_with_temp_of("4m");
  ASSERT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find("@NOTE\tsave\tThe crawl is saved, but its database was not compacted: "
                       "compacting it needs about "),
            std::string::npos)
      << t.out;
  EXPECT_NE(t.out.find(" free in the temporary folder " + t.temp.string() + ", which has "),
            std::string::npos)
      << t.out;
  EXPECT_FALSE(fs::exists(t.run / "saving")) << "the saving marker was left behind";
  zelto::sql::Db db(t.run / "crawl.sqlite");
  EXPECT_EQ(db.scalar("PRAGMA integrity_check").as_text(), "ok");
  // The pages, the start page and the /favicon.ico that pages without an
  // icon have the browser ask for.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM urls WHERE state='fetched'").as_int(), kPages + 2);
  EXPECT_GT(db.scalar("PRAGMA freelist_count").as_int(), 0);
  fs::remove_all(t.dir);
}

TEST(FullDisk, AFullTemporaryFolderIsNamedNotTheRoomyDiskOfTheCrawl) {
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "this machine gives no user and mount namespaces for a small disk";
  // Too small even for the save's sorting of the links.
  SmallTemp t = crawl_with_temp_of("256k");
  ASSERT_NE(t.status, 0) << "the crawl claimed success with a full temporary folder";
  EXPECT_NE(t.err.find("The temporary folder " + t.temp.string() + " is full ("), std::string::npos)
      << t.err;
  EXPECT_NE(t.err.find(" there, or set TMPDIR to a folder on a roomier disk, then Resume "
                       "continues it where it stopped."),
            std::string::npos)
      << t.err;
  EXPECT_EQ(t.err.find("The disk holding"), std::string::npos) << t.err;
  EXPECT_FALSE(fs::exists(t.run / "saving")) << "the saving marker was left behind";
  fs::remove_all(t.dir);
}

}  // namespace
