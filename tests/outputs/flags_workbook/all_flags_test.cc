// The All flags workbook: its filing and naming rules as tables, then whole
// workbooks of hand-made runs built by the command line and in process,
// read back with openpyxl and LibreOffice.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core/files.h"
#include "folders/check_library/check_library.h"
#include "outputs/flags_workbook/all_flags.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "run_folder.h"
#include "workbook_io.h"

namespace zelto::xlsx {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;
using testing::quote;
using testing::Ran;
using testing::xlsx;

// The three escaped bytes are the UTF-8 form of a left arrow. The space after them is needed twice
// over: it parts the arrow from the words, and it ends the last hex escape, which would otherwise
// take the B of Back as one more hex digit.
const std::string BACK = "\xe2\x86\x90 Back to Summary";

// The conditional formats of one range of a read-back sheet, in order.
Json rules_on(const Json& sheet, const std::string& range) {
  Json out = Json::array();
  for (const auto& r : sheet["rules"]) {
    // The range is compared as text, so a rule over A2:H3 is not returned for D2:D3 although it
    // covers those cells. A range without rules gives an empty array, which is why most callers
    // check the size before they read an entry.
    if (r["range"] == range) out.push_back(r);
  }
  return out;
}

// The workbook files every check where the client report does: under the
// check library's category (folders/check_library/categories.h).
TEST(AllFlagsRules, ChecksAreFiledAsTheReportFilesThem) {
  // Besides ordinary records the table holds one without a group, one whose id prefix is in no
  // other row, and one with its group and id in the opposite letter case, so the two functions
  // have to agree on their fallbacks as well.
  const Json checks[] = {
      {{"grp", "hreflang"}, {"check_id", "HR-031"}},
      {{"grp", "reading"}, {"check_id", "TE-029"}},
      {{"grp", "page_basics"}, {"check_id", "ON-014"}},
      {{"grp", "sitemaps"}, {"check_id", "XM-013"}},
      {{"grp", "amp"}, {"check_id", "RE-019"}},
      {{"grp", "emerging"}, {"check_id", "ZZ-1"}},
      {{"check_id", "UX-900"}},
      {{"grp", "Reading"}, {"check_id", "on-001"}},
  };
  for (const auto& c : checks) {
    EXPECT_EQ(category(c), library::category(c)) << dumps(c);
  }
  // The loop above proves agreement alone and would pass if both functions gave the same wrong
  // answer, so three answers are written out. With the prefix ZZ the group decides: emerging and
  // links lead to different categories. A group that is not known, with no id, ends in Other.
  EXPECT_EQ(category(Json{{"grp", "emerging"}, {"check_id", "ZZ-1"}}), "AI Search");
  EXPECT_EQ(category(Json{{"grp", "links"}, {"check_id", "ZZ-2"}}), "Internal & External Links");
  EXPECT_EQ(category(Json{{"grp", "nothing"}}), "Other");
}

// Each call adds the name it returns to the set it is given, so the calls below depend on their
// order. The names in the set are in lower case, and a new name is compared in that form.
TEST(AllFlagsRules, TabNamesAreShortCleanAndUnique) {
  std::set<std::string> used = {"summary", "all flags"};
  // The colon, the slash and the question mark each become a space, which leaves two spaces after
  // the a. The space that stood for the question mark falls at the end and is trimmed.
  EXPECT_EQ(sheet_name("AB-1", "a: b/c?", used), "AB-1 a  b c");
  // Excel allows 31 characters in a tab name: the id and its space take 5, so 26 of the 40 letters
  // stay.
  EXPECT_EQ(sheet_name("AB-2", std::string(40, 'x'), used), "AB-2 " + std::string(26, 'x'));
  // The cut can fall inside a run of spaces. Id, space and 22 letters make 27 characters, the cut
  // at 31 leaves four of the five spaces, and these are trimmed so that the name does not end in
  // blanks.
  EXPECT_EQ(sheet_name("AB-3", "abcdefghijklmnopqrstuv     tail", used),
            "AB-3 abcdefghijklmnopqrstuv");
  // The number in the brackets is the count of names already in the set: two reserved names and
  // the three made above give 5. The empty title leaves no trailing space after the id.
  EXPECT_EQ(sheet_name("summary", "", used), "summary (5)") << "a reserved name collides";
  EXPECT_EQ(sheet_name("ab-1", "A  B C", used), "ab-1 A  B C (6)")
      << "case does not tell tabs apart";
  // The set holds two names, so the suffix tried is 2, which is free. The size checked afterwards
  // shows that the new name was recorded too; without that, the next tab could be given the same
  // name.
  std::set<std::string> taken = {"x y", "x y (1)"};
  EXPECT_EQ(sheet_name("x", "y", taken), "x y (2)") << "a taken suffix moves on";
  EXPECT_EQ(taken.size(), 3u);
}

// Builds four checks and one row for each, out of order, and reads the ids back after the sort.
TEST(AllFlagsRules, CheckRowsGoBySeverityThenUrlsThenTopicThenId) {
  Json checks = Json::array();
  auto add = [&](const char* id, const char* grp) {
    checks.push_back({{"check_id", id}, {"grp", grp}});
  };
  add("ON-009", "onpage");  // Content
  add("IN-010", "indexation");
  add("IN-9", "indexation");
  add("LI-1", "links");
  // Each row keeps a pointer into the checks array, so all the checks are added before the first
  // row is made. A later push_back could move the array's elements and leave the pointers
  // dangling.
  std::vector<Flagged> rows;
  auto row = [&](int i, const char* sev, int urls) {
    rows.push_back(Flagged{&checks[i], urls, urls, &type_of(sev), {}});
  };
  row(0, "review", 50);
  row(1, "fail", 3);
  row(2, "fail", 3);
  row(3, "fail", 10);
  sort_checks(rows);
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.check->at("check_id"));
  // LI-1 leads the three fails with 10 URLs. IN-010 and IN-9 tie at 3 URLs and share a group, so
  // the id decides, compared as text: the 0 sorts before the 9, although 10 is the larger number.
  // ON-009 comes last in spite of its 50 URLs because severity is looked at first.
  EXPECT_EQ(ids, (std::vector<std::string>{"LI-1", "IN-010", "IN-9", "ON-009"}));
}

