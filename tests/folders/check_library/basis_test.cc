// The pages each finding stands on, as the audit keeps them in
// findings_basis, through a real SQLite file: numbers packed and unpacked,
// groups written by the pages' numbers in the urls table and read back by
// address, a store of the address form an earlier build wrote read alike
// and rewritten in the number form in one transaction, and damaged bytes.
#include <gtest/gtest.h>

#include <tuple>

#include "core/sqlite.h"
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

using Group = std::tuple<std::string, std::int64_t, std::vector<std::string>>;

constexpr const char* ADDRESS_SCHEMA =
    "CREATE TABLE findings_basis(check_id TEXT NOT NULL, grp INTEGER NOT NULL, url TEXT NOT "
    "NULL, PRIMARY KEY(check_id, grp, url)) WITHOUT ROWID";

// The crawl's addresses, numbered out of their code-point order, with a gap
// where a row was left out.
const char* const ADDRESSES[] = {"https://shop.test/z", "https://shop.test/b",
                                 "https://shop.test/gone", "https://shop.test/a",
                                 "https://shop.test/m"};

// Groups as an audit gives them: the finding's own page first; a page the
// crawl's urls table does not hold; a page twice; a group with no page.
const std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> GIVEN = {
    {"DU-001",
     {{"https://shop.test/z", "https://shop.test/a", "https://shop.test/m"},
      {},
      {"https://shop.test/b", "https://elsewhere.test/x", "https://shop.test/b"}}},
    {"TE-018B", {{"https://elsewhere.test/y", "https://elsewhere.test/x"}}},
};

// What a reader gives back of GIVEN: addresses in code-point order, each once.
const std::vector<Group> READ = {
    {"DU-001", 0, {"https://shop.test/a", "https://shop.test/m", "https://shop.test/z"}},
    {"DU-001", 2, {"https://elsewhere.test/x", "https://shop.test/b"}},
    {"TE-018B", 0, {"https://elsewhere.test/x", "https://elsewhere.test/y"}},
};

class Basis : public SmallLibrary {
 protected:
  // `more` addresses no group holds come first, so that the groups' pages
  // are a few of many (looked up by number) or most of the table (read in
  // one pass).
  sql::Db crawl(int more = 0) {
    sql::Db db(folder.path() / ("crawl" + std::to_string(++made) + ".sqlite"));
    db.script("CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT)");
    db.script(UNREAD_SCHEMA);
    for (int i = 0; i < more; ++i)
      db.execute("INSERT INTO urls VALUES(?, 'fetched')",
                 {"https://shop.test/more/" + std::to_string(i)});
    for (const char* a : ADDRESSES) db.execute("INSERT INTO urls VALUES(?, 'fetched')", {a});
    db.execute("DELETE FROM urls WHERE url = 'https://shop.test/gone'");
    db.commit();
    return db;
  }

  // A store whose audit kept GIVEN in the address form of earlier builds.
  sql::Db address_form() {
    sql::Db db = crawl();
    db.script(ADDRESS_SCHEMA);
    for (const auto& [check, groups] : GIVEN) {
      for (std::size_t g = 0; g < groups.size(); ++g)
        for (const std::string& url : groups[g])
          db.execute("INSERT OR IGNORE INTO findings_basis VALUES(?,?,?)",
                     {check, static_cast<std::int64_t>(g), url});
    }
    db.commit();
    return db;
  }

  sql::Db number_form(int more = 0) {
    sql::Db db = crawl(more);
    ready_basis(db);
    BasisWriter writer(db);
    for (const auto& [check, groups] : GIVEN) writer.keep(check, groups);
    db.commit();
    return db;
  }

  static std::vector<Group> groups_of(sql::Db& db) {
    std::vector<Group> out;
    each_basis_group(
        db, [&](const std::string& check, std::int64_t g, std::vector<std::string>& pages) {
          out.emplace_back(check, g, pages);
        });
    return out;
  }

  static bool holds_addresses(sql::Db& db) {
    const std::vector<std::string> cols = db.columns(BASIS_TABLE);
    return std::find(cols.begin(), cols.end(), "url") != cols.end();
  }

  int made = 0;
};

TEST(PackedGroups, RoundTripInFewBytes) {
  struct Case {
    std::vector<PackedGroup> groups;
    std::size_t bytes;
  };
  const Case cases[] = {
      {{}, 0},
      // Number, two counts, then each page less the one before.
      {{{0, {1, 2, 3}, {}}}, 3 + 3},
      {{{0, {127, 128}, {}}}, 3 + 2},
      {{{0, {128}, {}}}, 3 + 2},  // the first number that needs two bytes
      {{{0, {16383, 16384}, {}}}, 3 + 3},
      {{{0, {5, 1LL << 40}, {}}}, 3 + 1 + 6},  // 2^40 - 5 needs 41 bits
      // The groups' numbers less the one before, gaps kept.
      {{{0, {100000, 100007, 100950}, {}}, {2, {7}, {}}, {300, {9}, {}}},
       (3 + 3 + 1 + 2) + (3 + 1) + (2 + 2 + 1)},
      // Addresses the urls table does not hold: their length, then bytes.
      {{{4, {}, {"https://a.test/", ""}}, {5, {3}, {"x"}}}, 3 + 16 + 1 + 3 + 1 + 2},
  };
  for (const Case& c : cases) {
    const std::string packed = pack_groups(c.groups);
    EXPECT_EQ(packed.size(), c.bytes) << packed.size();
    EXPECT_EQ(unpack_groups(packed), c.groups) << packed.size();
  }
}

