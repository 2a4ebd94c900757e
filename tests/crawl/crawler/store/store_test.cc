// The crawl database: schema, migrations, settings and the URL queue, on
// real SQLite files in a temporary folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "core/sqlite.h"
#include "crawl/crawler/driver/options.h"
#include "crawl/crawler/store/store.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;
using zelto::crawl::Store;
using zelto::sql::Db;

namespace {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = zelto::testkit::temp_folder("zelto-store");
    zelto::crawl::OPTS.order = "pages";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path db_path() const { return dir / "crawl.sqlite"; }
  fs::path dir;
};

using Names = std::vector<std::string>;

Names tables(Db& db) {
  Names out;
  for (auto& r : db.query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))
    out.push_back(r[0].as_text());
  return out;
}

}  // namespace

TEST_F(StoreTest, NewDatabaseHasTheFullSchema) {
  Store s(db_path());
  EXPECT_EQ(tables(s.db), (Names{"bodies_raw", "external", "headers", "ledger_events", "links",
                                 "probes", "rendered", "resources", "responses", "settings",
                                 "sitemap_entries", "sitemap_lastmod", "sitemaps", "urls"}));
  EXPECT_EQ(s.db.columns("links"), (Names{"src", "dst", "anchor", "rel", "pos"}));
  EXPECT_EQ(s.db.columns("responses").size(), 16u);
  EXPECT_EQ(s.db.columns("responses").back(), "noindex");
  EXPECT_EQ(s.db.columns("external"), (Names{"url", "status", "final_url", "final_status", "hops",
                                             "error", "content_type", "ms"}));
  EXPECT_FALSE(s.db.in_transaction());
  // The index of links by target waits for the links (see index_links).
  EXPECT_FALSE(s.db.scalar("SELECT 1 FROM sqlite_master WHERE name='links_dst'").as_int());
  s.index_links();
  EXPECT_TRUE(s.db.scalar("SELECT 1 FROM sqlite_master WHERE name='links_dst'").as_int());
}

TEST_F(StoreTest, OlderDatabasesGetMissingColumnsOnce) {
  {
    Db old(db_path());
    old.script(
        "CREATE TABLE external(url TEXT PRIMARY KEY, status INT, final_url TEXT, final_status "
        "INT, hops INT, error TEXT, content_type TEXT);"
        "CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);"
        "INSERT INTO links VALUES('a','b','x','');");
  }
  { Store first(db_path()); }
  Store again(db_path());
  EXPECT_EQ(again.db.columns("external").back(), "ms");
  EXPECT_EQ(again.db.columns("external").size(), 8u);
  EXPECT_EQ(again.db.columns("links").size(), 5u);
  auto row = again.db.query_one("SELECT src, pos FROM links");
  ASSERT_TRUE(row);
  EXPECT_EQ((*row)[0].as_text(), "a");
  EXPECT_TRUE((*row)[1].is_null());
}

TEST_F(StoreTest, ADroppedBodyTableComesBackEmpty) {
  {
    Store s(db_path());
    s.db.execute("INSERT INTO bodies_raw VALUES('h', x'00')");
    s.db.commit();
    s.db.script("DROP TABLE bodies_raw");
  }
  Store s(db_path());
  EXPECT_EQ(s.db.scalar("SELECT count(*) FROM bodies_raw").as_int(), 0);
}

TEST_F(StoreTest, AMissingFolderFailsWithoutCreatingAFile) {
  fs::path inside = dir / "nope" / "crawl.sqlite";
  EXPECT_THROW(Store s(inside), zelto::sql::DbError);
  EXPECT_FALSE(fs::exists(inside));
}

TEST_F(StoreTest, Settings) {
  Store s(db_path());
  EXPECT_EQ(s.setting("never"), std::nullopt);
  s.setting("k", "text");
  EXPECT_EQ(s.setting("k"), "text");
  s.setting("n", 5);
  EXPECT_EQ(s.setting("n"), "5");  // text affinity stores the number's text
  s.setting("empty", "");
  EXPECT_EQ(s.setting("empty"), "");
}