TEST(AllFlagsRules, FindingRowsGoByMostClicksThenMostInlinksThenUrl) {
  // The values are chosen so that each key has to decide once: few has the most inlinks but few
  // clicks, linked beats a and b on inlinks at equal clicks, and a and b differ in nothing but the
  // URL.
  const struct {
    const char* url;
    int clicks, inlinks;
  } pages[] = {
      {"https://s.test/few", 3, 50}, {"https://s.test/most", 90, 0},   {"https://s.test/b", 10, 2},
      {"https://s.test/a", 10, 2},   {"https://s.test/linked", 10, 7},
  };
  Json check = {{"check_id", "AB-1"}};
  Json stored = Json::array();
  for (const auto& p : pages) {
    stored.push_back({{"url", p.url}, {"clicks", p.clicks}, {"inlinks", p.inlinks}});
  }
  // The transparent comparator std::less<> lets find take the string_view that by_url receives
  // without first building a string from it.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>, std::less<>> reach;
  // This address is left out of reach on purpose. It stands first in the input, so its place at
  // the end of the result comes from the sort and not from the order of arrival.
  std::vector<FlagRow> rows = {{"https://s.test/unknown", "first", "fail"}};
  for (const auto& p : stored) {
    reach[p["url"].get<std::string>()] = {p["clicks"].get<std::int64_t>(),
                                          p["inlinks"].get<std::int64_t>()};
    rows.push_back({p["url"], "", "fail"});
  }
  // The return type is spelled out so that both branches give a pair by value. An address that is
  // not in the map counts as 0 clicks and 0 inlinks.
  auto by_url = [&](std::string_view url) -> std::pair<std::int64_t, std::int64_t> {
    auto it = reach.find(url);
    return it == reach.end() ? std::pair<std::int64_t, std::int64_t>{0, 0} : it->second;
  };
  // A second finding for an address already listed, told apart by its evidence alone. Clicks,
  // inlinks and URL all tie, so a sort that is not stable could swap the two.
  rows.push_back({"https://s.test/a", "second", "fail"});
  const std::vector<std::string> order = {
      "https://s.test/most", "https://s.test/linked", "https://s.test/a",      "https://s.test/a",
      "https://s.test/b",    "https://s.test/few",    "https://s.test/unknown"};
  // Every row, or the first few of that order; two rows of one address keep
  // the order they came in.
  for (std::int64_t keep : {100, 7, 3, 0}) {
    // order_rows sorts and shortens the vector it is given, so each limit starts from a fresh copy
    // in the original order.
    std::vector<FlagRow> kept = rows;
    order_rows(kept, by_url, keep);
    std::vector<std::string> urls;
    for (const auto& r : kept) urls.push_back(r.url);
    EXPECT_EQ(urls, std::vector<std::string>(order.begin(),
                                             order.begin() + std::min<std::int64_t>(keep, 7)))
        << keep;
    // The two rows of the same address are at positions 2 and 3, so both exist only when at least
    // four rows were kept. With a limit of 3 or 0, reading position 3 would run past the end.
    if (keep >= 4) {
      EXPECT_EQ(kept[2].evidence, "") << "the row that came first";
      EXPECT_EQ(kept[3].evidence, "second");
    }
  }
}

