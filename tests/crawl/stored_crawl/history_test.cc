// The earlier-crawl lookup over run folders made by hand: which sibling
// crawl counts as the previous one of the same site, and which are passed
// over (another site, cut off, stopped, later, damaged or locked).
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/sqlite.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::history {
namespace {

namespace fs = std::filesystem;

// Runs::add turns the kind into a state on disk: Crawl is a readable store, Damaged is plain text
// under the store's name, and Locked is a readable store that a second connection then holds.
enum class Kind { Crawl, Damaged, Locked };

// The defaults describe a crawl of one site that ended on its own, so a case names only what sets
// it apart. An empty start, started_at or finished_at means the setting has no row at all, not an
// empty one.
struct Folder {
  std::string name;
  std::string start = "https://shop.test/";
  std::string started_at;
  std::string finished_at = "1700000100.5";
  std::string stopped;
  Kind kind = Kind::Crawl;
};

void write_crawl(const fs::path& run, const Folder& f) {
  fs::create_directories(run);
  sql::Db db(run / "crawl.sqlite");
  // With a rollback journal, the exclusive transaction that add opens for a Locked folder keeps
  // other connections from reading. In WAL mode they could still read, and the locked case would
  // test nothing.
  db.script("PRAGMA journal_mode=DELETE; CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)");
  for (auto [k, v] : {std::pair{"start", f.start},
                      {"started_at", f.started_at},
                      {"finished_at", f.finished_at},
                      {"stopped", f.stopped}}) {
    // The stopped row is written even when empty, so a crawl that ended on its own has it with no
    // text. The key is made a std::string because comparing two char pointers would compare
    // addresses.
    if (!v.empty() || std::string(k) == "stopped")
      db.execute("INSERT INTO settings VALUES(?,?)", {k, v});
  }
  // A marker the test reads back to show that the earlier crawl's settings were loaded from its
  // store.
  db.execute("INSERT INTO settings VALUES('external','yes')");
  db.commit();
}

class Runs {
 public:
  Runs() {
    // The process id keeps test processes running side by side out of each other's folders.
    // Clearing first removes what a killed run with the same id left behind.
    root_ = fs::temp_directory_path() / ("zelto-history-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  // This body runs before lock_ is destroyed, so a locked store is unlinked while still open,
  // which POSIX allows.
  ~Runs() { fs::remove_all(root_); }
  fs::path add(const Folder& f) {
    const fs::path run = root_ / f.name;
    if (f.kind == Kind::Damaged) {
      fs::create_directories(run);
      // The temporary stream closes at the end of the statement, so the text is written out before
      // the folder is read.
      std::ofstream(run / "crawl.sqlite") << "this is no database, only words";
    } else {
      write_crawl(run, f);
    }
    if (f.kind == Kind::Locked) {
      // Taken only after write_crawl has closed its own connection. There is one lock_, so a
      // second Locked folder in the same Runs would release the first.
      lock_ = std::make_unique<sql::Db>(run / "crawl.sqlite");
      lock_->script("BEGIN EXCLUSIVE");
    }
    return run;
  }

 private:
  fs::path root_;
  std::unique_ptr<sql::Db> lock_;
};

TEST(History, PreviousIsTheNewestEarlierCrawlOfTheSiteThatEndedOnItsOwn) {
  struct Case {
    const char* why;
    Folder current;
    std::vector<Folder> others;
    std::string expect;  // the earlier folder's name, "" for none
  };
  const Folder now{.name = "now", .started_at = "1700090000.25"};
  // In the port case the sibling on 8081 started at 1700000000 and the one on 8080 at 1699000000.
  // Going by time alone would give "a", so "b" shows that the port is part of the site.
  const std::vector<Case> cases = {
      {"no other crawl", now, {}, ""},
      {"one earlier crawl", now, {{.name = "a", .started_at = "1700000000.0"}}, "a"},
      {"the newest of two earlier ones",
       now,
       {{.name = "a", .started_at = "1700000000"}, {.name = "b", .started_at = "1700050000"}},
       "b"},
      {"www., letter case and path name the same site",
       now,
       {{.name = "a", .start = "https://WWW.Shop.test/other/", .started_at = "1700000000"}},
       "a"},
      {"another host",
       now,
       {{.name = "a", .start = "https://shop2.test/", .started_at = "1700000000"}},
       ""},
      {"another port of the same host",
       {.name = "now", .start = "http://127.0.0.1:8080/", .started_at = "1700090000"},
       {{.name = "a", .start = "http://127.0.0.1:8081/", .started_at = "1700000000"},
        {.name = "b", .start = "http://127.0.0.1:8080/x", .started_at = "1699000000"}},
       "b"},
      {"a crawl stopped by the user is passed over",
       now,
       {{.name = "a", .started_at = "1700000000"},
        {.name = "b", .started_at = "1700050000", .stopped = "by the user after 3 fetched"}},
       "a"},
      {"a crawl cut off without its end is passed over",
       now,
       {{.name = "a", .started_at = "1700050000", .finished_at = ""}},
       ""},
      {"a crawl that started later is no earlier crawl",
       now,
       {{.name = "a", .started_at = "1700095000"}},
       ""},
      {"without a start time of its own any finished crawl counts",
       {.name = "now"},
       {{.name = "a", .started_at = "1700095000"}},
       "a"},
      {"a damaged newer store is passed over",
       now,
       {{.name = "a", .started_at = "1700000000"},
        {.name = "b", .started_at = "1700050000", .kind = Kind::Damaged}},
       "a"},
      {"a locked newer store is passed over",
       now,
       {{.name = "a", .started_at = "1700000000"},
        {.name = "b", .started_at = "1700050000", .kind = Kind::Locked}},
       "a"},
      {"a crawl without a start address has no site",
       {.name = "now", .start = ""},
       {{.name = "a"}},
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.why);
    // Each case gets a fresh root, as the folders of an earlier case would count as siblings. Any
    // lock stays held until the end of the case, so it covers the lookup.
    Runs runs;
    for (const Folder& f : k.others) runs.add(f);
    Crawl c(runs.add(k.current));
    auto p = previous(c);
    EXPECT_EQ(p ? p->run.filename().string() : "", k.expect);
    if (p) {
      EXPECT_EQ(p->settings.at("external"), "yes");
      const Folder& f = *std::find_if(k.others.begin(), k.others.end(),
                                      [&](const Folder& o) { return o.name == k.expect; });
      EXPECT_DOUBLE_EQ(p->started_at, f.started_at.empty() ? 0 : std::stod(f.started_at));
    }
  }
}

TEST(History, SiteOfAnAddress) {
  EXPECT_EQ(site_of("https://Shop.Test/a"), "shop.test");
  EXPECT_EQ(site_of("https://www.shop.test/"), "shop.test");
  EXPECT_EQ(site_of("http://user@127.0.0.1:8080/"), "127.0.0.1:8080");
  EXPECT_EQ(site_of("not an address"), "");
}

}  // namespace
}  // namespace zelto::checks::history