TEST_F(StoreTest, AddUrlQueuesOnce) {
  Store s(db_path());
  EXPECT_EQ(s.add_url("https://a.test/", "html", 0, ""), 1);
  EXPECT_EQ(s.add_url("https://a.test/", "resource", 3, "x"), 0);
  auto row = s.db.query_one("SELECT kind, depth, state, reason, tries FROM urls");
  EXPECT_EQ((*row)[0].as_text(), "html");
  EXPECT_EQ((*row)[1].as_int(), 0);
  EXPECT_EQ((*row)[2].as_text(), "queued");
  EXPECT_TRUE((*row)[3].is_null());
  EXPECT_EQ((*row)[4].as_int(), 0);
  s.set_state("https://a.test/", "fetched", "200");
  EXPECT_EQ(s.add_url("https://a.test/", "html", 0, ""), 0);
  EXPECT_EQ(s.db.scalar("SELECT state FROM urls").as_text(), "fetched");
}

TEST_F(StoreTest, SetStateCountsTriesAndWritesTheLedger) {
  Store s(db_path());
  s.add_url("https://a.test/", "html", 0, "");
  s.set_state("https://a.test/", "fetching");
  s.set_state("https://a.test/", "failed", "ReadTimeout");
  s.set_state("https://a.test/unknown", "fetched", "200");
  EXPECT_EQ(s.db.scalar("SELECT tries FROM urls").as_int(), 2);
  auto events = s.db.query("SELECT url, state, reason FROM ledger_events ORDER BY rowid");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0][2].as_text(), "");  // no reason is the empty text, not NULL
  EXPECT_FALSE(events[0][2].is_null());
  EXPECT_EQ(events[1][1].as_text(), "failed");
  EXPECT_EQ(events[2][0].as_text(), "https://a.test/unknown");
  EXPECT_EQ(s.db.scalar("SELECT reason FROM urls").as_text(), "ReadTimeout");
}

TEST_F(StoreTest, NextBatchOrder) {
  Store s(db_path());
  s.add_url("https://a.test/r0", "resource", 0, "");
  s.add_url("https://a.test/p5", "html", 5, "");
  s.add_url("https://a.test/p1a", "html", 1, "");
  s.add_url("https://a.test/p1b", "html", 1, "");
  EXPECT_EQ(s.next_batch(10), (Names{"https://a.test/p1a", "https://a.test/p1b",
                                     "https://a.test/p5", "https://a.test/r0"}));
  EXPECT_EQ(s.next_batch(2), s.next_batch(2));
  EXPECT_TRUE(s.next_batch(0).empty());
  zelto::crawl::OPTS.order = "depth";
  EXPECT_EQ(s.next_batch(1), Names{"https://a.test/r0"});
  EXPECT_EQ(s.next_batch(10, true).size(), 3u);
  s.set_state("https://a.test/p1a", "fetching");
  EXPECT_EQ(s.next_batch(10, true), (Names{"https://a.test/p1b", "https://a.test/p5"}));
  // Queued again, a URL keeps its old place.
  s.set_state("https://a.test/p1a", "queued");
  EXPECT_EQ(s.next_batch(1, true), Names{"https://a.test/p1a"});
}

TEST_F(StoreTest, PagesOnlyWithOnlyResourcesIsEmpty) {
  Store s(db_path());
  s.add_url("https://a.test/r", "resource", 0, "");
  EXPECT_TRUE(s.next_batch(5, true).empty());
}