// A run with three flagged checks, tickets, a compared run beside it and
// crawled texts that look like formulas.
class AllFlags : public ::testing::Test {
 protected:
  // Two runs are filled here: r is the one the workbook is made from, and prev is the one it is
  // compared with. The counts set below are what the tests expect back, so a change here moves
  // numbers in several of them.
  void SetUp() override {
    dir = r.run.parent_path() / "out";
    fs::create_directories(dir);
    for (RunFolder* f : {&r, &prev}) {
      f->setting("start", "https://shop.test/");
      f->page("https://shop.test/", 200, "text/html", "Home");
    }
    // The titles begin with =, + and -, characters that a spreadsheet may take as the start of a
    // formula. Of the four pages, b answers 404 and c answers 301, which leaves two for the HTML
    // Pages count.
    r.page("https://shop.test/a", 200, "text/html", "=IMPORTXML(\"http://x\",\"//a\")");
    r.page("https://shop.test/b", 404, "text/html", "+b");
    r.page("https://shop.test/c", 301, "text/html", "-c");
    // The links give c three inlinks and b one, while a has none. With no clicks in the run, these
    // numbers decide the order of the findings within a check.
    for (int i = 0; i < 3; ++i) r.link("https://shop.test/", "https://shop.test/c");
    r.link("https://shop.test/", "https://shop.test/b");
    // Two URLs flagged of four judged, so the coverage is 0.5. The two findings have different
    // severities, so the type of the check as a whole can be told from the type of a row.
    r.check("AB-001", 2, 4, 0);
    r.finding("AB-001", "https://shop.test/a", "fail");
    r.finding("AB-001", "https://shop.test/b", "review");
    // Three URLs are flagged but the number of judged pages is 0, so a coverage would be a
    // division by zero. The Summary has to leave that cell empty.
    r.check("AB-002", 3, 0, 0);
    r.finding("AB-002", "https://shop.test/", "review");
    r.finding("AB-002", "https://shop.test/b", "review");
    r.finding("AB-002", "https://shop.test/c", "review");
    r.check("AB-003", 1, 1, 0);
    // Written by SQL so that the evidence can be set as well: it begins with @, another character
    // that can start a formula.
    r.sql("INSERT INTO findings VALUES('AB-003','https://shop.test/c','@sum(1)','optional')");
    // The same for the title and the rule. The doubled use of the title matters later: the Summary
    // shows it as it is, while the tab name made from it has to lose the characters a tab name
    // cannot hold.
    r.sql(
        "UPDATE checks_run SET title='=HYPERLINK(\"http://x\")', acceptance='-rule', "
        "source='https://learn.test/ab3' WHERE check_id='AB-003'");
    r.sql("UPDATE checks_run SET source='see the handbook' WHERE check_id='AB-001'");
    r.check("AB-004", 0, 4, 0);  // judged, nothing flagged
    r.db.script(
        "CREATE TABLE tickets(key TEXT, check_id TEXT, template TEXT, severity TEXT, urls INT, "
        "state TEXT);"
        "CREATE TABLE templates(name TEXT, skeleton_hash TEXT, pages INT, example TEXT);"
        "CREATE TABLE url_templates(url TEXT, template TEXT);");
    // The ticket is advisory while the check's worst finding is a fail, so the Tickets tab shows
    // whether priority and type are taken from their own sources.
    r.sql("INSERT INTO tickets VALUES('AB-001|/x','AB-001','product','advisory',2,'open')");
    // This ticket is closed, and the next belongs to a check with no findings. Both must be
    // missing from the Tickets tab, which leaves one ticket of the three.
    r.sql("INSERT INTO tickets VALUES('AB-002|/y','AB-002','product','review',2,'closed')");
    r.sql("INSERT INTO tickets VALUES('AB-004|/z','AB-004','product','fail',2,'open')");
    // The group has two pages, a and b, and both are flagged by AB-001, so the ticket's share of
    // the group is 2 of 2, or 1.0.
    r.sql("INSERT INTO templates VALUES('product','h1',2,'https://shop.test/a')");
    r.sql("INSERT INTO url_templates VALUES('https://shop.test/a','product')");
    r.sql("INSERT INTO url_templates VALUES('https://shop.test/b','product')");
    // In the compared run AB-001 flagged one of two judged pages. Its coverage is 0.5 there as
    // well, so the change is 0.0 although the URL count went from 1 to 2. Page b was not flagged
    // there and is therefore new.
    prev.page("https://shop.test/a", 200, "text/html", "A");
    prev.check("AB-001", 1, 2, 0);
    prev.finding("AB-001", "https://shop.test/a", "fail");
    // The database is closed before its file is copied, so that the copy does not miss anything
    // the open connection still holds.
    prev.db.close();
    // The changes file gives the compared run by its folder name, so the copy has to lie beside r
    // under that same name.
    fs::create_directories(r.run.parent_path() / "shop-prev");
    fs::copy_file(prev.run / "crawl.sqlite", r.run.parent_path() / "shop-prev" / "crawl.sqlite");
    r.file("changes.json", R"({"compared_with": "shop-prev"})");
  }

  // A test makes its changes to the run before it calls this, since the workbook is written from
  // what the run holds at that moment. The full and the brief workbook have different file names.
  Json built(bool brief = false) {
    return build(r.run,
                 {.out = dir.string(), .name = brief ? "brief.xlsx" : "all.xlsx", .brief = brief});
  }

  RunFolder r, prev{"shop-prev"};
  fs::path dir;
};

