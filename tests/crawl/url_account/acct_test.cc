// The URL account: what add, fetched and rebuild count, and the report.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sqlite.h"
#include "crawl/url_account/url_account.h"

namespace zelto::acct {
namespace {

// Exercises the URL account in memory and against a small SQLite database. add counts an address
// by kind, subkind and source, fetched records its outcome under the same kind, and rebuild fills
// these counters from the urls and responses tables. report turns them into rows and closes a
// period, so "new" holds what was added since the last report or rebuild. The function given to
// the constructor names the group of a source address.
std::string by_path(std::string_view u) {
  return "group of " + std::string(u);
}

TEST(Acct, AddKeepsThreeExamplesAndCountsEveryCall) {
  Acct a(by_path);
  for (int i = 0; i < 4; ++i) a.add("https://e.com/p" + std::to_string(i), "html", 1, "");
  // A repeated address is counted again: five calls give 5, while the examples stay at the first
  // three. The empty source is a key of its own in src.
  a.add("https://e.com/p0", "html", 1, "");
  EXPECT_EQ(a.n().get("pages"), 5);
  EXPECT_EQ(a.ex("pages"),
            (std::vector<std::string>{"https://e.com/p0", "https://e.com/p1", "https://e.com/p2"}));
  EXPECT_EQ(a.src("pages").get(""), 5);
}

TEST(Acct, SubkindsOfFilesAreFolderPatterns) {
  Acct a(by_path);
  a.add("https://e.com/img/a.jpg", "resource", 1, "https://e.com/");
  a.add("https://e.com/img/b.png", "resource", 1, "https://e.com/");
  a.add("https://e.com/img/c.png", "resource", 1, "https://e.com/");
  a.add("https://e.com/-/media/x/hero.ashx", "resource", 1, "https://e.com/");
  a.add("https://e.com/docs/a/b.pdf", "resource", 1, "https://e.com/");
  a.add("https://e.com/js/app.js", "resource", 1, "https://e.com/");
  // The items stand in the order first counted, not by size, so .jpg with 1 comes before .png with
  // 2.
  EXPECT_EQ(a.sub("images").items(),
            (std::vector<std::pair<std::string, std::int64_t>>{
                {"/img/*.jpg", 1}, {"/img/*.png", 2}, {"/-/media/* (media handler)", 1}}));
  // The deeper folder a is dropped from the pattern; files keep the bare extension instead.
  EXPECT_EQ(a.sub("docs").get("/docs/*.pdf"), 1);
  EXPECT_EQ(a.sub("files").get("js"), 1);
}

TEST(Acct, RelativeAssetCopies) {
  Acct a(by_path);
  a.add("https://e.com/blog/post/wp-content/uploads/a.png", "resource", 1, "");
  a.add("https://e.com/shop/wp-content/uploads/a.png", "resource", 1, "");
  a.add("https://e.com/wp-content/uploads/a.png", "resource", 1, "");
  a.add("https://e.com/news/wp-content/uploads/b.png", "html", 1, "");
  // A copy has a further folder in front of wp-content. The blog and shop addresses are two copies
  // of one file, a.png. The third address has wp-content at the root, and the fourth came in as
  // html, so neither counts under images.
  EXPECT_EQ(a.relc("images"), 2);
  EXPECT_EQ(a.relf("images"), 1u);
  EXPECT_EQ(a.relc("pages"), 0);
}

TEST(Acct, SourcesStopAtTheirCapButCountingGoesOn) {
  Acct a(by_path);
  for (std::size_t i = 0; i < MAX_SOURCES; ++i)
    a.add("https://e.com/a.css", "resource", 1, "s" + std::to_string(i));
  // The table of sources is full here, so a new name is left out, while s7 is already in it and
  // rises to 2. Both calls still raise n, which gives the + 2 below.
  a.add("https://e.com/a.css", "resource", 1, "new source");
  a.add("https://e.com/a.css", "resource", 1, "s7");
  EXPECT_EQ(a.src("files").size(), MAX_SOURCES);
  EXPECT_FALSE(a.src("files").has("new source"));
  EXPECT_EQ(a.src("files").get("s7"), 2);
  EXPECT_EQ(a.n().get("files"), static_cast<std::int64_t>(MAX_SOURCES) + 2);
}

TEST(Acct, SubkindsStopAtTheirCapOnATrapSite) {
  // Every calendar page names a new parameter set: the distinct subkinds
  // are capped, n goes on, and the report's "more" is a floor.
  Acct a(by_path);
  for (std::size_t i = 0; i < MAX_SUBKINDS + 50; ++i)
    a.add("https://e.com/p?k" + std::to_string(i) + "=1", "html", 1, "");
  EXPECT_EQ(a.sub("params").size(), MAX_SUBKINDS);
  EXPECT_EQ(a.n().get("params"), static_cast<std::int64_t>(MAX_SUBKINDS) + 50);
  Json r = a.report({});
  // A row lists six subkinds, and "more" holds the rest of those kept. The 50 that came after the
  // cap are missing from it.
  EXPECT_EQ(r["rows"][0]["more"], static_cast<std::int64_t>(MAX_SUBKINDS) - 6);
}

TEST(Acct, DepthAndFirstSeen) {
  Acct a(by_path);
  a.add("https://e.com/a", "html", 3, "", 5);
  a.add("https://e.com/b", "html", 0, "", 9);
  a.add("https://e.com/c", "html", 1, "");
  // depth keeps the largest value seen and first the earliest time: 5 out of 5 and 9. The third
  // add gives no time and does not disturb it.
  EXPECT_EQ(a.depth("pages"), 3);
  EXPECT_EQ(a.first("pages"), 5.0);
  // A time of 0 counts as not given and the current time is used, in Unix seconds, hence a value
  // above 1e9.
  a.add("https://e.com/c.css", "resource", 1, "", 0);
  EXPECT_GT(*a.first("files"), 1e9);
}

TEST(Acct, FetchOutcomes) {
  struct Case {
    const char* kind;
    // Without a status there was no answer: the outcome is "none" and got stays 0. A 404 or 503 is
    // an answer and does raise got.
    std::optional<long long> status;
    const char* ctype;
    const char* outcome;  // "" for none
    int got;
  };
  const Case cases[] = {
      {"html", std::nullopt, "", "none", 0},
      {"html", 301, "", "redirect", 1},
      {"html", 304, "", "redirect", 1},
      {"html", 404, "", "4xx", 1},
      {"html", 503, "", "5xx", 1},
      {"html", 200, "application/pdf", "file", 1},
      {"html", 200, "text/html", "", 1},
      {"html", 200, "application/xhtml+xml", "", 1},
      {"resource", 200, "application/pdf", "", 1},
      {"html", 200, "", "", 1},
      {"html", 204, "", "", 1},
  };
  for (const auto& c : cases) {
    Acct a(by_path);
    // The resource case needs a .pdf address so that classify makes it a document. A PDF is
    // expected there and has no outcome, but the same type for an html address gives "file".
    std::string u = c.kind == std::string("html") ? "https://e.com/p" : "https://e.com/p.pdf";
    a.fetched(u, c.kind, 1, c.status, c.ctype);
    // fetched counts under the kind that classify finds, so the test looks it up in the same way.
    // A new Acct for each case keeps the counts from adding up.
    std::string k = classify(u, c.kind, 1).first;
    EXPECT_EQ(a.got().get(k), c.got) << c.kind << " " << c.status.value_or(-1);
    // This tests the first character, not the pointer, so an empty text takes the else branch.
    if (*c.outcome)
      EXPECT_EQ(a.out(k).items(),
                (std::vector<std::pair<std::string, std::int64_t>>{{c.outcome, 1}}));
    else
      EXPECT_TRUE(a.out(k).empty()) << c.status.value_or(-1) << " " << c.ctype;
  }
}

TEST(Acct, GroupNamesSourcesAndCachesTheRest) {
  int calls = 0;
  Acct a([&](std::string_view u) {
    ++calls;
    // The group is the last character of the address, enough to tell the results apart.
    return "/g/" + std::string(u.substr(u.size() - 1));
  });
  EXPECT_EQ(a.group("sitemap"), "XML Sitemaps");
  EXPECT_EQ(a.group(""), "start URL");
  // shapes names these two sources differently: "URL list" and "chosen folders".
  EXPECT_EQ(a.group("watch"), "watch");
  EXPECT_EQ(a.group("section"), "section");
  EXPECT_EQ(a.group("https://e.com/x"), "/g/x");
  EXPECT_EQ(a.group("https://e.com/x"), "/g/x");
  // The four named sources do not reach the function, and the second lookup of x comes from the
  // cache, which leaves one call.
  EXPECT_EQ(calls, 1);
  // The cache keeps the 8192 most recently used results.
  for (std::size_t i = 0; i < GROUP_CACHE; ++i) a.group("https://e.com/" + std::to_string(i));
  int before = calls;
  a.group("https://e.com/x");  // pushed out
  a.group("https://e.com/8191");
  // x was older than the 8192 addresses of the loop and is worked out again, while 8191 was the
  // last of them and is still held. Two lookups therefore cost one call.
  EXPECT_EQ(calls, before + 1);
}

// Gives each test a database of five addresses, of which two have a response, and deletes the file
// afterwards.
class Rebuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side from sharing a file.
    path_ = std::filesystem::temp_directory_path() /
            ("acct-rebuild-" + std::to_string(::getpid()) + ".sqlite");
    // A file left behind by a run that was cut short would make CREATE TABLE fail.
    std::filesystem::remove(path_);
    sql::Db db(path_);
    db.script(
        "CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, "
        "state TEXT);"
        "CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT);"
        "INSERT INTO urls VALUES('https://e.com/', 'html', 0, '', 'fetched'),"
        "('https://e.com/a?x=1', 'html', 1, 'https://e.com/', 'failed'),"
        "('https://e.com/b.pdf', 'html', 1, 'https://e.com/', 'fetched'),"
        "('https://e.com/c.css', 'resource', 1, 'https://e.com/', 'queued'),"
        "('https://e.com/gone', 'html', 1, 'sitemap', 'fetched');"
        "INSERT INTO responses VALUES('https://e.com/', 200, 'text/html'),"
        "('https://e.com/b.pdf', 200, 'application/pdf');");
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
};

TEST_F(Rebuild, CountsEveryRowAndStartsANewPeriod) {
  sql::Db db(path_);
  Acct a(by_path);
  a.rebuild(db);
  // Three rows are pages, since b.pdf was found as html, one is a parameter address and one a
  // stylesheet. Rows count whatever their state is.
  EXPECT_EQ(a.n().total(), 5);
  // rebuild also sets the counts of the last period, otherwise all five old rows would show up as
  // new in the next report.
  EXPECT_EQ(a.was().items(), a.n().items());
  EXPECT_EQ(a.got().get("pages"), 2);  // "gone" has no response row
  EXPECT_EQ(a.out("pages").get("file"), 1);
  // The failed address has no response row and still gets an outcome, but it does not count as
  // got.
  EXPECT_EQ(a.out("params").get("none"), 1);
  EXPECT_EQ(a.got().get("params"), 0);
  a.add("https://e.com/new", "html", 1, "https://e.com/");
  Json r = a.report({});
  EXPECT_EQ(r["rows"][0]["b"], "pages");
  EXPECT_EQ(r["rows"][0]["new"], 1);
  EXPECT_EQ(r["rows"][1]["new"], 0);
}

TEST(Report, EmptyAccount) {
  Acct a(by_path);
  Json r = a.report({});
  EXPECT_EQ(r["total"], 0);
  EXPECT_TRUE(r["rows"].empty());
  EXPECT_GT(r["at"].get<double>(), 1e9);
}

TEST(Report, RowKeysSubsAndMore) {
  Acct a(by_path);
  // Folder i gets i + 1 files with the ending tmp followed by i. That makes eight subkinds with
  // counts from 1 to 8, 36 addresses in all.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j <= i; ++j)
      a.add("https://e.com/f" + std::to_string(i) + "/" + std::to_string(j) + ".tmp" +
                std::to_string(i),
            "resource", 1, "sitemap");
  a.add("https://e.com/", "html", 0, "");
  a.add("https://e.com/p", "html", 1, "sitemap");
  a.fetched("https://e.com/", "html", 0, 200, "text/html");
  Counter q;
  q.add("pages", 5);
  // A kind the account does not know gets no row, so the report still has two.
  q.add("nonsense", 3);
  Json r = a.report(q);
  ASSERT_EQ(r["rows"].size(), 2u);
  // The rows do not follow the counts: pages has 2 addresses and stands before other with 36.
  const Json& pages = r["rows"][0];
  std::vector<std::string> keys;
  for (const auto& [k, v] : pages.items()) keys.push_back(k);
  // The vector comparison checks the order of the keys as well as their names.
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "n", "got", "q", "new", "subs", "more", "src",
                                            "pages", "ex", "out", "depth", "first", "rel"}));
  EXPECT_EQ(pages["q"], 5);  // not clamped to the URLs not fetched
  EXPECT_EQ(pages["got"], 1);
  EXPECT_EQ(pages["pages"], 1);  // the start URL counts, the sitemap does not
  // Each entry holds the shape, the URLs found through it, the number of sources and an example,
  // which is empty for sources that are not addresses.
  EXPECT_EQ(pages["src"], Json::parse(R"([["start URL",1,1,""],["XML Sitemaps",1,1,""]])"));
  EXPECT_TRUE(pages["rel"].is_null());
  const Json& other = r["rows"][1];
  EXPECT_EQ(other["b"], "other");
  EXPECT_EQ(other["subs"].size(), 6u);
  EXPECT_EQ(other["more"], 2);
  // The largest subkind comes first, with the first address counted for it as its example. Six of
  // the eight are listed, so "more" is 2.
  EXPECT_EQ(other["subs"][0], Json::parse(R"(["tmp7", 8, "https://e.com/f7/0.tmp7"])"));
  EXPECT_EQ(other["q"], 0);
  Json again = a.report(q);
  // The first report closed the period and nothing was added since.
  EXPECT_EQ(again["rows"][0]["new"], 0);
  EXPECT_EQ(again["rows"][1]["new"], 0);
}

TEST(Report, RelativeCopiesAndListSource) {
  Acct a(by_path);
  for (int folder = 0; folder < 4; ++folder)
    for (int file = 0; file < 3; ++file)
      a.add(
          "https://e.com/p" + std::to_string(folder) + "/assets/f" + std::to_string(file) + ".css",
          "resource", 1, "list");
  Json row = a.report({})["rows"][0];
  // Four folders hold the same three files: 12 copies of 3 files.
  EXPECT_EQ(row["rel"], Json::parse("[12, 3]"));
  // "list" counts as a page here, unlike "sitemap" in the test above.
  EXPECT_EQ(row["pages"], 1);
}

}  // namespace
}  // namespace zelto::acct