// The plan of each query next_batch runs, read from the statement SQLite
// was given, so the check follows the store's own text.
TEST_F(StoreTest, QueueQueriesUseAnIndexNotASort) {
  Store s(db_path());
  s.add_url("https://a.test/", "html", 0, "");
  std::vector<std::string> ran;
  auto keep = [](unsigned, void* into, void* stmt, void*) {
    static_cast<std::vector<std::string>*>(into)->push_back(
        sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
  };
  sqlite3_trace_v2(s.db.handle(), SQLITE_TRACE_STMT, keep, &ran);
  for (const char* order : {"pages", "depth"}) {
    zelto::crawl::OPTS.order = order;
    s.next_batch(16);
  }
  s.next_batch(16, true);
  sqlite3_trace_v2(s.db.handle(), 0, nullptr, nullptr);
  std::set<std::string> queries;
  for (const auto& q : ran)
    if (q.find("FROM urls") != std::string::npos) queries.insert(q);
  ASSERT_EQ(queries.size(), 3u) << "one query for each of the three orders";
  for (const auto& q : queries) {
    std::string plan;
    for (auto& r : s.db.query("EXPLAIN QUERY PLAN " + q, {16})) plan += r[3].as_text() + ";";
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << q << " -> " << plan;
    EXPECT_NE(plan.find("INDEX urls_queue"), std::string::npos) << q << " -> " << plan;
  }
}

TEST_F(StoreTest, TheStoreLeavesNoTransactionOpen) {
  Store s(db_path());
  Db other(db_path());
  other.execute("INSERT INTO settings VALUES('x','y')");
  other.commit();
  EXPECT_EQ(s.setting("x"), "y");
}

TEST_F(StoreTest, WritesJoinOneTransactionUntilCommit) {
  {
    Store s(db_path());
    s.add_url("https://a.test/", "html", 0, "");
    EXPECT_TRUE(s.db.in_transaction());
  }  // closed without commit: rolled back
  Store s(db_path());
  EXPECT_EQ(s.db.scalar("SELECT count(*) FROM urls").as_int(), 0);
}

namespace {

// The queue figures as a whole-table aggregate computes them.
zelto::crawl::QueueFigures counted(Db& db) {
  auto r = db.query_one(
      "SELECT coalesce(sum(state IN ('fetched','failed')),0), coalesce(sum(state='queued'),0), "
      "count(*), coalesce(sum(kind='html' AND state IN ('fetched','failed')),0), "
      "coalesce(sum(kind='html' AND state='queued'),0), "
      "coalesce(sum(kind<>'html' AND state IN ('fetched','failed')),0), "
      "coalesce(sum(kind<>'html' AND state='queued'),0), "
      "coalesce(sum(discovered_from='sitemap' AND state IN ('fetched','failed')),0), "
      "coalesce(sum(discovered_from='sitemap' AND state='queued'),0) FROM urls");
  zelto::crawl::QueueFigures q{};
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = (*r)[i].as_int();
  return q;
}

}  // namespace

// Every way the crawl changes the queue keeps the live figures equal to a
// full count, inside and across transactions, rollbacks and reopenings.
TEST_F(StoreTest, LiveQueueFiguresMatchAFullCount) {
  const std::vector<std::pair<const char*, std::string>> steps = {
      {"pages and files queued",
       "INSERT INTO urls(url,kind,depth,discovered_from,state) VALUES"
       "('http://s/','html',0,'',  'queued'),('http://s/a','html',1,'http://s/','queued'),"
       "('http://s/m','html',1,'sitemap','queued'),('http://s/i.png','resource',1,'http://s/',"
       "'queued')"},
      {"a batch marked fetching", "UPDATE urls SET state='fetching' WHERE depth<=1"},
      {"fetched, failed and skipped",
       "UPDATE urls SET state=CASE url WHEN 'http://s/a' THEN 'failed' WHEN 'http://s/i.png' "
       "THEN 'skipped' ELSE 'fetched' END"},
      {"a resume requeues", "UPDATE urls SET state='queued', reason=NULL WHERE state='failed'"},
      {"a held page", "UPDATE urls SET state='held' WHERE url='http://s/a'"},
      {"a row without kind or state",
       "INSERT INTO urls(url,kind,depth,discovered_from,state) VALUES('http://s/x',NULL,2,NULL,"
       "NULL)"},
      {"a kind changed", "UPDATE urls SET kind='html' WHERE url='http://s/x'"},
      {"an origin changed", "UPDATE urls SET discovered_from='sitemap' WHERE url='http://s/a'"},
      {"a state unchanged", "UPDATE urls SET state=state, tries=tries+1"},
      {"rows removed", "DELETE FROM urls WHERE depth=2"},
  };
  Store s(db_path());
  for (const auto& [what, sql] : steps) {
    s.db.execute(sql);
    EXPECT_EQ(s.queue_figures(), counted(s.db)) << what;
  }
  s.db.commit();
  s.db.execute("UPDATE urls SET state='queued'");
  s.db.execute("INSERT INTO urls(url,kind,state) VALUES('http://s/late','html','queued')");
  s.db.rollback();
  EXPECT_EQ(s.queue_figures(), counted(s.db)) << "after a rollback";
  EXPECT_EQ(s.queue_figures()[2], 4) << "after a rollback";

  Store again(db_path());
  EXPECT_EQ(again.queue_figures(), counted(again.db)) << "seeded when reopened";
  again.add_url("http://s/b", "html", 2, "http://s/");
  again.set_state("http://s/b", "fetched", "200");
  EXPECT_EQ(again.queue_figures(), counted(again.db)) << "through the store's own calls";
  EXPECT_EQ(again.queue_figures(), (zelto::crawl::QueueFigures{3, 0, 5, 3, 0, 0, 0, 1, 0}));
}

// The end-of-crawl VACUUM copies the whole file through the temporary
// store: on disk, and with a bounded page cache, it does not set the
// crawl's peak memory. While the store is open the database writes ahead
// to its log with no sync at commits; closed, it is one plain file again.
TEST_F(StoreTest, MemoryStaysBoundedAndEveryCommitStaysOnDisk) {
  {
    Store s(db_path());
    EXPECT_EQ(s.db.scalar("PRAGMA temp_store").as_int(), 1);  // FILE
    const long long cache = s.db.scalar("PRAGMA cache_size").as_int();
    EXPECT_LT(cache, 0);
    EXPECT_LE(-cache, 65536) << "KiB of page cache";
    EXPECT_EQ(s.db.scalar("PRAGMA journal_mode").as_text(), "wal");
    EXPECT_EQ(s.db.scalar("PRAGMA synchronous").as_int(), 1);  // NORMAL
    s.db.execute("INSERT INTO urls(url,kind,state) VALUES('http://s/','html','queued')");
    s.db.commit();
    s.db.script("VACUUM");
    EXPECT_EQ(s.queue_figures()[1], 1) << "the live counts outlive a VACUUM";
    s.close_log();
    EXPECT_EQ(s.db.scalar("PRAGMA journal_mode").as_text(), "delete");
    EXPECT_FALSE(fs::exists(dir / "crawl.sqlite-wal"));
    s.db.execute("INSERT INTO urls(url,kind,state) VALUES('http://s/b','html','queued')");
  }
  EXPECT_FALSE(fs::exists(dir / "crawl.sqlite-wal"));
  EXPECT_FALSE(fs::exists(dir / "crawl.sqlite-shm"));
  Db plain(db_path());
  EXPECT_EQ(plain.scalar("PRAGMA journal_mode").as_text(), "delete");
  EXPECT_EQ(plain.scalar("SELECT count(*) FROM urls").as_int(), 1) << "the last was not committed";
}

// What a commit wrote survives a kill of the process at once after it: a
// child commits rows, then one more it does not commit, and dies by SIGKILL.
// The database reads back every committed row, needs no repair, and the
// next store opens it as usual.
TEST_F(StoreTest, CommittedRowsSurviveAKill) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Store s(db_path());
    for (int batch = 0; batch < 50; ++batch) {
      for (int i = 0; i < 100; ++i)
        s.add_url("http://s/" + std::to_string(batch) + "/" + std::to_string(i), "html", 1, "");
      s.db.commit();
    }
    s.add_url("http://s/uncommitted", "html", 1, "");
    ::raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(fs::exists(dir / "crawl.sqlite-wal")) << "the kill left the log to read";
  {
    Db read(db_path(), {.read_only = true, .create = false});
    EXPECT_EQ(read.scalar("PRAGMA integrity_check").as_text(), "ok");
    EXPECT_EQ(read.scalar("SELECT count(*) FROM urls").as_int(), 5000);
  }
  Store again(db_path());
  EXPECT_EQ(again.queue_figures()[1], 5000);
}

