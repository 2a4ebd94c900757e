// ledger.json and pages.csv, checked against python3's json and csv modules.
#include "crawl/crawler/store/ledger.h"
#include "core/files.h"
#include "core/json.h"
#include "crawl/crawler/store/finish.h"
#include "crawl/crawler/store/pages_csv.h"
#include "finish_fixture.h"

using zelto::Json;
using zelto::crawl::PackFigures;
using zelto::crawl::write_ledger;

namespace {

// Builds small crawl databases by hand, runs the ledger and CSV writers over them, and checks both
// the JSON they return and the files they write. The fixture puts rows straight into the tables
// that are compared: fetched pages on one side, sitemap entries on the other. Settings stay in the
// store between calls, so a test that changes the mode and writes the ledger again still has the
// earlier settings in force. The tests that need python3 as a second reader skip themselves when
// this probe's exit status is not zero.
bool have_python() {
  return std::system("python3 -c 1 >/dev/null 2>&1") == 0;
}

}  // namespace

class LedgerTest : public RunFolder {
 protected:
  // A fetched page needs a urls row, which carries its state, and a responses row, which carries
  // its status and type. The failed pages further down get only the first.
  void page(const std::string& url, int status = 200, const std::string& type = "text/html") {
    store->add_url(url, "html", 1, "");
    store->set_state(url, "fetched", std::to_string(status));
    store->db.execute("INSERT INTO responses(url,status,content_type) VALUES(?,?,?)",
                      {url, status, type});
  }
  void listed(const std::string& url) {
    store->db.execute("INSERT INTO sitemap_entries VALUES('https://site.test/sitemap.xml', ?)",
                      {url});
  }
  // The JSON is returned and also written to ledger.json under out, so a test can look at either.
  // The packing figures are all at their defaults here.
  Json ledger() { return write_ledger(*store, out, "https://site.test/", PackFigures{}); }
};

TEST_F(LedgerTest, CompletenessCountsFailuresAndSitemapOnlyPages) {
  for (int i = 0; i < 90; ++i) page("https://site.test/p" + std::to_string(i));
  for (int i = 0; i < 5; ++i) {
    std::string url = "https://site.test/f" + std::to_string(i);
    store->add_url(url, "html", 1, "");
    store->set_state(url, "failed", "ReadTimeout");
  }
  for (int i = 0; i < 5; ++i) listed("https://site.test/only" + std::to_string(i));
  listed("https://site.test/p1");
  listed("https://site.test/style.css");  // files are not pages
  Json l = ledger();
  // 90 fetched pages over 90 fetched, 5 failed and 5 known only from the sitemap: 90 / 100.
  EXPECT_EQ(l["completeness_score"].get<double>(), 0.9);
  EXPECT_EQ(l["sitemap_urls"], 6);
  EXPECT_EQ(l["sitemap_only"].size(), 5u);
  // p1 is both fetched and listed, so it leaves 89 of the 90 pages as crawl only. It is also the
  // sixth sitemap address beside the five unfetched ones; style.css is in neither count.
  EXPECT_EQ(l["crawl_only"].size(), 89u);
  EXPECT_EQ(l["html_failed"], 5);
  EXPECT_EQ(l["states"]["fetched"], 90);
  // The fixture sets the start and the finish 123.46 seconds apart, and the ledger rounds to one
  // decimal.
  EXPECT_EQ(l["seconds"].get<double>(), 123.5);
  // Both keys are optional: the first needs its setting, the second needs sample mode.
  EXPECT_FALSE(l.contains("resources_skipped"));
  EXPECT_FALSE(l.contains("sample"));
}

TEST_F(LedgerTest, ModesAndSections) {
  page("https://site.test/blog/a");
  listed("https://site.test/shop/x");
  listed("https://site.test/news/y");
  store->setting("sections", "/blog/,/news/");
  Json full = ledger();
  EXPECT_EQ(full["sitemap_urls"], 1);  // /shop/ is outside the sections
  EXPECT_EQ(full["sitemap_only"], Json::array({"https://site.test/news/y"}));

  // The sections setting is still in force, so the only change from the ledger above is the mode.
  // /news/y, which was sitemap only a moment ago, is no longer reported.
  store->setting("mode", "sample");
  Json sample = ledger();
  EXPECT_TRUE(sample["completeness_score"].is_null());
  EXPECT_EQ(sample["sample"], Json::object());
  EXPECT_EQ(sample["sitemap_only"], Json::array());
  std::vector<std::string> keys;
  // The place of the key matters here and not just its presence, so the keys are collected in the
  // order the object holds them.
  for (auto& [k, v] : sample.items()) keys.push_back(k);
  auto at = std::find(keys.begin(), keys.end(), "sample");
  // This has to stop the test, because the lines below step to the neighbours of the position
  // found and would read past the vector if the key were absent.
  ASSERT_NE(at, keys.end());
  EXPECT_EQ(*(at - 1), "completeness_score");
  EXPECT_EQ(*(at + 1), "bodies");

  store->setting("mode", "list");
  store->setting("resources_skipped", "7");
  Json list = ledger();
  // /blog/a is crawled and on no sitemap, yet list mode reports no crawl-only pages. The skipped
  // count is stored as the text "7" and comes out as a number.
  EXPECT_EQ(list["crawl_only"], Json::array());
  EXPECT_EQ(list["resources_skipped"], 7);
}