TEST_F(AllFlags, SheetsComeInTheirOrderWithTheSummaryLinkingEachCheck) {
  Json res = built();
  // The three checks with findings count as flags; AB-004 was judged but flagged nothing. The six
  // rows are 2, 3 and 1 findings.
  EXPECT_EQ(res["flags"], 3);
  EXPECT_EQ(res["rows"], 6);
  EXPECT_EQ(res["html_pages"], 2);
  EXPECT_EQ(res["compared_with"], "shop-prev");
  EXPECT_EQ(res["site"], "shop.test");
  Json wb = testing::read_back(dir / "all.xlsx");
  // The tab name of the third check loses the colon and the two slashes, which become three
  // spaces. Quotes, brackets and the equals sign are allowed and stay.
  const std::string t1 = "AB-001 title of AB-001", t2 = "AB-002 title of AB-002",
                    t3 = "AB-003 =HYPERLINK(\"http   x\")";
  EXPECT_EQ(wb["sheets"], Json::array({"Summary", "Tickets", "By Page Group", "HTML Pages",
                                       "Rendering and AI Visibility", "All flags", t1, t2, t3}));
  EXPECT_EQ(wb["formulas"], 0) << "crawled and check texts never become formulas";

  const Json& s = wb["tabs"]["Summary"];
  // The rows of a read-back sheet count from zero and the cell names from one, so rows[1] is the
  // row of B2 and H2, and rows[2] that of H3.
  EXPECT_EQ(s["rows"][0], Json::array({"Category", "Flag", "Coverage", "URLs", "Previous URLs",
                                       "Previous coverage", "Change", "Type", "Pages checked",
                                       "Rule", "Learn more", "Check"}));
  EXPECT_EQ(s["rows"][1], Json::array({"Other", "title of AB-001", 0.5, 2, 1, 0.5, 0.0, "Must Fix",
                                       4, nullptr, "see the handbook", "AB-001"}));
  // AB-002 has more URLs than AB-001, 3 against 2, but severity goes first. Among the two Review
  // checks the URL count decides, so AB-003 with its single URL comes last.
  EXPECT_EQ(s["rows"][2][1], "title of AB-002") << "review after must fix";
  // Every flag that is not Must Fix is "Review", as the window and the PDF
  // report say (it once read "Worth a look" and "Optional" here).
  EXPECT_EQ(s["rows"][2][7], "Review");
  EXPECT_EQ(s["fills"]["H3"], "FFFFF1CC");
  EXPECT_EQ(s["rows"][3][7], "Review");
  EXPECT_EQ(s["fills"]["H4"], "FFFFF1CC");
  EXPECT_TRUE(s["rows"][2][2].is_null()) << "no pages judged: no coverage";
  EXPECT_EQ(s["rows"][2][4], 0) << "compared run did not flag it";
  // In the cell the title keeps its characters and is stored as text, unlike in the tab name,
  // where some of them had to go.
  EXPECT_EQ(s["rows"][3][1], "=HYPERLINK(\"http://x\")");
  EXPECT_EQ(s["rows"][3][9], "-rule");
  EXPECT_EQ(s["links"]["B2"], "#'" + t1 + "'!A1");
  EXPECT_EQ(s["links"]["B4"], "#'" + t3 + "'!A1");
  EXPECT_EQ(s["links"]["K4"], "https://learn.test/ab3");
  EXPECT_FALSE(s["links"].contains("K2")) << "a source that is no address stays text";
  EXPECT_EQ(s["fonts"]["B2"][3], "FF1A56DB");
  EXPECT_EQ(s["fills"]["H2"], "FFF8D7DA");
  EXPECT_EQ(s["fonts"]["H2"][0], true);
  EXPECT_EQ(s["formats"]["C2"], "0.0%");
  EXPECT_EQ(s["formats"]["G2"], "+0.0%;-0.0%;0.0%");
  EXPECT_EQ(s["freeze"], "B2");
  // Header and three flags, so the filter stops at row 4. If it reached the footer, sorting or
  // filtering would treat the footer as a flag.
  EXPECT_EQ(s["filter"], "A1:L4");
  EXPECT_EQ(s["tab"], "FF2B2350");
  EXPECT_EQ(s["height1"], 30);
  EXPECT_TRUE(s["rows"][4][0].is_null()) << "an empty row before the footer";
  std::string footer = s["rows"][5][0];
  EXPECT_TRUE(footer.starts_with("Zelto SEO Platform \xc2\xb7 shop.test \xc2\xb7 ")) << footer;
  EXPECT_TRUE(footer.ends_with(" \xc2\xb7 compared with shop-prev")) << footer;
  ASSERT_EQ(rules_on(s, "C2:C4").size(), 1u);
  EXPECT_EQ(rules_on(s, "C2:C4")[0]["type"], "dataBar");
  // The change is this run's coverage less that of the compared run, so a rise means more of the
  // pages are flagged. The first rule begins at 0.005, half a percentage point, and the second
  // marks a fall, in another colour.
  const Json change = rules_on(s, "G2:G4");
  ASSERT_EQ(change.size(), 2u);
  EXPECT_EQ(change[0]["formula"], Json::array({"0.005"}));
  EXPECT_EQ(change[0]["font"], Json::array({true, "FFB42318"}));
  EXPECT_EQ(change[1]["operator"], "lessThan");
  EXPECT_EQ(change[1]["font"], Json::array({true, "FF1E7B45"}));

  // The link register the Drive upload re-points.
  ASSERT_EQ(res["links"]["summary"].size(), 3u);
  // An entry holds the sheet row of the link counted from one, the tab it leads to and the text
  // shown. The first flag is in row 2, under the header.
  EXPECT_EQ(res["links"]["summary"][0], Json::array({2, t1, "title of AB-001"}));
  // The back links are kept as tab name and row number, also counted from one, so the row is
  // reduced by one to find it in the rows array.
  for (const auto& [tab, row] : res["links"]["back"].items()) {
    const Json& sheet = wb["tabs"][tab];
    std::size_t at = row.get<std::size_t>() - 1;
    EXPECT_EQ(sheet["rows"][at][0], BACK) << tab;
    EXPECT_EQ(sheet["links"]["A" + std::to_string(at + 1)], "#'Summary'!A1") << tab;
  }
  // The loop checks nothing when the register is empty, so the number of tabs in it is asserted as
  // well.
  EXPECT_EQ(res["links"]["back"].size(), 3u);
}