// Commits come by time and by bytes, not after every batch.
TEST_F(StoreTest, CommitsWhenTwoSecondsHavePassedOrManyBytesWait) {
  Store s(db_path());
  // The store reads the test's clock, on which a slow write of a busy
  // machine takes no time, unless the test says so.
  std::vector<double> reads;  // the times the next reads give, then `t`
  double t = 1000;
  s.clock = [&] {
    if (reads.empty()) return t;
    const double read = reads.front();
    reads.erase(reads.begin());
    return read;
  };
  s.add_url("http://s/", "html", 0, "");
  s.commit_when_due();
  EXPECT_TRUE(s.db.in_transaction()) << "a fresh transaction waits for more";
  s.keep_raw_body("h", std::string(16u << 20, 'x'));
  s.commit_when_due();
  EXPECT_TRUE(s.db.in_transaction()) << "16 MiB of bodies wait for more";
  s.keep_raw_body("i", std::string(17u << 20, 'y'));
  s.commit_when_due();
  EXPECT_FALSE(s.db.in_transaction()) << "32 MiB of bodies are committed at once";
  s.add_url("http://s/a", "html", 1, "");
  s.commit_when_due();
  EXPECT_TRUE(s.db.in_transaction());
  t += 1.1;
  s.commit_when_due();
  EXPECT_TRUE(s.db.in_transaction()) << "a second later";
  t += 1.0;
  // This commit takes 1.9 s: the next transaction's two seconds count from
  // its end, not from its start.
  const double began = t;
  reads = {began, began + 1.9};
  s.commit_when_due();
  EXPECT_FALSE(s.db.in_transaction()) << "two seconds later";
  reads.clear();
  s.add_url("http://s/b", "html", 1, "");
  t = began + 1.9 + 0.5;
  s.commit_when_due();
  EXPECT_TRUE(s.db.in_transaction()) << "half a second after the slow commit ended";
}

