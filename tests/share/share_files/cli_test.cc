// The share module's command line as the engine host runs it, with two
// engine folders standing for two computers: a file written while the
// crawl's database is being written, checked by the zstd and tar tools and
// SQLite itself, installed three times; then hostile files from Python's
// tarfile, which must leave nothing outside the staging and data folders.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "core/files.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "share_home.h"

using zelto::Json;
using zelto::testing::Answer;
using zelto::testing::Engine;
using zelto::testing::Words;

namespace {

std::string shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = ::pclose(p);
  if (status != 0) out += "\n(exit " + std::to_string(status) + ")";
  return out;
}

Json result_of(const Answer& a) {
  for (std::size_t at = 0; at < a.out.size();) {
    std::size_t end = a.out.find('\n', at);
    const std::string line = a.out.substr(at, end - at);
    if (line.starts_with("RESULT ")) return zelto::loads(line.substr(7));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return nullptr;
}

std::string quote(const fs::path& p) {
  return "'" + p.string() + "'";
}

// The share file of crawl R made at out, in a thread of its own.
std::future<Answer> start_making(Engine& sender, const fs::path& out) {
  return std::async(std::launch::async, [&sender, out] {
    return sender.run({"-m", "zelto_share", "make", out.string(), "--run", "R"});
  });
}

// Waits for the making started at out and reads its file's manifest into
// `manifest`: it holds the one crawl, of shop.test.
void expect_one_crawl_made(std::future<Answer>& making, const fs::path& out, Json& manifest) {
  const Answer made = making.get();
  ASSERT_EQ(made.status, 0) << made.err;
  manifest = zelto::loads(shell("zstd -dc " + quote(out) + " | bsdtar -xOf - zelto-share.json"));
  ASSERT_EQ(manifest["crawls"].size(), 1u) << manifest.dump();
  EXPECT_EQ(manifest["crawls"][0]["start"], "https://shop.test/");
}

// Every entry below root: its kind and size (links as their target).
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end;
       !ec && it != end; it.increment(ec)) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = S_ISLNK(st.st_mode)   ? "link"
                       : S_ISDIR(st.st_mode) ? "dir"
                       : S_ISREG(st.st_mode) ? std::to_string(st.st_size)
                                             : "special";
    out[it->path().lexically_relative(root).generic_string()] = what;
  }
  return out;
}

}  // namespace