// Past the 5,000 addresses a list shows, the lists stay in byte order and
// every page only the sitemaps list still counts against completeness.
TEST_F(LedgerTest, LongListsKeepByteOrderAndCountEveryPage) {
  struct Case {
    int only_listed, only_crawled, both;
    // The lists are cut at 5,000 entries, but sitemap_urls and the score count everything. In the
    // first case 3 pages are fetched and 5,003 + 1 addresses are sitemap only, so the score is 3 /
    // 5,007, which rounds to 0.0006. In the second it is 5,001 / 5,004, or 0.9994.
    std::size_t shown_listed, shown_crawled;
    std::int64_t sitemap_urls;
    double score;
    std::string first_listed;  // the first "sitemap only" address, in byte order
  };
  const Case cases[] = {
      // The page named with raw bytes is listed percent-encoded, so it is
      // both crawled only and listed only.
      {5003, 2, 1, 5000, 3, 5004, 0.0006, "https://site.test/%C3%A90"},
      {3, 5001, 0, 3, 5000, 3, 0.9994, "https://site.test/l/0"},
      {0, 4, 0, 0, 0, 0, 1.0, ""},  // no sitemap: nothing is "crawl only"
  };
  for (const Case& c : cases) {
    // The cases share one store, so all three tables are emptied first; otherwise pages of the
    // case before would be counted again.
    store->db.execute("DELETE FROM responses");
    store->db.execute("DELETE FROM urls");
    store->db.execute("DELETE FROM sitemap_entries");
    // Written out of order, in two forms that normalise alike, and with
    // bytes above ASCII, which sort after every ASCII letter.
    for (int i = c.only_listed - 1; i >= 0; --i) {
      listed("https://site.test/l/" + std::to_string(i));
      // Every thousandth address is listed a second time with the host in capitals. With 5,003
      // addresses that adds six rows, and sitemap_urls must still be 5,004.
      if (i % 1000 == 0) listed("https://SITE.test/l/" + std::to_string(i));
    }
    for (int i = c.only_crawled - 1; i >= 0; --i) page("https://site.test/c/" + std::to_string(i));
    for (int i = 0; i < c.both; ++i) {
      page("https://site.test/\xC3\xA9" + std::to_string(i));
      listed("https://site.test/\xC3\xA9" + std::to_string(i));
    }
    Json l = ledger();
    EXPECT_EQ(l["sitemap_urls"], c.sitemap_urls);
    // The sizes are asserted because the first entry is read by index further down.
    ASSERT_EQ(l["sitemap_only"].size(), c.shown_listed);
    ASSERT_EQ(l["crawl_only"].size(), c.shown_crawled);
    for (const char* key : {"sitemap_only", "crawl_only"}) {
      const Json& list = l[key];
      // Starting at 1 lets an empty list pass without a comparison. The strict "less than" also
      // rules out duplicates, and std::string compares bytes as unsigned, so bytes above 0x7F sort
      // last.
      for (std::size_t i = 1; i < list.size(); ++i)
        ASSERT_LT(list[i - 1].get<std::string>(), list[i].get<std::string>()) << key << " " << i;
    }
    // The case without a sitemap has an empty list and so no first entry. In the first case the
    // percent-encoded address leads because "%" sorts before "l".
    if (c.shown_listed) {
      EXPECT_EQ(l["sitemap_only"][0], c.first_listed);
    }
    EXPECT_NEAR(l["completeness_score"].get<double>(), c.score, 1e-9);
  }
}

TEST_F(LedgerTest, NoPagesAtAllScoresZeroPointZero) {
  Json l = ledger();
  // With no pages the score would be 0 / 0 and is given as zero instead. It is compared as text
  // because a comparison of numbers would not tell 0 from 0.0.
  EXPECT_EQ(zelto::dumps(l["completeness_score"]), "0.0");
}

TEST_F(LedgerTest, ResumedSaveCarriesRawBytesOver) {
  zelto::write_atomic(out / "ledger.json", R"({"bodies_raw_bytes": 1000})");
  PackFigures f;
  f.resumed = true;
  f.raw_bytes = 500;
  // The 1,000 bytes in the earlier ledger are added to the 500 packed now. The call also replaces
  // ledger.json, which is why the file is written afresh for the second half.
  EXPECT_EQ(write_ledger(*store, out, "s", f)["bodies_raw_bytes"], 1500);
  // An earlier ledger that cannot be parsed adds nothing, and the save goes on with its own 500.
  zelto::write_atomic(out / "ledger.json", "not json");
  EXPECT_EQ(write_ledger(*store, out, "s", f)["bodies_raw_bytes"], 500);
}