TEST_F(AllFlags, FlagSheetsMarkNewUrlsAndColourStatuses) {
  built();
  Json wb = testing::read_back(dir / "all.xlsx");
  const Json& c1 = wb["tabs"]["AB-001 title of AB-001"];
  EXPECT_EQ(c1["rows"][0],
            Json::array({"URL", "Evidence", "Type", "Status", "Title", "Depth", "Inlinks", "New"}));
  // The order differs from the order the findings were stored in: b has one inlink and a has none,
  // and neither has clicks.
  EXPECT_EQ(c1["rows"][1][0], "https://shop.test/b") << "most linked first";
  EXPECT_EQ(c1["rows"][1][7], "Yes") << "not flagged by the compared run";
  EXPECT_TRUE(c1["rows"][2][7].is_null() || c1["rows"][2][7] == "") << "flagged before";
  EXPECT_EQ(c1["rows"][1][2], "Review") << "each row has its own finding's type";
  EXPECT_EQ(c1["rows"][2][2], "Must Fix");
  EXPECT_EQ(c1["fills"]["C3"], "FFF8D7DA");
  EXPECT_EQ(c1["fonts"]["C3"][0], false) << "type cells of flag sheets are not bold";
  EXPECT_EQ(c1["links"]["A2"], "https://shop.test/b");
  // The tab takes its colour from the worst finding, not from the first row, which is a Review
  // here.
  EXPECT_EQ(c1["tab"], "FFF8D7DA") << "the most severe type's fill";
  EXPECT_EQ(c1["filter"], "A1:H3");
  EXPECT_EQ(c1["freeze"], "B2");
  // The three rules split the statuses into answers in the 200s, in the 300s, and everything from
  // the last rule's limit upward. Their order and fonts are checked one by one.
  const Json status = rules_on(c1, "D2:D3");
  ASSERT_EQ(status.size(), 3u);
  EXPECT_EQ(status[0]["formula"], Json::array({"200", "299"}));
  EXPECT_EQ(status[0]["font"], Json::array({false, "FF1E7B45"}));
  EXPECT_EQ(status[1]["formula"], Json::array({"300", "399"}));
  EXPECT_EQ(status[1]["font"], Json::array({false, "FF8A5A00"}));
  EXPECT_EQ(status[2]["operator"], "greaterThanOrEqual");
  EXPECT_EQ(status[2]["font"], Json::array({true, "FFB42318"}));
  const Json fresh = rules_on(c1, "A2:H3");
  ASSERT_EQ(fresh.size(), 1u);
  // The dollar sign fixes the column and the row is left relative, so that each row of the range
  // is coloured by its own New cell and across its whole width.
  EXPECT_EQ(fresh[0]["formula"], Json::array({"$H2=\"Yes\""}));
  EXPECT_EQ(fresh[0]["fill"], "FFFFF7E0");
  // Three status rules and the one for new URLs.
  EXPECT_EQ(c1["rules"].size(), 4u) << "no data bar without clicks";
  // Below the two findings the sheet goes on with a blank row, the link back, the id with the
  // title, and the source, in rows 4 to 7. The filter above ends at row 3, so these lines stay in
  // place when the findings are sorted.
  EXPECT_TRUE(c1["rows"][3][0].is_null()) << "an empty row after the findings";
  EXPECT_EQ(c1["rows"][4][0], BACK);
  EXPECT_EQ(c1["rows"][5][0], "AB-001 \xc2\xb7 title of AB-001");
  EXPECT_EQ(c1["rows"][6][0], "see the handbook");
  EXPECT_FALSE(c1["links"].contains("A7")) << "a source without http keeps the font only";
  EXPECT_EQ(c1["fonts"]["A7"][3], "FF1A56DB");

  const Json& all = wb["tabs"]["All flags"];
  EXPECT_EQ(all["rows"][0], Json::array({"URL", "Category", "Flag", "Type", "Evidence", "Status",
                                         "Title", "Depth", "Inlinks", "New", "Check"}));
  ASSERT_EQ(all["rows"].size(), 7u) << "head and the six findings";
  // The checks follow each other in the order of the Summary, so the single finding of AB-003 is
  // in the last row. Its evidence comes back with the @ in front and unchanged.
  EXPECT_EQ(all["rows"][6][4], "@sum(1)");
  EXPECT_EQ(all["rows"][6][10], "AB-003");
  EXPECT_TRUE(all["links"].empty()) << "the All flags URLs are plain";
  EXPECT_EQ(all["filter"], "A1:K7");
  EXPECT_EQ(rules_on(all, "F2:F7").size(), 3u) << "status colours on its Status column";
  // On this sheet New is the tenth column, so the formula has to point at J where a check's own
  // sheet has H.
  EXPECT_EQ(rules_on(all, "A2:K7")[0]["formula"], Json::array({"$J2=\"Yes\""}));
  EXPECT_EQ(all["tab"], "FF7C6CF2");

  const Json& tk = wb["tabs"]["Tickets"];
  ASSERT_EQ(tk["rows"].size(), 4u) << "one open ticket of a flagged check, a gap, the note";
  EXPECT_EQ(tk["rows"][1][1], "Low") << "priority from the ticket's advisory severity";
  EXPECT_EQ(tk["rows"][1][2], "Must Fix") << "type from the check's worst finding";
  EXPECT_EQ(tk["rows"][1][3], "[AB-001] title of AB-001 on product");
  EXPECT_EQ(tk["rows"][1][7], 1.0);
  EXPECT_EQ(tk["rows"][1][8], "The page group's template, once");
  // The example is a, although b leads the check's own tab: it is not picked by clicks and
  // inlinks.
  EXPECT_EQ(tk["rows"][1][9], "https://shop.test/a") << "first finding in the group";
  EXPECT_EQ(tk["links"]["D2"], "#'AB-001 title of AB-001'!A1");
  EXPECT_EQ(tk["freeze"], "A2");
  const Json& pg = wb["tabs"]["By Page Group"];
  EXPECT_EQ(pg["rows"][1][4], 2) << "pages in the group";
  EXPECT_EQ(pg["rows"][3][0],
            "One row per flag and page group, as the tickets are split (1 tickets).");

  const Json& ai = wb["tabs"]["Rendering and AI Visibility"];
  EXPECT_EQ(ai["rows"][0][0], "Rendering");
  EXPECT_EQ(ai["tab"], "FF0E9F9A");
  EXPECT_EQ(ai["freeze"], "A2");
}

// A group keyed by its template's skeleton is named in every tab as the
// ticket files and the window name it: by the readable name templates.json
// gives it, never by its "t-" key.
TEST_F(AllFlags, PageGroupsKeyedBySkeletonGoByTheirReadableName) {
  const std::string key = "t-58f98bd5", name = "/shop/\xe2\x80\xa6";
  // The key replaces the old name in all three tables. If one kept the old name, the tickets, the
  // group's page count and the URLs of the group could no longer be joined.
  r.sql("UPDATE tickets SET template = ?", {key});
  r.sql("UPDATE templates SET name = ?", {key});
  r.sql("UPDATE url_templates SET template = ?", {key});
  r.file("tickets/templates.json", Json{{key, {{"pages", 2}, {"label", name}}}}.dump());
  built();
  Json wb = testing::read_back(dir / "all.xlsx");
  const Json& html = wb["tabs"]["HTML Pages"]["rows"];
  const Json& head = html[0];
  // The column is looked up by its heading, so the test does not depend on where it stands.
  // Without a match find gives the end, and the distance equals the size, which the next line
  // refuses.
  const auto column = std::find(head.begin(), head.end(), "Page Group") - head.begin();
  ASSERT_LT(column, static_cast<std::ptrdiff_t>(head.size())) << head.dump();
  // The pointer refers to a row inside wb, so wb has to outlive its use further down.
  const Json* shop_a = nullptr;
  for (const auto& row : html)
    if (row[0] == "https://shop.test/a") shop_a = &row;
  ASSERT_NE(shop_a, nullptr) << html.dump();
  struct Cell {
    const char* tab;
    std::size_t row, col;
    Json want;
  };
  // The share, the example and the page count are here because they come from joins on the key.
  // Turning the key into its label too early would leave the names right and these values wrong.
  const Cell cells[] = {
      {"Tickets", 1, 3, "[AB-001] title of AB-001 on " + name},
      {"Tickets", 1, 5, name},
      {"Tickets", 1, 7, 1.0},
      {"Tickets", 1, 9, "https://shop.test/a"},
      {"By Page Group", 1, 2, name},
      {"By Page Group", 1, 4, 2},
  };
  for (const Cell& c : cells)
    EXPECT_EQ(wb["tabs"][c.tab]["rows"][c.row][c.col], c.want) << c.tab << " " << c.row << c.col;
  EXPECT_EQ((*shop_a)[static_cast<std::size_t>(column)], name);
  // The whole read-back workbook is searched as one text, which also covers cells that the table
  // above does not list.
  EXPECT_EQ(wb.dump().find(key), std::string::npos) << "no tab names the group by its key";
}

