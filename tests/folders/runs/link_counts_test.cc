// The link counts of a crawl's pages against the same counts grouped in SQL,
// on link tables whose rows come as the crawl stores them (a page's links
// together) and as an import may store them (a page's links apart).
#include "folders/runs/link_counts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sqlite.h"
#include "scratch_folder.h"

namespace zelto::runs {
namespace {

namespace fs = std::filesystem;

struct Link {
  std::string src, dst, pos;
};

// Counts of every URL and link target grouped in SQL: the reference.
constexpr const char* GROUPED = R"sql(
WITH ids AS (SELECT url AS id FROM urls UNION SELECT dst FROM links UNION SELECT src FROM links),
inl AS (
  SELECT dst, count(*) AS n, count(DISTINCT src) AS u, sum(pos = 'body') AS body,
         sum(pos IN ('menu', 'footer', 'header', 'nav', 'aside')) AS nav
  FROM links GROUP BY dst),
outl AS (
  SELECT l.src, count(DISTINCT l.dst) FILTER (WHERE k.url IS NOT NULL) AS n,
         count(DISTINCT l.dst) FILTER (WHERE k.url IS NULL) AS x
  FROM links l LEFT JOIN urls k ON k.url = l.dst GROUP BY l.src)
SELECT id, coalesce(inl.n, 0), coalesce(inl.u, 0), coalesce(inl.body, 0), coalesce(inl.nav, 0),
       coalesce(outl.n, 0), coalesce(outl.x, 0)
FROM ids LEFT JOIN inl ON inl.dst = id LEFT JOIN outl ON outl.src = id ORDER BY id
)sql";

struct Case {
  std::string name;
  std::vector<Link> links;
};

const std::vector<std::string> URLS = {"/", "/a", "/b", "/c"};

const std::vector<Case> CASES = {
    {"each page's links together",
     {{"/", "/a", "menu"},
      {"/", "/a", "body"},
      {"/", "/b", "body"},
      {"/", "x:/out", "footer"},
      {"/a", "/", "header"},
      {"/a", "/a", "body"},
      {"/b", "/c", "body"},
      {"/b", "x:/out", "body"},
      {"/b", "x:/out", "aside"}}},
    {"a page's links in runs apart, a target repeated across them",
     {{"/", "/a", "menu"},
      {"/", "/b", "body"},
      {"/a", "/b", "body"},
      {"/", "/a", "body"},
      {"/", "x:/out", "body"},
      {"/b", "/", "nav"},
      {"/", "x:/out", "footer"},
      {"/a", "/b", "menu"},
      {"/a", "/c", "body"}}},
    {"a link source the crawl holds no URL of",
     {{"x:/elsewhere", "/a", "body"}, {"x:/elsewhere", "/a", "body"}, {"/c", "/a", "body"}}},
    {"no links", {}},
};

// Thousands of addresses (the numbering's table grows several times), each
// page linking on and to one outside address, every tenth page's links
// written again at the end.
Case many_pages() {
  Case c{"many pages, some of their links written again at the end", {}};
  std::vector<Link> again;
  for (int i = 0; i < 3000; ++i) {
    const std::string page = "/p" + std::to_string(i);
    c.links.push_back({page, "/p" + std::to_string(i + 1), "body"});
    c.links.push_back({page, "x:/out" + std::to_string(i % 7), "footer"});
    if (i % 10 == 0) again.push_back({page, "/p" + std::to_string(i + 1), "menu"});
  }
  c.links.insert(c.links.end(), again.begin(), again.end());
  return c;
}

fs::path make_crawl(const fs::path& dir, const std::vector<Link>& links) {
  fs::path file = dir / "crawl.sqlite";
  fs::remove(file);
  sql::Db db(file);
  db.script(
      "CREATE TABLE urls(url TEXT PRIMARY KEY);"
      "CREATE TABLE links(src TEXT, dst TEXT, anchor TEXT, rel TEXT, pos TEXT)");
  for (const std::string& u : URLS) db.execute("INSERT INTO urls VALUES(?)", {u});
  for (const Link& l : links) {
    db.execute("INSERT INTO links VALUES(?, ?, '', '', ?)", {l.src, l.dst, l.pos});
  }
  db.commit();
  return file;
}

TEST(LinkCounts, CountAsTheGroupedQueryDoes) {
  const fs::path dir = testkit::scratch_folder("zelto-link-counts", "cases");
  std::vector<Case> cases = CASES;
  cases.push_back(many_pages());
  for (const Case& c : cases) {
    sql::Db db(make_crawl(dir, c.links));
    const LinkCounts counts(db);
    const std::vector<sql::Row> grouped = db.query(GROUPED);
    ASSERT_GE(grouped.size(), URLS.size()) << c.name;
    for (const sql::Row& r : grouped) {
      const std::string url = r[0].as_text();
      const LinkCount& got = counts.of(url);
      const std::vector<std::int64_t> have = {got.in,     got.unique_in, got.in_body,
                                              got.in_nav, got.out,       got.out_external};
      const std::vector<std::int64_t> want = {r[1].as_int(), r[2].as_int(), r[3].as_int(),
                                              r[4].as_int(), r[5].as_int(), r[6].as_int()};
      EXPECT_EQ(have, want) << c.name << ": " << url
                            << " (in, unique in, body, navigation, out, external out)";
    }
  }
}

}  // namespace
}  // namespace zelto::runs