TEST(ShareCommandLine, AFileWrittenWhileTheCrawlWritesIsSoundAndInstallsThreeWays) {
  Engine sender, receiver;
  sender.env()["TMPDIR"] = sender.root().string();
  const fs::path run = make_crawl(sender.runs(), "R", "https://shop.test/", 1700000000.5);
  {
    zelto::sql::Db db(run / "crawl.sqlite");
    // In the write-ahead log, as the crawler keeps its database.
    ASSERT_EQ(db.query_one("PRAGMA journal_mode=WAL").value()[0].as_text(), "wal");
    db.script("CREATE TABLE bodies_raw(id INTEGER PRIMARY KEY, body TEXT);");
    for (int i = 0; i < 40000; ++i)
      db.execute("INSERT INTO bodies_raw(body) VALUES(?)",
                 {std::string(200, static_cast<char>('a' + i % 26))});
    db.commit();
  }
  write_text(run / "job.json", "{\"pid\": 999999999, \"started\": 1}");
  write_text(run / "crawl.sqlite-wal", "");
  write_text(run / "crawl.sqlite-shm", "");
  // Another process keeps writing the crawl while the file is made.
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    zelto::sql::Db db(run / "crawl.sqlite", {.busy_timeout = 60});
    while (!stop) {
      db.execute("INSERT INTO bodies_raw(body) VALUES(?)", {std::string(5000, 'w')});
      db.execute("UPDATE urls SET state = ?", {std::to_string(writes.load())});
      db.commit();
      ++writes;
    }
  });
  while (writes < 20) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const fs::path out = sender.root() / "out.zelto";
  const Answer made = sender.run({"-m", "zelto_share", "make", out.string(), "--run", "R"});
  stop = true;
  writer.join();
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_GT(writes.load(), 20) << "the crawl was written during the snapshot";

  EXPECT_EQ(shell("zstd -t -q " + quote(out) + " 2>&1"), "");
  const std::string bsd = shell("zstd -dc " + quote(out) + " | bsdtar -tvf - 2>&1");
  const std::string gnu = shell("zstd -dc " + quote(out) + " | tar -tvf - 2>&1");
  ASSERT_EQ(bsd.find("(exit"), std::string::npos) << bsd;
  ASSERT_EQ(gnu.find("(exit"), std::string::npos) << gnu;
  for (const std::string* listing : {&bsd, &gnu}) {
    const std::string first = listing->substr(0, listing->find('\n'));
    EXPECT_NE(first.find("zelto-share.json"), std::string::npos) << *listing;
    for (const char* never : {"-wal", "-shm", "job.json"})
      EXPECT_EQ(listing->find(never), std::string::npos) << never << "\n" << *listing;
  }
  // Owners 0 and no names: GNU tar shows "0/0", bsdtar "0 0" after the mode.
  for (const std::string& line : zelto::split_lines_for_test(gnu))
    EXPECT_NE(line.find(" 0/0 "), std::string::npos) << line;
  for (const std::string& line : zelto::split_lines_for_test(bsd))
    EXPECT_NE(line.find(" 0      0 "), std::string::npos) << line;
  const fs::path db = sender.root() / "snapshot.sqlite";
  ASSERT_EQ(shell("zstd -dc " + quote(out) + " | bsdtar -xOf - runs/R/crawl.sqlite > " + quote(db)),
            "");
  EXPECT_EQ(shell("sqlite3 " + quote(db) + " 'pragma integrity_check'"), "ok\n");

  const Answer first = receiver.run({"-m", "zelto_share", "install", out.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(result_of(first)["added"], Json({"R"}));
  EXPECT_EQ(shell("sqlite3 " + quote(receiver.runs() / "R" / "crawl.sqlite") +
                  " 'pragma integrity_check'"),
            "ok\n");
  const Answer second = receiver.run({"-m", "zelto_share", "install", out.string()});
  EXPECT_EQ(result_of(second)["here"], Json({"R"}));
  EXPECT_EQ(result_of(second)["added"], Json::array());
  {
    zelto::sql::Db other(receiver.runs() / "R" / "crawl.sqlite");
    other.execute("UPDATE settings SET value = '1800000000' WHERE key = 'started_at'");
    other.commit();
  }
  const Answer third = receiver.run({"-m", "zelto_share", "install", out.string()});
  EXPECT_EQ(result_of(third)["added"], Json({"R-2"}));
  EXPECT_EQ(result_of(third)["renamed"], Json({{{"run", "R"}, {"as", "R-2"}}}));
  // Through the engine host's own words: the preview and the job.
  const Answer look = receiver.run({"sharefile", "look", out.string()});
  ASSERT_EQ(look.status, 0) << look.err;
  EXPECT_EQ(zelto::loads(look.out)["crawls"][0]["state"], "renamed");
  EXPECT_EQ(zelto::loads(look.out)["crawls"][0]["as"], "R-3");
}

// A crawl kept locked past SQLite's usual wait is waited for, not named in
// the file as a crawl with no start, which the receiver cannot tell from
// the one it already holds.
TEST(ShareCommandLine, ACrawlLockedWhileTheFileIsMadeKeepsItsStartInTheFile) {
  Engine sender;
  sender.env()["TMPDIR"] = sender.root().string();
  const fs::path run = make_crawl(sender.runs(), "R", "https://shop.test/", 1700000000.5);
  zelto::sql::Db lock(run / "crawl.sqlite");
  lock.script("BEGIN EXCLUSIVE;");
  const fs::path out = sender.root() / "out.zelto";
  auto making = start_making(sender, out);
  std::this_thread::sleep_for(std::chrono::seconds(7));
  lock.commit();
  Json manifest;
  ASSERT_NO_FATAL_FAILURE(expect_one_crawl_made(making, out, manifest));
  EXPECT_DOUBLE_EQ(manifest["crawls"][0]["started_at"].get<double>(), 1700000000.5);
}

// A crawl locked once its settings are read is waited for in the check of
// its store too, not refused with SQLite's "database is locked". The lock is
// taken when the maker closes the database after the settings; the crawl's
// thousands of files, walked next, leave the lock time to come first.
TEST(ShareCommandLine, ACrawlLockedAfterItsSettingsAreReadIsWaitedForInItsStoreCheck) {
  Engine sender;
  sender.env()["TMPDIR"] = sender.root().string();
  const fs::path run = make_crawl(sender.runs(), "R", "https://shop.test/", 1700000000.5);
  for (int i = 0; i < 5000; ++i)
    write_text(run / "tickets" / ("t" + std::to_string(i) + ".md"), "# A ticket\n");
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (run / "crawl.sqlite").c_str(), IN_CLOSE_NOWRITE), 0);
  const fs::path out = sender.root() / "out.zelto";
  auto making = start_making(sender, out);
  pollfd read_closed{.fd = watch, .events = POLLIN, .revents = 0};
  ASSERT_EQ(::poll(&read_closed, 1, 120000), 1) << "the maker never read the crawl's settings";
  ::close(watch);
  {
    zelto::sql::Db lock(run / "crawl.sqlite");
    lock.script("BEGIN EXCLUSIVE;");
    std::this_thread::sleep_for(std::chrono::seconds(7));
    lock.commit();
  }
  Json manifest;
  expect_one_crawl_made(making, out, manifest);
}

