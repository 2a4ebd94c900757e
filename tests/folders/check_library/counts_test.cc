/*
 * Runs the counting functions over small SQLite databases and compares their figures with totals
 * written out in the tests or, for flags, with a second way of counting. A test opens a database
 * with the tables it needs, inserts rows under ids of the fixture's library and passes both to the
 * function under test. Findings, checks and tickets follow different rules, so the same alias can
 * add to one figure and not to another. Missing tables and older layouts get databases of their
 * own, because some gaps give zero and others throw.
 */
#include "core/sqlite.h"
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

class Counts : public SmallLibrary {
 protected:
  // Gives a database in a new file on each call: the number goes up before the name is built, so
  // the first is crawl1.sqlite and the next crawl2.sqlite. Tests that loop over cases need this,
  // since CREATE TABLE fails in a file that already holds the table.
  sql::Db open_db(const std::string& schema) {
    sql::Db db(folder.path() / ("crawl" + std::to_string(++made) + ".sqlite"));
    db.script(schema);
    return db;
  }
  int made = 0;
  // findings has no key, so a test can store the same check and URL twice; tickets need distinct
  // keys.
  static constexpr const char* kTables =
      "CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);"
      "CREATE TABLE checks_run(check_id TEXT, state TEXT, needs TEXT);"
      "CREATE TABLE tickets(key TEXT PRIMARY KEY, check_id TEXT, state TEXT);";
};

void add_findings(sql::Db& db, const std::vector<std::pair<const char*, const char*>>& rows) {
  for (const auto& [id, url] : rows)
    db.execute("INSERT INTO findings VALUES(?,?,'e','fail')", {id, url});
  db.commit();
}

TEST_F(Counts, EmptyTablesCountZero) {
  sql::Db db = open_db(kTables);
  // The figures passed in are 1 and 1, yet the result is 0 and 0: a figure that is present asks
  // for a count from the tables and is not itself returned.
  EXPECT_EQ(counts(db, 1, 1, lib), (std::pair<Count, Count>{0, 0}));
  EXPECT_EQ(flagged_checks(db, lib), 0);
  EXPECT_EQ(ticket_counts(db, lib), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

TEST_F(Counts, AbsentFiguresReadNothing) {
  sql::Db db = open_db("CREATE TABLE unrelated(x);");
  // Without a findings figure the checks figure comes back as passed, 7, though this database has
  // no checks_run table to count.
  EXPECT_EQ(counts(db, std::nullopt, 7, lib), (std::pair<Count, Count>{std::nullopt, 7}));
  EXPECT_EQ(counts(db, std::nullopt, std::nullopt, lib),
            (std::pair<Count, Count>{std::nullopt, std::nullopt}));
  db.script("CREATE TABLE findings(check_id TEXT, url TEXT, evidence TEXT, severity TEXT);");
  add_findings(db, {{"P1", "/a"}});
  // checks_run does not exist: with the checks figure absent it is never read.
  EXPECT_EQ(counts(db, 1, std::nullopt, lib), (std::pair<Count, Count>{1, std::nullopt}));
  // A missing checks_run table counts as 0 checks, while a missing findings table throws.
  EXPECT_EQ(counts(db, 1, 1, lib), (std::pair<Count, Count>{1, 0}));
}

TEST_F(Counts, MissingFindingsTableIsAnError) {
  sql::Db db = open_db("CREATE TABLE checks_run(check_id TEXT);");
  EXPECT_THROW(counts(db, 1, 1, lib), sql::DbError);
  EXPECT_THROW(flagged_checks(db, lib), sql::DbError);
  EXPECT_THROW(ticket_counts(db, lib), sql::DbError);
}

TEST_F(Counts, FindingsThroughAliasesAndGuesses) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> rows;
    std::int64_t findings;
    std::int64_t flagged;
  };
  // A primary's own rows all count, repeats included. An alias's row adds one where the primary
  // has findings but none on that URL: P1 on /a with A1 and A2 on /b gives 2, not 3. With no
  // finding of the primary's own, A1 on /b adds 0 findings, yet its check still counts as flagged.
  // Guesses and their aliases add to neither figure, which leaves only P1 on /x in the fifth case.
  const Case cases[] = {
      {"two findings of one check on one URL", {{"P1", "/a"}, {"P1", "/a"}}, 2, 1},
      {"alias on a URL its primary flags", {{"P1", "/a"}, {"A1", "/a"}}, 1, 1},
      {"two aliases on one new URL", {{"P1", "/a"}, {"A1", "/b"}, {"A2", "/b"}}, 2, 1},
      {"alias alone adds nothing without own URLs", {{"A1", "/b"}}, 0, 1},
      {"alias of a guess", {{"G2", "/a"}, {"G1", "/a"}, {"P1", "/x"}}, 1, 1},
      {"unknown ids count plainly", {{"X9", "/a"}, {"X9", "/b"}, {"B1", "/c"}}, 2, 2},
      {"B1 is an alias too", {{"Z1", "/a"}, {"B1", "/b"}, {"C1", "/b"}}, 2, 2},
  };
  for (const Case& c : cases) {
    sql::Db db = open_db(kTables);
    add_findings(db, c.rows);
    EXPECT_EQ(counts(db, 0, std::nullopt, lib).first, c.findings) << c.name;
    EXPECT_EQ(flagged_checks(db, lib), c.flagged) << c.name;
  }
}

