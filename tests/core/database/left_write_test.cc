// A read-only open of a database whose writer was killed (SIGKILL) while it
// held a transaction: it reads what was committed before the kill, in the
// rollback journal's mode and in the write-ahead log's, unless the writer
// check names a job still at work on it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/sqlite.h"
#include "killed_writer.h"
#include "scratch_folder.h"

namespace zelto::sql {
namespace {

namespace fs = std::filesystem;

constexpr int kRows = 300;

// What the writer check answers in this test.
std::string g_holder;
std::string holder(const fs::path&) {
  return g_holder;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// kRows committed pages in the journal mode `mode`.
void make_pages(const fs::path& file, const std::string& mode) {
  Db db(file);
  db.query_one("PRAGMA journal_mode=" + mode);
  db.script(
      "CREATE TABLE pages(url TEXT PRIMARY KEY, body TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kRows) +
      ") INSERT INTO pages SELECT 'https://shop.test/p/' || i, printf('%.2000c', 'x') FROM n;");
}

// The writer rewrites every page and adds as many again, then is killed.
constexpr const char* kWrite =
    "UPDATE pages SET body = upper(body); INSERT INTO pages SELECT url || '/more', body FROM "
    "pages;";

TEST(LeftWrite, AReadOnlyOpenReadsWhatWasCommittedBeforeTheKill) {
  struct Case {
    const char* what;
    const char* mode;    // the database's journal mode
    const char* holder;  // what the writer check says ("" for nothing)
    bool check = true;   // a writer check is set
  };
  const Case cases[] = {
      {"a rollback journal", "DELETE", ""},
      {"a rollback journal, no writer check set", "DELETE", "", false},
      {"a write-ahead log", "WAL", ""},
      {"a rollback journal while a job still works in it", "DELETE",
       "The crawl shop is being written by its crawl job (process 4242), which is still running; "
       "it can be read once that job ends."},
  };
  const fs::path dir = testkit::scratch_folder("zelto-left-write", "db");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file =
        dir / (std::string(c.mode) + "-" + std::to_string(&c - cases) + ".sqlite");
    make_pages(file, c.mode);
    const std::string committed = bytes_of(file);
    testkit::kill_inside_a_write(file, kWrite);
    const bool rollback = std::string(c.mode) == "DELETE";
    const fs::path left = file.string() + (rollback ? "-journal" : "-wal");
    ASSERT_TRUE(fs::exists(left)) << "the kill left " << left;
    if (rollback) {
      ASSERT_NE(bytes_of(file), committed) << "the writer's pages reached the file";
    }

    g_holder = c.holder;
    set_writer_check(c.check ? &holder : nullptr);
    if (!g_holder.empty()) {
      try {
        Db db(file, {.read_only = true, .create = false});
        ADD_FAILURE() << "a database a live job holds was opened";
      } catch (const DbError& e) {
        EXPECT_TRUE(e.busy()) << e.code();
        EXPECT_EQ(std::string(e.what()), g_holder);
      }
      EXPECT_TRUE(fs::exists(left)) << "nothing was rolled back under the job";
      EXPECT_NE(bytes_of(file), committed);
      set_writer_check(nullptr);
      continue;
    }
    Db db(file, {.read_only = true, .create = false});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pages").as_int(), kRows);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM pages WHERE body <> printf('%.2000c', 'x')").as_int(),
              0);
    EXPECT_THROW(db.execute("DELETE FROM pages"), DbError) << "the connection stays read-only";
    if (rollback) {
      EXPECT_FALSE(fs::exists(left)) << "the journal was rolled back";
      EXPECT_EQ(bytes_of(file), committed);
    }
    set_writer_check(nullptr);
  }
}

}  // namespace
}  // namespace zelto::sql
