/*
 * Checks what audit_cover and audit_ran_on conclude from the two marks an audit leaves in the
 * settings table, audit_began and audit_ended. The table-driven test loads the same small crawl
 * for each case, adds the case's marks by hand and compares the flags, the count and the URLs
 * audited. The second test lets mark_audit_began and mark_audit_ended write the marks: the end
 * takes what the beginning returned, and the caller commits it.
 */
#include "folders/check_library/audit_cover.h"

#include <gtest/gtest.h>

#include "library_fixture.h"

namespace zelto::library::test {
namespace {

// A crawl of three pages fetched at 10, 20 and 30 s and one failed fetch.
constexpr const char* kCrawl =
    "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE urls(url TEXT PRIMARY KEY, state TEXT);"
    "CREATE TABLE responses(url TEXT PRIMARY KEY, fetched_at REAL);"
    "INSERT INTO urls VALUES('/a', 'fetched'), ('/b', 'fetched'), ('/c', 'fetched'), "
    "('/x', 'failed'), ('/q', 'queued');"
    "INSERT INTO responses VALUES('/a', 10), ('/b', 20), ('/c', 30);";

struct Case {
  const char* name;
  const char* began;  // the settings' values, "" for none
  const char* ended;
  bool kept, earlier, unfinished;
  long long read;                 // the URLs the ended audit ran on
  std::vector<std::string> seen;  // the URLs it ran on, of /a /b /c /x
};

// The time in the ended mark draws the line. With 25, /a and /b, fetched at 10 and 20, were
// audited and /c, at 30, was not; /x has no response and drops out too. With 40 and four URLs all
// are covered, the failed one included.
const std::vector<Case> CASES = {
    {"audited before the marks were kept",
     "",
     "",
     false,
     false,
     false,
     0,
     {"/a", "/b", "/c", "/x"}},
    {"one audit of every URL",
     R"({"at": 40, "urls": 4})",
     R"({"at": 40, "urls": 4})",
     true,
     false,
     false,
     4,
     {"/a", "/b", "/c", "/x"}},
    {"an audit of two, the crawl resumed and its new audit killed",
     R"({"at": 40, "urls": 4})",
     R"({"at": 25, "urls": 2})",
     true,
     true,
     true,
     2,
     {"/a", "/b"}},
    {"an audit of two, the crawl resumed, no audit since",
     R"({"at": 25, "urls": 2})",
     R"({"at": 25, "urls": 2})",
     true,
     true,
     false,
     2,
     {"/a", "/b"}},
    {"a first audit killed", R"({"at": 40, "urls": 4})", "", true, true, true, 0, {}},
    {"a mark that is no mark", "[1]", "", false, false, false, 0, {"/a", "/b", "/c", "/x"}},
};

class AuditCoverTest : public SmallLibrary {};

TEST_F(AuditCoverTest, TheMarksSayWhichPagesTheFindingsSpeakOf) {
  int made = 0;
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    // Each case has a database file of its own, so no mark reaches the next case.
    sql::Db db(folder.path() / ("crawl" + std::to_string(++made) + ".sqlite"));
    db.script(kCrawl);
    if (*c.began) db.execute("INSERT INTO settings VALUES('audit_began', ?)", {c.began});
    if (*c.ended) db.execute("INSERT INTO settings VALUES('audit_ended', ?)", {c.ended});
    db.commit();
    const AuditCover cover = audit_cover(db);
    EXPECT_EQ(cover.kept, c.kept);
    EXPECT_EQ(cover.earlier(), c.earlier);
    EXPECT_EQ(cover.unfinished, c.unfinished);
    EXPECT_EQ(cover.read.urls, c.read);
    std::vector<std::string> seen;
    for (const char* url : {"/a", "/b", "/c", "/x"})
      if (audit_ran_on(db, cover, url)) seen.push_back(url);
    EXPECT_EQ(seen, c.seen);
  }
}

// An audit's two marks: the first committed as it begins, so a kill leaves
// it; the second with its findings.
TEST_F(AuditCoverTest, AnAuditMarksItsBeginningAtOnceAndItsEndWithItsFindings) {
  const auto file = folder.path() / "marked.sqlite";
  {
    sql::Db db(file);
    db.script(kCrawl);
    // An older audit's end, so that the new beginning leaves the cover unfinished while its
    // findings still speak of two URLs.
    db.execute("INSERT INTO settings VALUES('audit_ended', '{\"at\": 25, \"urls\": 2}')");
    db.commit();
    const AuditMark began = mark_audit_began(db);
    // The three fetched URLs and the failed one count, the queued one does not.
    EXPECT_EQ(began.urls, 4);
    db.execute("INSERT INTO urls VALUES('/w', 'fetched')");  // left uncommitted: a kill
  }
  sql::Db db(file);
  AuditCover cover = audit_cover(db);
  EXPECT_TRUE(cover.unfinished);
  EXPECT_EQ(cover.read.urls, 2);
  // /w was lost with its open transaction, so the count stays at 4.
  EXPECT_EQ(cover.urls, 4);
  mark_audit_ended(db, mark_audit_began(db));
  db.commit();
  cover = audit_cover(db);
  EXPECT_FALSE(cover.unfinished);
  EXPECT_FALSE(cover.earlier());
  EXPECT_EQ(cover.read.urls, 4);
}

}  // namespace
}  // namespace zelto::library::test
