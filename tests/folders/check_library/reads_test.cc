// What each check read, as the audit keeps it in checks_unread, read back
// through a real SQLite file: a page no check read, a page one check did
// not read, a check that read none of its pages, a check that read only the
// pages it lists, aliases read as their primary id, the source parts of
// the checks judged in part, and a crawl that kept no such table.
#include "core/sqlite.h"
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

class Reads : public SmallLibrary {
 protected:
  sql::Db open_db(bool kept) {
    sql::Db db(folder.path() / ("crawl" + std::to_string(++made) + ".sqlite"));
    if (kept) db.script(UNREAD_SCHEMA);
    return db;
  }
  int made = 0;
};

void add(sql::Db& db, const char* check, const char* url, const char* reason,
         const char* part = nullptr) {
  db.execute("INSERT INTO checks_unread VALUES(?,?,?,?)",
             {check, url, reason, part ? sql::Value(part) : sql::Value(nullptr)});
}

TEST_F(Reads, EachCheckReadsWhatItsAuditKept) {
  sql::Db db = open_db(true);
  add(db, "*", "/failed", "fetch");
  add(db, "P1", "/bare", "unreadable");
  add(db, "A2", "/aliased", "unreadable");  // an alias of P1
  add(db, "Z1", "", "evidence");
  add(db, "G1", "", "only", "gsc.inspection");
  add(db, "G1", "/inspected", "read");
  add(db, "E1", "/refused", "source", "crux.pages");
  db.commit();
  const library::Reads r = reads_of(db, lib);
  ASSERT_TRUE(r.kept());
  struct Case {
    const char* check;
    const char* url;
    bool read;
  };
  const Case cases[] = {
      {"P1", "/page", true},       {"P1", "/failed", false},       {"E1", "/failed", false},
      {"P1", "/bare", false},      {"A1", "/bare", false},         {"P1", "/aliased", false},
      {"E1", "/bare", true},       {"Z1", "/page", false},         {"G1", "/inspected", true},
      {"G1", "/page", false},      {"E1", "/refused", false},      {"E1", "/page", true},
      {"unlisted", "/page", true}, {"unlisted", "/failed", false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.read(c.check, c.url), c.read) << c.check << " " << c.url;
  EXPECT_EQ(r.unread_by_all(), std::set<std::string>{"/failed"});
  const std::map<std::string, std::set<std::string>> parts = {{"E1", {"crux.pages"}},
                                                              {"G1", {"gsc.inspection"}}};
  EXPECT_EQ(r.source_parts(), parts);
  const std::map<std::string, std::set<std::string>> in_part = {{"E1", {"crux.pages"}},
                                                                {"G1", {"gsc.inspection"}},
                                                                {"P1", {"unreadable"}},
                                                                {"Z1", {"evidence"}}};
  EXPECT_EQ(r.in_part(), in_part);
}

TEST_F(Reads, ACrawlThatKeptNoneReadsAsReadEverywhere) {
  sql::Db db = open_db(false);
  const library::Reads r = reads_of(db, lib);
  EXPECT_FALSE(r.kept());
  EXPECT_TRUE(r.read("P1", "/any"));
  EXPECT_TRUE(r.in_part().empty());
}

TEST_F(Reads, SourcePartsSplitIntoTheirWords) {
  EXPECT_EQ(source_part("gsc", "inspection"), "gsc.inspection");
  EXPECT_EQ(words_of_part("dataforseo_ai.perplexity"),
            (std::pair<std::string, std::string>{"dataforseo_ai", "perplexity"}));
  for (const char* none : {"", "evidence", ".x", "x."})
    EXPECT_EQ(words_of_part(none), (std::pair<std::string, std::string>{})) << none;
}

}  // namespace
}  // namespace zelto::library::test