// A group of URLs that are no pages (a site's "not found" answers) has no
// page template, only its entry in templates.json: it is named there as
// the terminal and the ticket files name it, never by its inner key.
TEST_F(AllFlags, AGroupOfUrlsThatAreNoPagesGoesByItsReadableName) {
  const std::string key = "t-/*/*-not-a-page", name = "/missing/\xe2\x80\xa6";
  // Just the ticket gets the new key. The template tables keep their product rows, so the label
  // can come from nowhere but the file written next.
  r.sql("UPDATE tickets SET template = ?", {key});
  r.file(
      "tickets/templates.json",
      Json{{key, {{"pages", 0}, {"urls", 2}, {"example", "https://shop.test/a"}, {"label", name}}}}
          .dump());
  built();
  Json wb = testing::read_back(dir / "all.xlsx");
  EXPECT_EQ(wb["tabs"]["Tickets"]["rows"][1][5], name);
  EXPECT_EQ(wb["tabs"]["By Page Group"]["rows"][1][2], name);
  EXPECT_EQ(wb.dump().find(key), std::string::npos) << "no tab names the group by its key";
}

TEST_F(AllFlags, LibreOfficeShowsEveryTabAsOpenpyxlReadsIt) {
  built();
  std::string why;
  // The reason for a disagreement is returned in why and printed with the failure.
  EXPECT_TRUE(testing::libreoffice_agrees(dir / "all.xlsx", dir, why)) << why;
}

TEST_F(AllFlags, ABriefWorkbookKeepsTheOverviewWithoutLinksIntoDroppedTabs) {
  Json res = built(true);
  EXPECT_EQ(res["rows"], 6) << "every finding counts, also in a brief workbook";
  Json wb = testing::read_back(dir / "brief.xlsx");
  EXPECT_EQ(wb["sheets"], Json::array({"Summary", "Tickets", "By Page Group", "HTML Pages",
                                       "Rendering and AI Visibility"}));
  const Json& s = wb["tabs"]["Summary"];
  // Each flag's link led to its own tab, and a brief workbook has none of those tabs. The font is
  // compared with that of a plain cell too, since text that still looks like a link would mislead
  // the reader.
  for (const char* cell : {"B2", "B3", "B4"}) {
    EXPECT_FALSE(s["links"].contains(cell)) << cell;
    EXPECT_EQ(s["fonts"][cell], s["fonts"]["A2"]) << cell << ": the workbook's plain font";
  }
  EXPECT_EQ(s["rows"][1][1], "title of AB-001") << "the text stays";
  EXPECT_EQ(s["links"]["K4"], "https://learn.test/ab3") << "links out of the workbook stay";
  EXPECT_EQ(s["fills"]["H2"], "FFF8D7DA");
  EXPECT_FALSE(wb["tabs"]["Tickets"]["links"].contains("D2"));
  // This link leads to a page of the site, so it survives, while the one on the ticket's title led
  // to a dropped tab.
  EXPECT_EQ(wb["tabs"]["Tickets"]["links"]["J2"], "https://shop.test/a");
  EXPECT_FALSE(wb["tabs"]["By Page Group"]["links"].contains("B2"));
  EXPECT_EQ(wb["tabs"]["Tickets"]["rows"][0][3], "Ticket") << "head rows untouched";
}

TEST_F(AllFlags, TheCapKeepsTheMostClickedRowsAndSaysSo) {
  // Six more findings bring AB-002 to nine and the run to twelve, while the other two checks stay
  // below the cap of five.
  for (int i = 0; i < 6; ++i) {
    std::string u = "https://shop.test/x" + std::to_string(i);
    r.page(u, 200, "text/html", "x");
    r.finding("AB-002", u, "review");
  }
  // The cap is an environment variable, so the workbook is made in a child process and the setting
  // does not leak into the other tests.
  Ran ran = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()) + " --name cap.xlsx", dir,
                 "ZELTO_XLSX_CAP=5");
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  EXPECT_FALSE(line.contains("links")) << "the register is never printed";
  // The count covers all findings, 2, 9 and 1, not the eight rows that were kept.
  EXPECT_EQ(line["rows"], 12);
  Json wb = testing::read_back(dir / "cap.xlsx");
  const Json& c2 = wb["tabs"]["AB-002 title of AB-002"];
  EXPECT_EQ(c2["filter"], "A1:H6") << "five kept rows";
  // One header, five rows and a blank row come first, so the note is at position 7, which is cell
  // A8. The link back then follows directly.
  EXPECT_EQ(c2["rows"][7][0],
            "5 of 9 URLs, the most clicked then the most linked first. Every URL: the ticket's "
            "URL list (the crawl's tickets folder) or Export, Crawl Tables (CSV).");
  EXPECT_EQ(c2["fonts"]["A8"], Json::array({false, true, nullptr, "FF8A5A00", 11.0}));
  EXPECT_EQ(c2["rows"][8][0], BACK);
  int in_all = 0;
  // The Check column is the last one, so back() gives the id of the row's check.
  for (const auto& row : wb["tabs"]["All flags"]["rows"]) in_all += row.back() == "AB-002";
  EXPECT_EQ(in_all, 5);
  // A cap that is not written as plain digits is refused. Reading 1e3 up to its first letter would
  // give a cap of 1 without a word.
  Ran bad =
      xlsx(quote(r.run.string()) + " --out " + quote(dir.string()), dir, "ZELTO_XLSX_CAP=1e3");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("ZELTO_XLSX_CAP"), std::string::npos) << bad.err;
}