TEST(ShareCommandLine, HostileFilesWriteNothingOutsideTheirFoldersAndSaySoEach) {
  Engine receiver;
  const fs::path made = receiver.root() / "hostile";
  const fs::path outside = receiver.root() / "outside" / "x";
  fs::create_directories(outside.parent_path());
  ASSERT_EQ(shell("python3 " + std::string(ZELTO_TEST_DATA) + "/hostile_files.py " + quote(made) +
                  " " + quote(outside) + " 2>&1"),
            "");
  const Json cases = zelto::loads(zelto::read_file(made / "cases.json"));
  ASSERT_EQ(cases.size(), 22u);
  for (const Json& c : cases) {
    fs::remove_all(receiver.runs());
    fs::remove_all(receiver.data());
    fs::create_directories(receiver.runs());
    fs::create_directories(receiver.data());
    const auto before = tree(receiver.root());
    const Answer a = receiver.run(
        {"-m", "zelto_share", "install", (made / c["file"].get<std::string>()).string()});
    const std::string why = c["why"];
    const std::string expect = c["expect"];
    const Json r = result_of(a);
    std::string said = a.err;
    if (r.is_object())
      for (const Json& n : r["notes"]) said += n.get<std::string>() + "\n";
    if (expect.empty()) {
      EXPECT_NE(a.status, 0) << why;
      EXPECT_TRUE(said.find("damaged or cut short") != std::string::npos ||
                  said.find("does not fit") != std::string::npos)
          << why << ": " << said;
    } else {
      EXPECT_NE(said.find(expect), std::string::npos) << why << ": " << said;
    }
    // Nothing new outside the runs and data folders; no link anywhere; no
    // staging folder left behind.
    for (const auto& [path, what] : tree(receiver.root())) {
      EXPECT_NE(what, "link") << why << ": " << path;
      EXPECT_NE(what, "special") << why << ": " << path;
      EXPECT_EQ(path.find(".incoming-"), std::string::npos) << why << ": " << path;
      if (path.starts_with("runs") || path.starts_with("data")) continue;
      EXPECT_TRUE(before.contains(path)) << why << ": " << path << " appeared";
    }
    EXPECT_FALSE(fs::exists(outside)) << why;
    EXPECT_FALSE(fs::exists(receiver.root() / "x")) << why;
    EXPECT_FALSE(fs::exists(receiver.data() / "market" / "shop.test" / "evil.json")) << why;
    if (why == "a database with a trigger") {
      EXPECT_FALSE(fs::exists(receiver.runs() / "R")) << why;
    }
    // A bad name is one note: the crawl still goes in.
    if (why == "a name part of 300 bytes") {
      EXPECT_EQ(a.status, 0) << why << ": " << a.err;
      EXPECT_TRUE(fs::exists(receiver.runs() / "R" / "crawl.sqlite")) << why;
    }
    // Nothing larger than the manifest allows was left anywhere.
    for (const auto& entry : fs::recursive_directory_iterator(receiver.root())) {
      if (entry.is_regular_file() && !entry.path().string().starts_with(made.string())) {
        EXPECT_LT(entry.file_size(), 64u << 20) << why << ": " << entry.path();
      }
    }
  }
}