// Bodies go into their row bound in place, or piece by piece when large: the
// stored bytes must be the body's, whatever its size or content, a body
// already kept under its hash is left as it was, and a body bound in place
// is not read again once its bytes are gone.
TEST_F(StoreTest, KeptBodiesAreStoredByteForByte) {
  struct Case {
    std::string body;
    const char* what;
  };
  std::string big((1 << 20) * 2 + 3, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  const Case cases[] = {
      {"x", "one byte"},
      {std::string("a\0b\xff\xfe", 5), "NUL and bytes that are not UTF-8"},
      {"", "no bytes"},
      {std::string(1 << 20, 'q'), "exactly one piece"},
      {std::string((1 << 20) + 1, 'r'), "one byte more than a piece"},
      {big, "more than two pieces, the last one short"},
  };
  Store s(db_path());
  int n = 0;
  for (const auto& c : cases) {
    const std::string hash = "h" + std::to_string(n++);
    s.keep_raw_body(hash, c.body);
    auto row = s.db.query_one("SELECT body, typeof(body) FROM bodies_raw WHERE hash=?", {hash});
    ASSERT_TRUE(row) << c.what;
    EXPECT_EQ((*row)[1].as_text(), "blob") << c.what;
    EXPECT_TRUE((*row)[0].as_text() == c.body) << c.what;
  }
  s.keep_raw_body("h0", "another body under a kept hash");
  EXPECT_EQ(s.db.scalar("SELECT body FROM bodies_raw WHERE hash='h0'").as_text(), "x");
  {
    std::string gone = "a body whose bytes are freed once it is kept";
    s.keep_raw_body("gone", gone);
    gone.assign(gone.size(), '#');
  }
  s.db.commit();
  EXPECT_EQ(s.db.scalar("SELECT body FROM bodies_raw WHERE hash='gone'").as_text(),
            "a body whose bytes are freed once it is kept");
  EXPECT_EQ(s.db.scalar("SELECT count(*) FROM bodies_raw").as_int(), 7);
}