// The All flags sheet holds each check's kept rows only: when the cap
// cut some, a note under its rows says how many flags it holds of how
// many, as a check's own sheet does; with none cut it has no note.
TEST_F(AllFlags, TheAllFlagsSheetSaysWhenTheCapLeftFlagsOut) {
  for (int i = 0; i < 6; ++i) {
    std::string u = "https://shop.test/x" + std::to_string(i);
    r.page(u, 200, "text/html", "x");
    r.finding("AB-002", u, "review");
  }
  // The end of the note for a single cut check. The last case below writes its text out in full
  // because its wording is in the plural.
  const std::string every =
      " here, as on its own sheet, the most clicked then the most linked first. Every URL: the "
      "ticket's URL list (the crawl's tickets folder) or Export, Crawl Tables (CSV).";
  struct Row {
    const char* cap;
    std::size_t rows;  // of the sheet, its header's included
    // With a cap of 5 the sheet has a header, 2, 5 and 1 kept rows, a blank row and the note, 11
    // in all. AB-002 has exactly nine findings, so a cap of 9 cuts nothing: a header and all
    // twelve findings make 13 rows.
    std::string note;  // "" for none
  } rows[] = {
      {"5", 11, "8 of 12 flags: 1 check flags more than 5 URLs and keeps its first 5" + every},
      {"9", 13, ""},
  };
  for (const Row& want : rows) {
    Ran ran = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()) + " --name cap.xlsx",
                   dir, std::string("ZELTO_XLSX_CAP=") + want.cap);
    ASSERT_EQ(ran.status, 0) << ran.err;
    Json all = testing::read_back(dir / "cap.xlsx")["tabs"]["All flags"];
    ASSERT_EQ(all["rows"].size(), want.rows) << want.cap;
    // Without a note the last row is a finding, and its last cell is the id of the check.
    if (want.note.empty()) {
      EXPECT_EQ(all["rows"].back().back(), "AB-003") << "the last row is a flag's";
      continue;
    }
    EXPECT_EQ(all["filter"], "A1:K9") << "the filter holds the flags alone";
    EXPECT_TRUE(all["rows"][9][0].is_null()) << "an empty row after the flags";
    EXPECT_EQ(all["rows"][10][0], want.note);
    EXPECT_EQ(all["fonts"]["A11"], Json::array({false, true, nullptr, "FF8A5A00", 11.0}));
  }
  // Four more findings bring AB-001 to six, one above the cap, so two checks are cut now. Kept are
  // 5, 5 and 1, which is 11, of 6, 9 and 1, which is 16.
  for (int i = 0; i < 4; ++i)
    r.finding("AB-001", "https://shop.test/x" + std::to_string(i), "fail");
  Ran ran = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()) + " --name cap.xlsx", dir,
                 "ZELTO_XLSX_CAP=5");
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json all = testing::read_back(dir / "cap.xlsx")["tabs"]["All flags"];
  EXPECT_EQ(all["rows"].back()[0],
            "11 of 16 flags: 2 checks flag more than 5 URLs and keep their first 5 here, as on "
            "their own sheets, the most clicked then the most linked first. Every URL: the "
            "ticket's URL list (the crawl's tickets folder) or Export, Crawl Tables (CSV).");
}

TEST(AllFlagsEmpty, ARunWithoutFlagsStillGivesEveryTab) {
  RunFolder r;
  r.setting("start", "http://quiet.test/");
  r.page("http://quiet.test/", 200, "text/html", "Quiet");
  // One page judged and none flagged, so the run is complete but has nothing to list. It has no
  // tickets either, and the two tabs made from tickets are absent from the list of sheets below.
  r.check("AB-001", 0, 1, 0, "clean");  // its checks ran and flagged nothing
  fs::path dir = r.run.parent_path() / "out";
  fs::create_directories(dir);
  Ran ran = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()), dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  EXPECT_EQ(line["flags"], 0);
  EXPECT_EQ(line["rows"], 0);
  // Without a compared run the field is an empty text and not missing, so a reader of the line can
  // count on it.
  EXPECT_EQ(line["compared_with"], "");
  // No name was given, so the file name is made from the site and the day. The day changes, so
  // only the text before and after it is checked.
  std::string file = line["file"];
  EXPECT_TRUE(file.starts_with((dir / "All flags - quiet.test - ").string())) << file;
  EXPECT_TRUE(file.ends_with(".xlsx"));
  Json wb = testing::read_back(file);
  EXPECT_EQ(wb["sheets"],
            Json::array({"Summary", "HTML Pages", "Rendering and AI Visibility", "All flags"}));
  const Json& s = wb["tabs"]["Summary"];
  ASSERT_EQ(s["rows"].size(), 4u) << "the header, a blank row, the footer and the counts line";
  // With no flags there are no rows a filter or a conditional format could cover, so the sheet has
  // neither.
  EXPECT_TRUE(s["filter"].is_null());
  EXPECT_TRUE(s["rules"].empty());
  const Json& all = wb["tabs"]["All flags"];
  EXPECT_EQ(all["rows"].size(), 1u);
  EXPECT_TRUE(all["filter"].is_null());
}

