// The source tables and the small operations the sources share, on real
// crawl databases in a scratch folder.
#include <gtest/gtest.h>

#include <ctime>

#include "scratch_folder.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"

namespace zelto::sources {
namespace {

sql::Db crawl_db(const std::string& name, bool with_start = true) {
  auto dir = testkit::scratch_folder("source-store", name);
  sql::Db db(dir / "crawl.sqlite");
  db.script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);");
  if (with_start) db.execute("INSERT INTO settings VALUES('start', 'https://example.com/a?b')");
  db.commit();
  db.script(SCHEMA);
  return db;
}

TEST(SourceStore, SchemaMakesTheTablesOnceAndPutStoresEveryRow) {
  sql::Db db = crawl_db("schema");
  db.script(SCHEMA);  // again: nothing changes
  EXPECT_EQ(db.columns("source_rows"),
            (std::vector<std::string>{"source", "kind", "key", "data", "fetched_at"}));
  EXPECT_EQ(db.columns("source_pages"), (std::vector<std::string>{"url", "source"}));
  double before = std::time(nullptr) - 1;
  put(db, "bing", "page", "https://example.com/", Json{{"clicks", 1}, {"q", "café"}});
  put(db, "bing", "page", "https://example.com/", nullptr);
  auto rows = db.query("SELECT source, kind, key, data, fetched_at FROM source_rows");
  ASSERT_EQ(rows.size(), 2u) << "no key: the same key twice is two rows";
  EXPECT_EQ(rows[0][3].as_text(), R"({"clicks": 1, "q": "caf\u00e9"})");
  EXPECT_EQ(rows[1][3].as_text(), "null");
  EXPECT_GE(rows[0][4].as_real(), before);
  EXPECT_TRUE(db.in_transaction()) << "put never commits";
}

TEST(SourceStore, PutCopesWithATableWithoutFetchTime) {
  auto dir = testkit::scratch_folder("source-store", "four");
  sql::Db db(dir / "crawl.sqlite");
  db.script("CREATE TABLE source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);");
  db.script(SCHEMA);
  put(db, "bing", "query", "shoes", Json{{"clicks", 2}});
  auto rows = db.query("SELECT * FROM source_rows");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3].as_text(), R"({"clicks": 2})");
}

TEST(SourceStore, SettingReplacesAndSiteOfNeedsAStart) {
  sql::Db db = crawl_db("settings");
  setting(db, "source_bing", "first");
  setting(db, "source_bing", "second");
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='source_bing'").as_text(), "second");
  EXPECT_EQ(site_of(db), "https://example.com/a?b");
  sql::Db bare = crawl_db("no-start", false);
  EXPECT_THROW(site_of(bare), Error);
}

// A failed read says the read failed, never "not connected" (the source
// is connected), and says the earlier rows are kept only while the crawl
// holds some of that source's rows; rows of another source or of another
// kind count as the source's own or not by their source alone.
TEST(SourceStore, AFailedReadKeepsEarlierRowsOnlyWithRowsOfItsSource) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> held;  // (source, kind)
    std::string said;
  } cases[] = {
      {{}, "the read failed: it failed"},
      {{{"ga4", "landing"}}, "the read failed: it failed"},
      {{{"gsc", "page"}},
       "the last read failed: it failed (the 1 rows of the earlier read are kept, and the checks "
       "use them)"},
      {{{"gsc", "query_page"}, {"ga4", "landing"}},
       "the last read failed: it failed (the 1 rows of the earlier read are kept, and the checks "
       "use them)"},
      {{{"gsc", "page"}, {"gsc", "appearance"}},
       "the last read failed: it failed (the 2 rows of the earlier read are kept, and the checks "
       "use them)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    sql::Db db = crawl_db("failed-read-" + std::to_string(n++));
    for (const auto& [source, kind] : c.held) put(db, source, kind, "k", Json::object());
    EXPECT_EQ(failed_read(db, "gsc", "it failed"), c.said) << c.held.size() << " rows";
  }
}

TEST(SourceNames, SafeAndPageName) {
  struct Case {
    std::string in, out, why;
  };
  const Case safe_cases[] = {
      {"", "", "empty"},
      {" ,.; ", "", "only punctuation"},
      {"red, shoes", "red-shoes", "one run, one hyphen"},
      {"caf\xc3\xa9", "caf", "a letter outside ASCII is a separator at the end"},
      {"na\xc3\xafve word", "na-ve-word", "and merges with a space"},
      {std::string(79, 'a') + "/b", std::string(79, 'a'), "the cut leaves a trailing hyphen"},
      {std::string(100, 'z'), std::string(80, 'z'), "80 characters at most"},
  };
  for (const auto& c : safe_cases) EXPECT_EQ(safe(c.in), c.out) << c.why;
  const Case page_cases[] = {
      {"https://example.com/", "home", "the root"},
      {"https://example.com", "home", "no path"},
      {"https://example.com/shop/red.shoes?size=9", "shop-red-shoes", "path only, no query"},
  };
  for (const auto& c : page_cases) EXPECT_EQ(page_name(c.in), c.out) << c.why;
}

TEST(SourceNames, BareHost) {
  struct Case {
    std::string in, out, why;
  };
  const Case cases[] = {
      {"", "", "empty"},
      {"HTTPS://WWW.Example.com:8080/a/b", "example.com:8080", "case, www and the path go"},
      {"http://shop.www.example.com/", "shop.www.example.com", "an inner www stays"},
      {"ftp://example.com/x", "example.com", "another scheme names its site too"},
      {"https://user:pw@example.com:443/", "example.com", "no user, no usual port"},
      {"http://127.0.0.1:41801/", "127.0.0.1:41801", "another port stays"},
      {"Example.COM", "example.com", "a bare host"},
  };
  for (const auto& c : cases) EXPECT_EQ(bare_host(c.in), c.out) << c.why;
}

TEST(SourceNames, DatesEndTwoDaysAgo) {
  auto day = [](int back) {
    std::time_t t = std::time(nullptr) - back * 86400;
    std::tm local{};
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return std::string(buf);
  };
  EXPECT_EQ(dates(1), std::make_pair(day(2), day(2)));
  EXPECT_EQ(dates(28), std::make_pair(day(29), day(2)));
}

}  // namespace
}  // namespace zelto::sources
