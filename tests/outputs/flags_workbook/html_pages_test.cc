// The HTML Pages workbook: its rules as tables, and whole workbooks built
// from hand-made runs by the command line, read back with openpyxl
// (Debian's python3-openpyxl) and unzipped to look at the sheet's XML.
#include <gtest/gtest.h>
#include <algorithm>

#include "core/files.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "run_folder.h"
#include "workbook_io.h"

namespace zelto::xlsx {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;

using testing::quote;
using testing::Ran;
using testing::run_cmd;
using testing::xlsx;

// The one sheet of an HTML Pages workbook, with the file's formula count.
Json read_back(const fs::path& file) {
  // The reader's JSON holds tabs by name, so the first name in "sheets" picks the tab. The
  // book-wide sheet list and formula count are copied into it, and the tests then need only one
  // object.
  Json all = testing::read_back(file);
  Json tab = all["tabs"][all["sheets"][0].get<std::string>()];
  tab["sheets"] = all["sheets"];
  tab["formulas"] = all["formulas"];
  // Each conditional format becomes one string, range then type then quoted formulas, such as
  // "N2:N6 cellIs ['0']". Sorting them lets a test compare the whole list whatever order the file
  // stores them in.
  Json rules = Json::array();
  for (const auto& r : tab["rules"]) {
    std::string f;
    for (const auto& x : r["formula"]) f += (f.empty() ? "'" : ", '") + x.get<std::string>() + "'";
    rules.push_back(r["range"].get<std::string>() + " " + r["type"].get<std::string>() + " [" + f +
                    "]");
  }
  std::sort(rules.begin(), rules.end());
  tab["rules"] = rules;
  return tab;
}

TEST(XlsxRules, WholeNumbersAsTheSheetReadsThem) {
  // Numbers are cut toward zero, so -3.7 gives -3 and not -4. A text turns into a number only when
  // all of it is a whole number, with spaces around it or a plus sign allowed: " -42 " gives -42
  // while "4.5" stays a text. An empty text becomes null.
  const std::pair<Json, Json> cases[] = {
      {7, 7},        {12.9, 12},         {-3.7, -3}, {" -42 ", -42},   {"4.5", "4.5"},
      {"", nullptr}, {nullptr, nullptr}, {true, 1},  {"word", "word"}, {"+5", 5}};
  for (const auto& [in, want] : cases) EXPECT_EQ(to_int(in), want) << dumps(in);
}

// Robots is judged before the canonical, so a noindex page with a foreign canonical says noindex.
// "none" counts only as a directive of its own, not as the value in max-image-preview:none. A
// canonical may differ from the address by a trailing slash, but not by letter case or scheme, and
// a relative one is not resolved first.
TEST(XlsxRules, IndexabilityWords) {
  struct Case {
    const char* robots;
    const char* canonical;
    const char* want;
  } cases[] = {
      {"NOINDEX, FOLLOW", "", "No: noindex"},
      {"noindex", "https://other.test/", "No: noindex"},
      {"none", "", "No: noindex"},  // noindex and nofollow both
      {"index, max-image-preview:none", "", "Yes"},
      {"", "https://shop.test/a/", "Yes"},
      {"", "https://shop.test/A", "No: canonicalized"},
      {"", "http://shop.test/a", "No: canonicalized"},
      {"", "/a", "No: canonicalized"},
  };
  for (const auto& c : cases) {
    Json p{{"url", "https://shop.test/a"}, {"robots", c.robots}, {"canonical", c.canonical}};
    EXPECT_EQ(indexable(p), c.want) << c.robots << " " << c.canonical;
  }
}

TEST(XlsxRules, SiteTextAndFileNames) {
  EXPECT_EQ(site_text("https://shop.test:8443/de/"), "shop.test:8443/de");
  EXPECT_EQ(site_text(nullptr), "");
  // The scheme goes wherever it stands, also inside the query, and the slash at the very end goes
  // too.
  EXPECT_EQ(site_text("https://shop.test/?next=http://x.test/"), "shop.test/?next=x.test");
  // Characters that don't belong in a file name turn into spaces, and a run of them gives one
  // space. With nothing left, the name falls back to "crawl".
  EXPECT_EQ(fname("shop.test:8443/de"), "shop.test 8443 de");
  EXPECT_EQ(fname(""), "crawl");
  EXPECT_EQ(fname(" \t "), "crawl");
  EXPECT_EQ(fname("one<>two"), "one two");
  EXPECT_EQ(fname("Shop.Test"), "Shop.Test");
}

// GoogleTest builds a new fixture for each test, so a page one test adds to the run is not there
// for the next.
class HtmlWorkbook : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = r.run.parent_path() / "out";
    fs::create_directories(dir);
    r.setting("start", "https://shop.test/");
    // Seven pages, of which five belong in the workbook: the PDF is not HTML and /old answered
    // 301. The content type may carry a charset or be XHTML. Four titles begin with =, +, - or @,
    // the signs a spreadsheet may take for the start of a formula.
    r.page("https://shop.test/", 200, "text/html; charset=utf-8", "Home");
    r.page("https://shop.test/formula", 200, "text/html", "=IMPORTXML(\"http://x\",\"//a\")");
    r.page("https://shop.test/plus", 200, "application/xhtml+xml", "+1 offer");
    r.page("https://shop.test/minus", 200, "text/html", "-50% sale");
    r.page("https://shop.test/at", 200, "text/html", "@home");
    r.page("https://shop.test/doc.pdf", 200, "application/pdf", "PDF");
    r.page("https://shop.test/old", 301, "text/html", "Moved");
    r.sql(
        "UPDATE responses SET description='=1+1', h1='@x', canonical='https://shop.test/plus/' "
        "WHERE url='https://shop.test/plus'");
    r.sql("UPDATE responses SET robots='NOINDEX' WHERE url='https://shop.test/at'");
    // The same link three times counts as three. By address /at would come before /minus, so the
    // expected order holds only if repeats are counted.
    for (int i = 0; i < 3; ++i) r.link("https://shop.test/", "https://shop.test/minus");
    r.link("https://shop.test/", "https://shop.test/at");
    r.check("AB-001", 2, 5, 0);
    // A "fail" is counted under Must Fix Flags, an "advisory" under Review Flags.
    r.finding("AB-001", "https://shop.test/minus", "fail");
    r.finding("AB-001", "https://shop.test/at", "advisory");
  }
  RunFolder r;
  fs::path dir;
};

