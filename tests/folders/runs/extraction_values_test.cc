// The saved extractions' values a crawl holds, written out byte for byte:
// the names in the site list's order, then those only the table has, each
// name's URLs in the order their rows came, a repeated URL keeping its first
// place with its last value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"
#include "folders/runs/runs.h"
#include "scratch_folder.h"

namespace zelto::runs {
namespace {

namespace fs = std::filesystem;

struct Value {
  std::string name, url, value;
};

// The result is compared as text, so the order of names and URLs counts as much as the values.
struct Case {
  std::string name;
  const char* list;  // the crawl's setting "extractions", or null for none
  std::vector<Value> rows;
  std::string want;  // dumps of stored_extractions
};

// In the first case the rows of "Price" come as b, a, b: b stays first, and its "3.5" becomes
// "3.75". "Unused" has no rows yet keeps an empty object, and "Stock", absent from the list, comes
// last. In the second case the repeated "B" appears twice in "names" but once in "values", and
// entries whose name is missing or not a string are skipped. An unreadable list gives the same
// result as no list.
const std::vector<Case> CASES = {
    {"names of the list first, then the table's own, URLs in their order",
     R"([{"name": "Price"}, {"name": "Heading"}, {"name": "Unused"}])",
     {{"Heading", "https://shop.test/", "Welcome"},
      {"Price", "https://shop.test/b", "3.5"},
      {"Stock", "https://shop.test/b", "12"},
      {"Price", "https://shop.test/a", "2 · 4"},
      {"Heading", "https://shop.test/a", "Apples"},
      {"Price", "https://shop.test/b", "3.75"},
      {"Stock", "https://shop.test/", "0"}},
     R"({"names": ["Price", "Heading", "Unused", "Stock"], "values": {"Price": )"
     R"({"https://shop.test/b": "3.75", "https://shop.test/a": "2 \u00b7 4"}, "Heading": )"
     R"({"https://shop.test/": "Welcome", "https://shop.test/a": "Apples"}, "Unused": {}, )"
     R"("Stock": {"https://shop.test/b": "12", "https://shop.test/": "0"}}})"},
    {"a name the list repeats, entries without a name left out",
     R"([{"name": "B"}, "A", {"name": 3}, {"kind": "css"}, {"name": "B"}, {"name": "A"}])",
     {{"A", "/x", "1"}, {"B", "/x", "2"}},
     R"({"names": ["B", "B", "A"], "values": {"B": {"/x": "2"}, "A": {"/x": "1"}}})"},
    {"no list kept",
     nullptr,
     {{"Only", "/y", "v"}, {"Only", "/z", "w"}},
     R"({"names": ["Only"], "values": {"Only": {"/y": "v", "/z": "w"}}})"},
    {"a list that does not read as JSON",
     "[not json",
     {{"Only", "/y", "v"}},
     R"({"names": ["Only"], "values": {"Only": {"/y": "v"}}})"},
    {"no names and no rows", "[]", {}, "null"},
};

fs::path make_crawl(const fs::path& dir, const Case& c) {
  fs::path file = dir / "crawl.sqlite";
  // The cases share one folder, so the file of the case before must go first, or creating the
  // tables again would fail.
  fs::remove(file);
  sql::Db db(file);
  db.script(
      "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);"
      "CREATE TABLE extractions(name TEXT, url TEXT, value TEXT, count INT)");
  // Without a list the settings table is still there, just with no "extractions" row.
  if (c.list) db.execute("INSERT INTO settings VALUES('extractions', ?)", {c.list});
  for (const Value& v : c.rows) {
    db.execute("INSERT INTO extractions VALUES(?, ?, ?, 1)", {v.name, v.url, v.value});
  }
  // The rows must be committed before db goes out of scope, or the later read of this folder would
  // not find them.
  db.commit();
  return dir;
}

TEST(StoredExtractions, AreWrittenInTheOrderTheyCame) {
  const fs::path dir = testkit::scratch_folder("zelto-extraction-values", "cases");
  for (const Case& c : CASES) {
    EXPECT_EQ(dumps(stored_extractions(make_crawl(dir, c))), c.want) << c.name;
  }
}

TEST(StoredExtractions, ACrawlWithoutTheTableHoldsNone) {
  const fs::path dir = testkit::scratch_folder("zelto-extraction-values", "none");
  {
    // The inner block closes this connection before the folder is read.
    sql::Db db(dir / "crawl.sqlite");
    db.script("CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT)");
    db.commit();
  }
  // A crawl without the extractions table gives null, not an error, the same result as a crawl
  // whose list and table are both empty.
  EXPECT_TRUE(stored_extractions(dir).is_null());
}

}  // namespace
}  // namespace zelto::runs