TEST_F(Counts, ChecksRunThroughAliasesGuessesAndWaitingChecks) {
  sql::Db db = open_db(kTables);
  // W1 drops out because its state is cant and its needs text says the app has no place to enter
  // the input. W3 carries part of that wording under the state na and still counts.
  const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
      {"P1", "clean", ""},
      {"A1", "found", ""},
      {"G1", "found", ""},
      {"W1", "cant", "needs your feed (the app has no place to enter it yet)"},
      {"W2", "cant", "needs Google Search Console"},
      {"W3", "na", "the app has no place"},
  };
  for (const auto& [id, state, needs] : rows)
    db.execute("INSERT INTO checks_run VALUES(?,?,?)", {id, state, needs});
  db.commit();
  // P1 (with its alias A1), W2 and W3; G1 is a guess, W1 waits for input.
  EXPECT_EQ(counts(db, 0, 0, lib).second, 3);
}

// Each counted check falls under one count, and the counts of the crawl
// are the sums of them: an alias's Must Fix flag makes its primary Must
// Fix, a guess, a retired check and a check waiting for input are in no
// count, and a flagged check counts as one that ran.
TEST_F(Counts, EachCountedCheckFallsUnderOneCount) {
  sql::Db db = open_db(kTables);
  const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
      {"P1", "found", ""}, {"A1", "found", ""},
      {"G1", "found", ""}, {"R1", "found", ""},
      {"Z1", "found", ""}, {"W1", "cant", "(the app has no place to enter it)"},
      {"W2", "cant", "x"}, {"W3", "na", ""},
      {"X9", "clean", ""},
  };
  for (const auto& [id, state, needs] : rows)
    db.execute("INSERT INTO checks_run VALUES(?,?,?)", {id, state, needs});
  // P1's own finding is a warning and the failure sits under its alias A2, so P1 can become
  // must_fix only through the alias. W1 has a failure too and still stays out.
  db.script(
      "INSERT INTO findings VALUES('P1', '/a', 'e', 'warn'), ('A2', '/b', 'e', 'fail'),"
      " ('G1', '/a', 'e', 'fail'), ('R1', '/a', 'e', 'fail'), ('Z1', '/a', 'e', 'warn'),"
      " ('W1', '/a', 'e', 'fail');");
  const Json each = counted_checks(db, lib);
  EXPECT_EQ(each, (Json{{"P1", "must_fix"},
                        {"W2", "not_run"},
                        {"W3", "not_applicable"},
                        {"X9", "ran"},
                        {"Z1", "review"}}));
  const Json c = crawl_counts(db, lib);
  EXPECT_EQ(c["checks"], each.size());
  EXPECT_EQ(c["must_fix"], 1);
  EXPECT_EQ(c["review"], 1);
  // P1 and Z1, which are flagged, plus X9, which ran without a finding. With one check not run and
  // one not applicable that makes the 5 in checks.
  EXPECT_EQ(c["ran"], 3);
  EXPECT_EQ(c["not_run"], 1);
  EXPECT_EQ(c["not_applicable"], 1);
  // Without the tables counted_checks gives an empty object instead of throwing.
  sql::Db bare = open_db("CREATE TABLE unrelated(x);");
  EXPECT_EQ(counted_checks(bare, lib), Json::object());
}

