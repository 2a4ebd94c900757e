/*
 * Checks hide_retired, which puts temporary views over the tables of an open crawl database so
 * that plain table names no longer show rows of retired ids. SetUp fills the file through one
 * connection; a test then writes retired.json and opens the file read-only. The stored rows stay,
 * and main.findings still reaches them.
 */
#include "core/sqlite.h"
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

class RetiredViews : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("library.json", kSmallLibrary);
    sql::Db db(crawl());
    // The NULL id and the id with a quote are edge cases for the filter; the NULL row drops out as
    // soon as the views exist.
    db.script(
        "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
        "CREATE TABLE checks_run(check_id TEXT, state TEXT);"
        "INSERT INTO findings VALUES('R1', '/a', 'e', 'fail'), ('P1', '/a', 'e', 'fail'),"
        " ('A1', '/b', 'e', 'fail'), (NULL, '/n', 'e', 'fail'), ('', '/e', 'e', 'fail'),"
        " ('it''s', '/q', 'e', 'fail');"
        "INSERT INTO checks_run VALUES('P1', 'found'), ('A1', 'found');");
  }
  std::filesystem::path crawl() const { return folder.path() / "crawl.sqlite"; }
  // SQLite keeps temporary views outside the main file, so they can be made on a read-only
  // connection.
  sql::Db read_only() const { return sql::Db(crawl(), {.read_only = true, .create = false}); }
  void retire(const std::string& ids) { folder.write("retired.json", R"({"ids": )" + ids + "}"); }
  static std::vector<std::string> ids(sql::Db& db, const std::string& table) {
    std::vector<std::string> out;
    for (const sql::Row& row : db.query("SELECT check_id FROM " + table + " ORDER BY rowid"))
      out.push_back(row[0].is_null() ? "NULL" : row[0].as_text());
    return out;
  }
  static std::int64_t views(sql::Db& db) {
    return db.scalar("SELECT count(*) FROM sqlite_temp_master WHERE type='view'").as_int();
  }
  ScratchFolder folder;
};

using Ids = std::vector<std::string>;

TEST_F(RetiredViews, NoRetiredIdsLeaveTheConnectionUntouched) {
  retire("[]");
  sql::Db db = read_only();
  EXPECT_EQ(&hide_retired(db, Library(folder.path())), &db);
  EXPECT_EQ(views(db), 0);
}

// R1 is in findings but not in checks_run, and there is no tickets table, so no view is made and
// its finding still shows.
TEST_F(RetiredViews, RetiredOnlyInFindingsHidesNothing) {
  retire(R"(["R1"])");
  sql::Db db = read_only();
  hide_retired(db, Library(folder.path()));
  EXPECT_EQ(views(db), 0);
  EXPECT_EQ(ids(db, "findings").front(), "R1");
}

TEST_F(RetiredViews, ARetiredTicketHidesTheIdEverywhere) {
  {
    // The inner block closes this writer before the read-only connection opens.
    sql::Db db(crawl());
    db.script(
        "CREATE TABLE tickets(key TEXT, check_id TEXT, state TEXT); INSERT INTO tickets "
        "VALUES('k', 'R1', 'open');");
  }
  retire(R"(["R1", "A1"])");
  sql::Db db = read_only();
  hide_retired(db, Library(folder.path()));
  EXPECT_EQ(views(db), 3);
  // Of six findings, those of R1, A1 and the NULL id are gone.
  EXPECT_EQ(ids(db, "findings"), (Ids{"P1", "", "it's"}));
  EXPECT_EQ(ids(db, "checks_run"), (Ids{"P1"}));
  EXPECT_EQ(ids(db, "tickets"), Ids{});
  EXPECT_EQ(ids(db, "main.findings").size(), 6u);
}

TEST_F(RetiredViews, QuotesInIdsAndCallingTwice) {
  {
    sql::Db db(crawl());
    db.script("INSERT INTO checks_run VALUES('it''s', 'found');");
  }
  retire(R"(["it's"])");
  Library lib(folder.path());
  sql::Db db = read_only();
  hide_retired(db, lib);
  // The second call must neither fail on the existing views nor add more.
  hide_retired(db, lib);
  EXPECT_EQ(views(db), 2);  // no tickets table
  EXPECT_EQ(ids(db, "findings"), (Ids{"R1", "P1", "A1", ""}));
  EXPECT_EQ(ids(db, "checks_run"), (Ids{"P1", "A1"}));
}

// Retiring P1 leaves the rows stored under its alias A1 in view.
TEST_F(RetiredViews, AliasIdsAreComparedAsStored) {
  retire(R"(["P1"])");
  sql::Db db = read_only();
  hide_retired(db, Library(folder.path()));
  EXPECT_EQ(ids(db, "checks_run"), (Ids{"A1"}));
  EXPECT_EQ(ids(db, "findings"), (Ids{"R1", "A1", "", "it's"}));
}

}  // namespace
}  // namespace zelto::library::test