TEST(ShareCommandLine, TheEngineHostsJobsWriteIntoDownloadsAndInstall) {
  Engine one;
  one.env()["TMPDIR"] = one.root().string();
  make_crawl(one.runs(), "R", "https://shop.test/", 1700000000);
  auto job = one.start({"share", "--name", "shop.test R.zelto", "--kind", "crawl", "--crawl", "R"});
  const Answer made = job->finish();
  ASSERT_EQ(made.status, 0) << made.err;
  const fs::path file = one.root() / "downloads" / "shop.test R.zelto";
  EXPECT_TRUE(fs::exists(file));
  const Json r = result_of(made);
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["file"], file.string());
  // A name that is a path is refused before anything is written.
  const Answer bad = one.start({"share", "--name", "../x.zelto", "--crawl", "R"})->finish();
  EXPECT_EQ(bad.status, 1) << bad.err;
  EXPECT_FALSE(fs::exists(one.root() / "x.zelto"));
  fs::remove_all(one.runs() / "R");
  const Answer in = one.start({"install", file.string()})->finish();
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(result_of(in)["added"], Json({"R"}));
  // A refusal is the job's last error line.
  const Answer busy = one.start({"share", "--name", "y.zelto", "--crawl", "nope"})->finish();
  EXPECT_EQ(busy.status, 1);
  EXPECT_NE(busy.err.find("This crawl cannot be shared now: nope: Not on This Computer"),
            std::string::npos)
      << busy.err;
  // The module's own command line: usage errors exit 2 and print nothing.
  for (const Words& w : {Words{"-m", "zelto_share"}, Words{"-m", "zelto_share", "make"},
                         Words{"-m", "zelto_share", "look", "f", "--run", "x"},
                         Words{"-m", "zelto_share", "nope"}}) {
    const Answer a = one.run(w);
    EXPECT_EQ(a.status, 2) << w.back() << ": " << a.err;
    EXPECT_EQ(a.out, "") << w.back();
  }
  const Answer plan =
      one.run({"sharefile", "plan"}, R"({"runs": ["R"], "hosts": [], "portfolio": ""})");
  ASSERT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(zelto::loads(plan.out)["crawls"][0]["busy"], "");
}

TEST(ShareCommandLine, ADriveThatCannotHoldTheFileGetsItsSentence) {
  // A file size limit stands in for a FAT32 drive: past it, writing fails
  // with EFBIG (the signal it would raise is ignored, as a shell can).
  Engine one;
  one.env()["TMPDIR"] = one.root().string();
  const fs::path run = make_crawl(one.runs(), "R", "https://shop.test/", 1);
  {
    std::ofstream big(run / "bodies.zst", std::ios::binary);
    std::mt19937_64 rng(7);
    for (int i = 0; i < (4 << 20) / 8; ++i) {
      const std::uint64_t w = rng();
      big.write(reinterpret_cast<const char*>(&w), 8);
    }
  }
  const fs::path out = one.root() / "fat" / "R.zelto";
  std::string env;
  for (const auto& [k, v] : one.env()) env += k + "='" + v + "' ";
  const std::string said =
      shell("cd " + quote(one.root()) + " && env -i " + env +
            "sh -c \"ulimit -f 1024; trap '' XFSZ; exec " + std::string(ZELTO_ENGINE_DIR) +
            "/app/bridge -m zelto_share make " + out.string() + " --run R\" 2>&1 >/dev/null");
  EXPECT_NE(said.find("The drive cannot hold a file this big: drives formatted FAT32"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.string() + ".part"));
}