TEST_F(LedgerTest, FileMatchesPythonsJsonDump) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed";
  page("https://site.test/caf\xC3\xA9");
  listed("https://site.test/\xE6\x97\xA5");
  // Without this setting the optional resources_skipped key would be missing and the key list
  // below would not match.
  store->setting("resources_skipped", "4");
  ledger();
  // The keys in the order readers of the file rely on.
  const std::vector<std::string> keys = {"start",
                                         "user_agent",
                                         "mode",
                                         "states",
                                         "html_200",
                                         "html_failed",
                                         "sitemap_urls",
                                         "sitemap_only",
                                         "crawl_only",
                                         "completeness_score",
                                         "bodies",
                                         "bodies_raw_bytes",
                                         "bodies_zst_bytes",
                                         "dictionary",
                                         "roundtrip_failures",
                                         "resources_skipped",
                                         "seconds"};
  // The same names are built up in two forms: joined by spaces, as python3 prints them below, and
  // as the inside of a Python list, where the trailing comma is allowed.
  std::string want_keys, listed_keys;
  for (const auto& k : keys) {
    want_keys += (want_keys.empty() ? "" : " ") + k;
    listed_keys += "'" + k + "',";
  }
  std::string file = (out / "ledger.json").string();
  // The hook makes python3 return each object as a list of pairs instead of a dict, so the keys
  // come back as the file has them, and a key written twice would show up twice.
  std::string in_file = run(
      "python3 -c \"import json,sys; print(' '.join(k for k, _ in json.load("
      "open(sys.argv[1],encoding='utf-8'), object_pairs_hook=lambda pairs: pairs)), end='')\" '" +
      file + "'");
  EXPECT_EQ(in_file, want_keys);
  // python3 lays the values out in that order; the file must be that dump.
  std::string python =
      run("python3 -c \"import json,sys; o=json.load(open(sys.argv[1],encoding='utf-8')); "
          "d={k: o[k] for k in [" +
          listed_keys +
          "]}; "
          "sys.stdout.write(json.dumps(d, indent=1, ensure_ascii=True))\" '" +
          file + "'");
  // The comparison is byte for byte: indent of one space, escapes for characters above ASCII, and
  // no newline at the end, since json.dumps writes none.
  EXPECT_EQ(zelto::read_file(file), python);
}

TEST_F(LedgerTest, PagesCsvRoundTripsThroughPythonsCsvModule) {
  if (!have_python()) GTEST_SKIP() << "python3 is not installed";
  page("https://site.test/b");
  page("https://site.test/a");
  page("https://site.test/B");
  // Each value needs its own care in a CSV file: commas with quotes, a line break inside a field,
  // and a leading "=" that a spreadsheet would run as a formula.
  store->db.execute(
      "UPDATE responses SET title=?, description=?, h1=?, ms=12 WHERE url='https://site.test/a'",
      {"Teas, \"green\" and black", "line one\nline two", "=HYPERLINK(\"http://evil\")"});
  // Three identical rows from /b and one from /B. The inlinks column counts rows, not distinct
  // sources, so /a gets 3 + 1 = 4.
  for (int i = 0; i < 3; ++i)
    store->db.execute(
        "INSERT INTO links(src,dst) VALUES('https://site.test/b','https://site.test/a')");
  store->db.execute(
      "INSERT INTO links(src,dst) VALUES('https://site.test/B','https://site.test/a')");
  zelto::crawl::write_pages_csv(*store, out);
  // The rows come back as JSON so that the line break inside a field survives the pipe. Opening
  // with newline='' leaves line breaks inside fields to the csv module.
  std::string rows =
      run("python3 -c \"import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
          "newline='', encoding='utf-8')))))\" '" +
          (out / "pages.csv").string() + "'");
  Json parsed = zelto::loads(rows);
  // One heading row and three pages.
  ASSERT_EQ(parsed.size(), 4u);
  EXPECT_EQ(parsed[0][11], "inlinks");
  EXPECT_EQ(parsed[1][0], "https://site.test/B");  // byte order: upper case first
  EXPECT_EQ(parsed[2][0], "https://site.test/a");
  EXPECT_EQ(parsed[2][6], "Teas, \"green\" and black");
  EXPECT_EQ(parsed[2][7], "line one\nline two");
  EXPECT_EQ(parsed[2][10], "'=HYPERLINK(\"http://evil\")");  // never a formula
  EXPECT_EQ(parsed[2][11], "4");
  EXPECT_EQ(parsed[2][4], "12");
  EXPECT_EQ(parsed[3][11], "0");
  // Read raw, the file starts with the heading itself, with neither a byte order mark nor quotes
  // before it.
  EXPECT_EQ(zelto::read_file(out / "pages.csv").substr(0, 20), "url,status,content_t");
}