TEST_F(HtmlWorkbook, CrawledTextsStayTextAndRowsRunByClicksThenLinks) {
  Ran ran = xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()), dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  fs::path file = dir / "HTML Pages - shop.test.xlsx";
  // Standard output is compared whole, so one JSON line and nothing else may be printed.
  EXPECT_EQ(ran.out, "{\"file\": " + dumps(file.string()) +
                         ", \"html_pages\": 5, \"site\": \"shop.test\"}\n");
  Json wb = read_back(file);
  EXPECT_EQ(wb["sheets"], Json::array({"HTML Pages"}));
  EXPECT_EQ(wb["formulas"], 0) << "no cell of a crawled text is a formula";
  const Json& rows = wb["rows"];
  const Json head =
      Json::array({"URL", "Title", "Title Length", "Meta Description", "Meta Description Length",
                   "H1", "Canonical", "Indexable", "Crawl Depth", "Inlinks", "In XML Sitemap",
                   "Size (Bytes)", "Response Time (ms)", "Must Fix Flags", "Review Flags"});
  EXPECT_EQ(rows[0], head);
  std::vector<std::string> order;
  // The first row with an empty URL cell ends the pages, which keeps the closing note out of the
  // list.
  for (std::size_t i = 1; i < rows.size() && !rows[i][0].is_null(); ++i)
    order.push_back(rows[i][0]);
  // The fixture sets no clicks, so links decide: /minus has 3, /at has 1, and the other three have
  // none and run by address.
  EXPECT_EQ(order, (std::vector<std::string>{"https://shop.test/minus", "https://shop.test/at",
                                             "https://shop.test/", "https://shop.test/formula",
                                             "https://shop.test/plus"}))
      << "most links first, then by address";
  // rows[0] is the head, so rows[4] is the fourth page, /formula, and stands in sheet row 5.
  EXPECT_EQ(rows[4][1], "=IMPORTXML(\"http://x\",\"//a\")");
  EXPECT_EQ(rows[4][2], 28);
  EXPECT_EQ(rows[5][1], "+1 offer");
  EXPECT_EQ(rows[5][3], "=1+1");
  EXPECT_EQ(rows[5][5], "@x");
  EXPECT_EQ(rows[5][7], "Yes") << "canonical with a trailing slash";
  EXPECT_EQ(rows[2][7], "No: noindex");
  EXPECT_EQ(rows[1][13], 1) << "must fix on /minus";
  EXPECT_EQ(rows[2][14], 1) << "advisory counts as review";
  EXPECT_EQ(rows[3][13], 0);
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(wb["types"][i][1], "s") << "row " << i + 1;
  EXPECT_EQ(wb["links"]["A2"], "https://shop.test/minus");
  EXPECT_EQ(wb["freeze"], "B2");
  // The filter spans the 15 columns and the head plus five pages, and stops before the empty row
  // and the note.
  EXPECT_EQ(wb["filter"], "A1:O6");
  // The first rule looks only at the first two letters, so it catches both "No: noindex" and "No:
  // canonicalized".
  const Json rules = Json::array({"H2:H6 expression ['LEFT($H2,2)=\"No\"']", "N2:N6 cellIs ['0']"});
  EXPECT_EQ(wb["rules"], rules);
  EXPECT_EQ(wb["tab"], "FF2FA66A");
  EXPECT_EQ(rows.back()[0],
            "5 of 5 HTML pages that answered 200, every one, the most clicked then the most "
            "linked first.");
  EXPECT_TRUE(rows[rows.size() - 2][0].is_null()) << "an empty row before the note";
  EXPECT_FALSE(fs::exists(dir / "dl")) << "--out given: the downloads folder is not used";
}