TEST(PackedGroups, BytesCutOffInsideAGroupOrPastAnyPageNumberAreDamage) {
  const std::string whole = pack_groups({{0, {200, 300}, {"https://a.test/"}}});
  std::vector<std::string> cut = {
      std::string("\x85"), std::string("\x00\x05\x00\x01", 4),
      // A page number of 2^64 - 1, past any rowid.
      std::string("\x00\x01\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 13)};
  for (std::size_t n = 1; n < whole.size(); ++n) cut.push_back(whole.substr(0, n));
  for (const std::string& bytes : cut) {
    try {
      unpack_groups(bytes);
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(bytes);
    } catch (const sql::DbError& e) {
      EXPECT_EQ(e.code(), SQLITE_CORRUPT);
      EXPECT_NE(std::string(e.what()).find("findings_basis"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("run the crawl's checks again"), std::string::npos)
          << e.what();
    }
  }
}

TEST_F(Basis, GroupsWrittenByNumberReadBackByAddress) {
  for (int more : {0, 1000}) {
    sql::Db db = number_form(more);
    EXPECT_FALSE(holds_addresses(db));
    EXPECT_EQ(groups_of(db), READ) << more;
  }
  sql::Db db = number_form();
  // The crawl's own pages are kept by number, the others by address.
  auto row = db.query_one("SELECT pages FROM findings_basis WHERE check_id = 'DU-001'");
  ASSERT_TRUE(row);
  const std::vector<PackedGroup> kept = {{0, {1, 4, 5}, {}},
                                         {2, {2}, {"https://elsewhere.test/x"}}};
  EXPECT_EQ(unpack_groups((*row)[0].as_text()), kept);
}

// The numbers are the urls table's rowids, which the crawl's compaction
// (a VACUUM at the end of every crawl, a resumed one's too) keeps.
TEST_F(Basis, GroupsReadAlikeOnceTheCrawlIsCompacted) {
  sql::Db db = number_form(1000);
  db.execute("DELETE FROM urls WHERE url LIKE 'https://shop.test/more/%'");
  db.commit();
  db.script("VACUUM");
  EXPECT_EQ(groups_of(db), READ);
}

TEST_F(Basis, AStoreOfTheAddressFormReadsAlike) {
  sql::Db before = address_form();
  sql::Db now = number_form();
  EXPECT_EQ(groups_of(before), READ);
  const library::Reads was = reads_of(before, lib), is = reads_of(now, lib);
  for (const char* url : {"https://shop.test/a", "https://shop.test/b", "https://elsewhere.test/x",
                          "https://shop.test/none"}) {
    for (const char* check : {"DU-001", "TE-018B"})
      EXPECT_EQ(was.stands_on(check, url), is.stands_on(check, url)) << check << " " << url;
  }
  EXPECT_EQ(is.stands_on("DU-001", "https://shop.test/a"),
            (std::set<std::string>{"https://shop.test/m", "https://shop.test/z"}));
}

TEST_F(Basis, AnAddressFormIsRewrittenInOneTransaction) {
  sql::Db db = address_form();
  db.execute("DELETE FROM urls WHERE url = 'nothing'");  // the caller's transaction
  ready_basis(db);
  EXPECT_FALSE(holds_addresses(db));
  EXPECT_EQ(groups_of(db), READ);
  db.rollback();
  EXPECT_TRUE(holds_addresses(db));
  EXPECT_EQ(groups_of(db), READ);

  // Without a transaction of the caller's, it opens one.
  ready_basis(db);
  EXPECT_TRUE(db.in_transaction());
  db.commit();
  EXPECT_FALSE(holds_addresses(db));
  EXPECT_EQ(groups_of(db), READ);
}

TEST_F(Basis, ACrawlWithoutTheTableHasNoGroupsUntilOneIsMade) {
  sql::Db db = crawl();
  EXPECT_EQ(groups_of(db), std::vector<Group>{});
  ready_basis(db);
  EXPECT_TRUE(db.has_table(BASIS_TABLE));
  EXPECT_EQ(groups_of(db), std::vector<Group>{});
}

TEST_F(Basis, DamagedPagesAreAnErrorNotFewerPages) {
  sql::Db db = number_form();
  db.execute("UPDATE findings_basis SET pages = ? WHERE check_id = 'TE-018B'",
             {sql::Blob{std::string("\x00\x00\x01\x30short", 9)}});
  db.commit();
  EXPECT_THROW(groups_of(db), sql::DbError);
}

}  // namespace
}  // namespace zelto::library::test