// Made just after midnight UTC, the workbook is named for the day of the
// computer's own zone (December 31 in UTC), as the CSV tables and the
// client report of that minute are.
TEST(AllFlagsEmpty, TheFileIsNamedForTheDayOfTheComputersZone) {
  RunFolder r;
  r.setting("start", "http://quiet.test/");
  r.page("http://quiet.test/", 200, "text/html", "Quiet");
  fs::path dir = r.run.parent_path() / "out";
  fs::create_directories(dir);
  // The preloaded libfaketime sets the clock of the child process alone, and the clock starts two
  // minutes after midnight in the zone given by TZ. No name is passed, since the name made by
  // default is what is tested.
  Ran ran = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()), dir,
                 "TZ=UTC LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 "
                 "FAKETIME='@2026-12-31 00:02:00'");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(Json::parse(ran.out)["file"],
            (dir / "All flags - quiet.test - 2026-12-31.xlsx").string());
}

// The Summary's footer gives the crawl's time in the computer's zone,
// named: a start at 15:05 UTC reads 9:05 AM CST in Chicago.
TEST(AllFlagsEmpty, TheCrawlTimeIsInTheComputersZoneWithTheZoneNamed) {
  RunFolder r;
  r.setting("start", "http://quiet.test/");
  // The start is stored as seconds since 1970, which has no zone. The zone comes from TZ in the
  // child's environment: early March is still standard time in Chicago, six hours behind UTC, so
  // 15:05 becomes 9:05.
  r.setting("started_at", "1741014300");
  r.page("http://quiet.test/", 200, "text/html", "Quiet");
  fs::path dir = r.run.parent_path() / "out";
  fs::create_directories(dir);
  Ran ran =
      xlsx(quote(r.run.string()) + " --out " + quote(dir.string()), dir, "TZ=America/Chicago");
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json wb = testing::read_back(Json::parse(ran.out)["file"].get<std::string>());
  std::string footer;
  // The footer is found by its opening words and not by its row, so lines added above it do not
  // break the test. If it is missing, footer stays empty and the last check fails.
  for (const Json& row : wb["tabs"]["Summary"]["rows"]) {
    for (const Json& cell : row) {
      if (cell.is_string() && cell.get<std::string>().starts_with("Zelto SEO Platform"))
        footer = cell;
    }
  }
  EXPECT_TRUE(footer.ends_with("Monday, March 3, 2025, 9:05 AM CST")) << footer;
}

// A large site: 70,000 pages, each flagged by one check, fills the HTML
// Pages tab past Excel's 65,530 links a sheet and the check's tab up to the
// row cap. LibreOffice opens it without repair, every page a row and the
// note closing the tab, and All flags' capped rows with the note saying so.
TEST(AllFlagsLarge, SeventyThousandPagesOpenInLibreOffice) {
  constexpr int PAGES = 70000;
  RunFolder r;
  r.setting("start", "https://big.test/");
  // One recursive statement inserts all the pages, with the numbers 1 to 70,000 counted by n.
  // Adding them one call at a time would make the test much slower.
  r.sql(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "INSERT INTO responses(url, status, content_type, title) "
      "SELECT 'https://big.test/p' || i, 200, 'text/html', 'Page ' || i FROM n",
      {PAGES});
  r.check("AB-001", PAGES, PAGES, 0);
  // The responses table holds just the pages made above, so this gives one finding for each page.
  r.sql("INSERT INTO findings SELECT 'AB-001', url, 'evidence', 'review' FROM responses");
  fs::path dir = r.run.parent_path() / "out";
  fs::create_directories(dir);
  // No cap is set here, so the default applies, and the counts at the end of the test show that it
  // is 1,000.
  Ran ran = xlsx(quote(r.run.string()) + " --out " + quote(dir.string()) + " --name big.xlsx", dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::string why;
  ASSERT_TRUE(testing::libreoffice_csv(dir / "big.xlsx", dir, why)) << why;
  // Lines are counted as text, so a line break inside a cell would count as another row. None of
  // the texts in this run holds one.
  auto lines_of = [&](const std::string& sheet) {
    std::ifstream in(dir / "csv" / ("big-" + sheet + ".csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  };
  std::vector<std::string> pages = lines_of("HTML Pages");
  ASSERT_EQ(pages.size(), PAGES + 3u) << "head row, every page, a blank row and the note";
  EXPECT_TRUE(pages[1].starts_with("https://big.test/p1,Page 1,")) << pages[1];
  // The note contains commas, so the CSV puts it in quotes and its line begins with one.
  EXPECT_TRUE(pages.back().starts_with("\"70,000 of 70,000 HTML pages")) << pages.back();
  std::vector<std::string> all = lines_of("All flags");
  // One header, 1,000 kept rows, a blank row and the note.
  ASSERT_EQ(all.size(), 1003u) << "the head row, the capped rows, a blank row and the note";
  EXPECT_TRUE(all.back().starts_with("\"1,000 of 70,000 flags: 1 check flags more than 1,000 URLs"))
      << all.back();
}

TEST(AllFlagsEmpty, AMissingRunFailsWithoutAFile) {
  // The process id in the folder name keeps test processes that run at the same time apart. The
  // folder is emptied and removed at the end.
  fs::path dir = fs::temp_directory_path() / ("zelto-xlsx-missing-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Ran ran =
      xlsx(quote((dir / "no-such-run").string()) + " --out " + quote((dir / "o").string()), dir);
  EXPECT_EQ(ran.status, 1);
  // Errors go to the error stream alone. A caller that parses the output as JSON finds nothing
  // there and has to look at the status.
  EXPECT_EQ(ran.out, "");
  EXPECT_FALSE(fs::exists(dir / "o")) << "nothing is written before the workbook is complete";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zelto::xlsx