// LibreOffice opens the workbook without repair and shows every cell as
// openpyxl reads it: the formula-looking titles literally.
TEST_F(HtmlWorkbook, LibreOfficeShowsWhatOpenpyxlReads) {
  Ran ran =
      xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()) + " --name lo.xlsx", dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::string why;
  EXPECT_TRUE(testing::libreoffice_agrees(dir / "lo.xlsx", dir, why)) << why;
}

TEST_F(HtmlWorkbook, TheRowCapComesFromTheEnvironmentAndABadOneIsNamed) {
  // The last argument sets an environment variable for this one command.
  Ran capped =
      xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()) + " --name capped.xlsx",
           dir, "ZELTO_XLSX_HTML_CAP=2");
  ASSERT_EQ(capped.status, 0) << capped.err;
  Json wb = read_back(dir / "capped.xlsx");
  EXPECT_EQ(wb["rows"].size(), 5u) << "head, two pages, an empty row, the note";
  // A capped sheet drops "every one" from its note and says where the full list can be had.
  EXPECT_EQ(wb["rows"].back()[0],
            "2 of 5 HTML pages that answered 200, the most clicked then the most linked first. "
            "Every URL: Export, Crawl Tables (CSV).");
  // A cap must be a whole number. The run stops with status 1, not the 2 of a usage error, names
  // the variable and prints no result.
  Ran bad = xlsx(quote(r.run.string()) + " --html --out " + quote(dir.string()), dir,
                 "ZELTO_XLSX_HTML_CAP=2.5");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("ZELTO_XLSX_HTML_CAP"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
}

TEST_F(HtmlWorkbook, ExcelLimitsCutLongTextsAndKeepLongUrlsAsText) {
  // The address is 18 + 2,100 = 2,118 characters, over the 2,079 Excel takes in a link. The title
  // of 40,000 is over the 32,767 a cell can hold.
  std::string long_url = "https://shop.test/" + std::string(2100, 'a');
  r.page(long_url, 200, "text/html", std::string(40000, 'x'));
  Ran ran = xlsx(quote(r.run.string()) + " --html", dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  fs::path file = dir / "dl" / "HTML Pages - shop.test.xlsx";
  ASSERT_TRUE(fs::exists(file)) << "no --out: the downloads folder";
  Json wb = read_back(file);
  for (const auto& row : wb["rows"]) {
    if (row[0] != long_url) continue;
    std::string title = row[1];
    // The ellipsis is one character but three bytes in UTF-8, and size() counts bytes: 32,766 + 1
    // fills the cell's limit, while the string measures 32,769.
    EXPECT_EQ(title.size(), 32766u + 3u) << "32,766 letters and the ellipsis";
    EXPECT_EQ(title.substr(title.size() - 3), "\xe2\x80\xa6");
  }
  for (const auto& [cell, target] : wb["links"].items()) EXPECT_NE(target, long_url) << cell;
  for (const auto& e : fs::directory_iterator(dir / "dl")) {
    // rfind with position 0 can match only at the start, so this asks whether the name begins with
    // ".~".
    EXPECT_EQ(e.path().filename().string().rfind(".~", 0), std::string::npos)
        << "no temporary file left";
  }
}

TEST_F(HtmlWorkbook, UsageErrorsEndWithStatusTwo) {
  EXPECT_EQ(xlsx("", dir).status, 2) << "no run";
  EXPECT_EQ(xlsx(quote(r.run.string()) + " --colour", dir).status, 2) << "an unknown option";
}

}  // namespace
}  // namespace zelto::xlsx