// Without a filter the flags are counted check by check through the
// findings' index; read row by row (a filter taking every finding) they
// must come out the same, aliases and their primaries' own pages included.
TEST_F(Counts, FlagsByCheckMatchFlagsReadRowByRow) {
  const std::vector<std::vector<std::pair<const char*, const char*>>> cases = {
      {},
      {{"P1", "/a"}, {"P1", "/a"}, {"Z1", "/b"}},
      {{"P1", "/a"}, {"A2", "/a"}, {"A2", "/b"}, {"A2", "/b"}},
      {{"A2", "/b"}, {"A2", "/c"}},
      {{"Z1", "/a"}, {"B1", "/b"}, {"C1", "/b"}, {"C1", "/c"}, {"W2", "/a"}},
      {{"G1", "/a"}, {"G2", "/b"}, {"X9", "/a"}, {"R1", "/a"}, {"W3", "/x"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    sql::Db db = open_db(kTables);
    // The same checks ran in every case, so some have no finding, and R1 and the aliases have
    // findings without a row here.
    for (const char* id : {"P1", "Z1", "G1", "X9", "W2", "W3"})
      db.execute("INSERT INTO checks_run VALUES(?, 'found', '')", {id});
    add_findings(db, cases[i]);
    // Accepts every finding, so it cannot change the result; passing a filter at all is what
    // selects the row by row reading.
    const auto every = [](const std::string&, const std::string&) { return true; };
    EXPECT_EQ(counted_flags(db, lib), counted_flags(db, lib, every)) << "case " << i;
  }
}

TEST_F(Counts, OlderChecksRunWithoutStateOrNeeds) {
  // Without a needs column nothing marks W1 as waiting for input, so it counts. A2 folds into P1,
  // which leaves 2.
  sql::Db db = open_db(
      "CREATE TABLE findings(check_id TEXT, url TEXT);"
      "CREATE TABLE checks_run(check_id TEXT, findings INT);"
      "INSERT INTO checks_run VALUES('W1', 0), ('P1', 0), ('A2', 0);");
  EXPECT_EQ(counts(db, 0, 0, lib).second, 2);
  // A checks_run table without check_id gives 0, not an error.
  sql::Db other = open_db(
      "CREATE TABLE findings(check_id TEXT, url TEXT); CREATE TABLE checks_run(name TEXT);");
  EXPECT_EQ(counts(other, 0, 0, lib).second, 0);
}

TEST_F(Counts, TicketsGoByTheirStoredId) {
  sql::Db db = open_db(kTables);
  db.script(
      "INSERT INTO tickets VALUES('k1', 'P1', 'open'), ('k2', 'G1', 'open'), ('k3', 'G2', 'open'),"
      " ('k4', 'P1', 'closed'), ('k5', 'A1', 'OPEN');");
  // G1's ticket is left out as a guess, but G2's stays although G2 is an alias of that guess,
  // because the stored id is not resolved first. That leaves k1, k3, k4 and k5. Two of them are
  // open: k4 is closed, and the state OPEN does not match open.
  EXPECT_EQ(ticket_counts(db, lib), (std::pair<std::int64_t, std::int64_t>{4, 2}));
}

}  // namespace
}  // namespace zelto::library::test
