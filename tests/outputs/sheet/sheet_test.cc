// The audit workbook over hand-made runs: the command line as a user runs
// it, the file read back with openpyxl and LibreOffice; the caps and the
// cell count that sizes the Flags tab; the page facts the tabs show.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <tuple>
#include <vector>

#include "core/clock.h"
#include "core/files.h"
#include "outputs/sheet/data.h"
#include "outputs/sheet/sheet.h"
#include "outputs/sheet/tabs.h"
#include "run_folder.h"
#include "sheet_io.h"
#include "workbook_io.h"

namespace zelto::sheet {
namespace {

namespace fs = std::filesystem;
using pack::testing::RunFolder;
using xlsx::testing::quote;
using xlsx::testing::Ran;
using xlsx::testing::run_cmd;

const fs::path kEngine = ZELTO_ENGINE_DIR;
const std::string kTrap = "=IMPORTXML(\"http://127.0.0.1:1/x\",\"//a\")";

// The day the workbook's name carries: today in the computer's zone.
std::string today() {
  return export_date();
}

// A clock stopped two minutes into December 31, 2026 in UTC, on a computer
// in Chicago (faketime reads its clock in that zone): it is still December
// 30 there.
const std::string kJustAfterUtcMidnight =
    "TZ=America/Chicago LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 "
    "FAKETIME='@2026-12-30 18:02:00'";

Ran sheet_cmd(const std::string& args, const fs::path& dir, const std::string& env = "") {
  return run_cmd("env -u ZELTO_SHEET_CELLS -u ZELTO_SHEET_URLS -u ZELTO_SHEET_FLAGS " + env +
                     " ZELTO_HOME=" + quote(kEngine.string()) +
                     " ZELTO_DATA=" + quote((dir / "data").string()) + " " +
                     quote((kEngine / "app" / "bridge").string()) + " -m zelto_sheet " + args,
                 dir / "stderr.txt");
}

void ticket_tables(RunFolder& r) {
  r.db.script(
      "CREATE TABLE IF NOT EXISTS tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, "
      "severity TEXT, urls INT, state TEXT, first_seen REAL, last_seen REAL);"
      "CREATE TABLE IF NOT EXISTS templates(name TEXT PRIMARY KEY, skeleton_hash TEXT, pages "
      "INT, example TEXT);"
      "CREATE TABLE IF NOT EXISTS url_templates(url TEXT PRIMARY KEY, template TEXT, "
      "skeleton_hash TEXT);");
}

// A small shop: a home page, a blog post whose title is a formula, a
// redirect, a missing page and a PDF; two page groups and three tickets.
class SmallShop : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = r.run.parent_path() / "sheet";
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "crawl-settings.json")
        << R"j({"defaults": {}, "properties": {"shop.test": {"code": "SHP"}}})j";
    r.setting("start", "https://www.shop.test/");
    r.page("https://shop.test/", 200, "text/html; charset=utf-8",
           "Home of the shop, with a long title");
    r.page("https://shop.test/blog/a", 200, "text/html", kTrap);
    r.page("https://shop.test/old", 301, "text/html");
    r.page("https://shop.test/gone", 404, "text/html", "Gone");
    r.page("https://shop.test/x.pdf", 200, "application/pdf");
    r.sql("UPDATE responses SET ms=120, size=1536 WHERE url='https://shop.test/'");
    r.sql("UPDATE responses SET ms=300, size=256 WHERE url='https://shop.test/blog/a'");
    r.sql(
        "UPDATE responses SET redirect_to='https://shop.test/' WHERE url='https://shop.test/old'");
    r.link("https://shop.test/", "https://shop.test/old");
    r.link("https://shop.test/", "https://shop.test/gone");
    r.link("https://shop.test/blog/a", "https://shop.test/gone");
    ticket_tables(r);
    r.sql("INSERT INTO templates VALUES('blog', 'h1', 1, 'https://shop.test/blog/a')");
    r.sql("INSERT INTO templates VALUES('t-abcdef12', 'h2', 1, 'https://shop.test/')");
    r.sql("INSERT INTO url_templates VALUES('https://shop.test/blog/a', 'blog', 'h1')");
    r.sql("INSERT INTO url_templates VALUES('https://shop.test/', 't-abcdef12', 'h2')");
    r.check("AB-001", 1, 4, 0);
    r.finding("AB-001", "https://shop.test/gone", "fail");
    r.check("CD-002", 2, 4, 0);
    r.sql("UPDATE checks_run SET title='Title says \"hi\"' WHERE check_id='CD-002'");
    r.finding("CD-002", "https://shop.test/blog/a", "review");
    r.finding("CD-002", "https://shop.test/", "review");
    r.sql("UPDATE findings SET evidence=? WHERE url='https://shop.test/blog/a'", {kTrap});
    r.sql("INSERT INTO tickets VALUES('k1', 'CD-002', 'blog', 'review', 1, 'open', 0, 0)");
    r.sql("INSERT INTO tickets VALUES('k2', 'AB-001', '', 'fail', 1, 'open', 0, 0)");
    r.sql("INSERT INTO tickets VALUES('k3', 'CD-002', 't-abcdef12', 'review', 1, 'closed', 0, 0)");
  }
  RunFolder r;
  fs::path dir;
};

TEST_F(SmallShop, TheCommandWritesTheNineTabs) {
  Ran ran = sheet_cmd(
      quote(r.run.string()) + " --out " + quote((dir / "out").string()) + " --version 4.2.0", dir);
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  std::string name = "SEO Audit - shop.test - " + today() + ".xlsx";
  EXPECT_EQ(line["name"], name);
  EXPECT_EQ(line["path"], (dir / "out" / name).string());
  std::vector<std::string> keys;
  for (const auto& [k, v] : line.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"path", "name", "host", "crawled", "tickets", "urls",
                                            "urls_all", "flags", "flags_all", "cells", "sheets"}));
  EXPECT_EQ(line["tickets"], 2);
  EXPECT_EQ(line["urls_all"], 5);
  EXPECT_EQ(line["flags_all"], 3);
  // Action Plan 3 rows of 15, Issues 3 of 11, URLs 6 of 17, Flags 4 of 6,
  // Redirects & Errors 3 of 5.
  EXPECT_EQ(line["cells"], 3 * 15 + 3 * 11 + 6 * 17 + 4 * 6 + 3 * 5);
  const Json tabs_in_order = Json::parse(
      R"j(["Overview", "Action Plan", "Issues", "URLs", "Flags", "Page Groups",
          "Redirects & Errors", "Rendering & AI", "About"])j");
  EXPECT_EQ(line["sheets"], tabs_in_order);

  Json got = testing::read_sheet(dir / "out" / name);
  EXPECT_EQ(got["sheets"], tabs_in_order);
  const std::pair<const char*, const char*> colours[] = {{"Overview", "FF5B4BD5"},
                                                         {"Action Plan", "FFC0262D"},
                                                         {"Issues", "FFF2A93B"},
                                                         {"URLs", "FF2FA66A"},
                                                         {"Flags", "FF7C6CF2"},
                                                         {"Page Groups", "FF4C8DFF"},
                                                         {"Redirects & Errors", "FFE5484D"},
                                                         {"Rendering & AI", "FF0E9F9A"},
                                                         {"About", "FF667085"}};
  for (const auto& [tab, colour] : colours) EXPECT_EQ(got["tabs"][tab]["tab"], colour) << tab;
  EXPECT_EQ(got["normal_font"], Json::parse(R"j(["Roboto", 10.0, "FF2E2B45"])j"));
  EXPECT_EQ(got["formulas"], 0) << "crawled text is never a formula";

  const Json& ap = got["tabs"]["Action Plan"];
  EXPECT_EQ(ap["freeze"], "D2");
  EXPECT_EQ(ap["filter"], "A1:O3");
  EXPECT_EQ(ap["rows"][1][0], "SHP AB-001") << "Must Fix first, with the property code";
  EXPECT_EQ(ap["rows"][1][4], "Other Pages");
  EXPECT_EQ(ap["rows"][2][0], "SHP CD-002");
  EXPECT_EQ(ap["rows"][2][4], "blog");
  EXPECT_EQ(ap["rows"][2][6], 1) << "one URL of the group's one page";
  EXPECT_EQ(ap["rows"][2][7], "Template");
  EXPECT_EQ(ap["rows"][2][10], "https://shop.test/blog/a");
  EXPECT_EQ(ap["rows"][2][12], "To Do");
  EXPECT_EQ(ap["checks"], Json::parse(R"j([
      ["M2:M3", "list", null, "\"To Do,In Progress,Done,Won't Fix\"", true],
      ["L2:L3", "list", null, "\"Development,Content,SEO,Design,Client\"", true],
      ["N2:N3", "date", "greaterThan", "DATE(2020,1,1)", true]])j"));
  EXPECT_EQ(got["error_messages"], 0) << "a typed owner's name stays";
  EXPECT_EQ(ap["cells"]["A1"]["note"][1], "Zelto");
  EXPECT_EQ(ap["cells"]["A1"]["font"],
            Json::parse(R"j(["Roboto", 9.0, true, false, "FF1E1B3A"])j"));
  EXPECT_EQ(ap["cells"]["A1"]["bottom"], Json::parse(R"j(["medium", "FF5B4BD5"])j"));
  EXPECT_EQ(ap["cells"]["K3"]["link"], "https://shop.test/blog/a");
  EXPECT_EQ(ap["cells"]["N2"]["format"], "mmm d, yyyy");
  bool chip = false;
  for (const auto& rule : ap["rules"]) {
    if (rule["range"] == "B2:B3" && rule["formula"][0] == "\"Must Fix\"") {
      chip = true;
      EXPECT_EQ(rule["font"], Json::parse(R"j([true, "FFC0262D", "Roboto"])j"));
      EXPECT_EQ(rule["fill"], "FFFDE8E8");
    }
  }
  EXPECT_TRUE(chip) << "the Must Fix chip on the priorities";

  const Json& ov = got["tabs"]["Overview"];
  EXPECT_EQ(ov["gridlines"], false);
  EXPECT_EQ(ov["rows"][1][1], "SEO Audit");
  EXPECT_EQ(ov["rows"][1][3], "shop.test");
  std::string sub = ov["rows"][2][1];
  EXPECT_NE(sub.find("  \xc2\xb7  5 URLs  \xc2\xb7  Zelto SEO Platform 4.2.0, "), std::string::npos)
      << sub;
  EXPECT_EQ(ov["rows"][4][1], "HTML PAGES");
  EXPECT_EQ(ov["rows"][5][1], 2);
  EXPECT_EQ(ov["rows"][6][1], "of 5 URLs, answering 200");
  EXPECT_EQ(ov["rows"][5][3], 2) << "both HTML pages are indexable";
  EXPECT_EQ(ov["rows"][9][5], 300) << "the upper middle of 120 and 300";
  EXPECT_EQ(ov["cells"]["B5"]["top"], Json::parse(R"j(["medium", "FF1E1B3A"])j"));
  EXPECT_EQ(ov["cells"]["B5"]["fill"], "FFF6F5FC");
  EXPECT_EQ(ov["rows"][12][1], "Fix First");
  EXPECT_EQ(ov["rows"][14][3], "title of AB-001");
  EXPECT_EQ(ov["rows"][14][8], "Open \xe2\x86\x92");
  EXPECT_EQ(ov["cells"]["I15"]["link"], "#'Action Plan'!A2");
  EXPECT_EQ(ov["cells"]["I16"]["link"], "#'Action Plan'!A3");
  // Two tickets: Fix First ends in row 16, the tables start in row 19.
  EXPECT_EQ(ov["rows"][18][1], "Status Codes");
  EXPECT_EQ(ov["rows"][20][1], "2xx Success");
  EXPECT_EQ(ov["rows"][20][3], 3);
  ASSERT_EQ(ov["charts"].size(), 2u);
  EXPECT_EQ(ov["charts"][0]["anchor"], "B27");
  EXPECT_EQ(ov["charts"][1]["anchor"], "F27");
  EXPECT_EQ(ov["rows"][43][1], "How to Use This Sheet") << "17 rows below the charts";
  EXPECT_EQ(ov["rows"][44][1], "Action Plan");
  EXPECT_TRUE(ov["cells"]["B14"].contains("note"));

  const Json& urls = got["tabs"]["URLs"];
  EXPECT_EQ(urls["freeze"], "B2");
  bool trap = false;
  for (const auto& row : urls["rows"]) trap = trap || row[5] == kTrap;
  EXPECT_TRUE(trap) << "the title is written as a text";
  EXPECT_EQ(urls["rows"][1][0], "https://shop.test/gone") << "the Must Fix URL first";
  const Json& flags = got["tabs"]["Flags"];
  EXPECT_EQ(flags["rows"][1][3], "Must Fix");
  bool evidence = false;
  for (const auto& row : flags["rows"]) evidence = evidence || row[5] == kTrap;
  EXPECT_TRUE(evidence);
  EXPECT_EQ(got["tabs"]["Issues"]["freeze"], "C2");
  EXPECT_EQ(got["tabs"]["Issues"]["rows"][2][1], "Title says \"hi\"");
  const Json& re = got["tabs"]["Redirects & Errors"];
  EXPECT_EQ(re["rows"][1][0], "https://shop.test/gone") << "two inlinks before one";
  EXPECT_EQ(re["cells"]["C3"]["link"], "https://shop.test/");
  const Json& groups = got["tabs"]["Page Groups"];
  EXPECT_EQ(groups["rows"][1][0], "blog");
  EXPECT_EQ(groups["rows"][2][0], "/") << "a hashed template is named by its example's path";
  const Json& about = got["tabs"]["About"];
  EXPECT_EQ(about["gridlines"], false);
  EXPECT_EQ(about["rows"][9][2], "Zelto SEO Platform 4.2.0");
  EXPECT_EQ(about["rows"][4][2], "https://www.shop.test/");
  EXPECT_EQ(about["rows"][59][2], "Inlinks") << "43 column notes, rows 18 to 60";
  // Two priorities, as the window and the PDF report name them: every flag
  // that is not Must Fix is Review (an "Advisory" row stood here).
  std::vector<std::string> priorities;
  for (std::size_t i = 0; i + 1 < about["rows"].size(); ++i) {
    if (about["rows"][i].size() > 1 && about["rows"][i][1] == "Priorities") {
      for (std::size_t k = i + 1; k < about["rows"].size() && about["rows"][k].size() > 1 &&
                                  about["rows"][k][1].is_string();
           ++k) {
        priorities.push_back(about["rows"][k][1]);
      }
      break;
    }
  }
  EXPECT_EQ(priorities, (std::vector<std::string>{"Must Fix", "Review"}));

  std::string why;
  EXPECT_TRUE(xlsx::testing::libreoffice_agrees(dir / "out" / name, dir, why)) << why;
}

TEST_F(SmallShop, TheDefaultFolderIsExportsBesideTheRuns) {
  Json r1 = build(r.run.string());
  fs::path want = r.run.parent_path() / "_exports" / r1["name"].get<std::string>();
  EXPECT_EQ(r1["path"], fs::absolute(want).string());
  EXPECT_TRUE(fs::exists(want));
  Json r2 = build(r.run.string(), std::nullopt, "");
  EXPECT_EQ(r2["path"], r1["path"]) << "the same day replaces the file";
  Json got = testing::read_sheet(want);
  EXPECT_EQ(got["tabs"]["About"]["rows"][9][2], "Zelto SEO Platform");
}

// The workbook is dated in the computer's zone: made just after midnight
// UTC on a computer in Chicago, it is named and dated for December 30 there,
// as the CSV tables and the client report of that minute are.
TEST_F(SmallShop, TheNameAndTheOverviewCarryTheDayOfTheComputersZone) {
  Ran ran = sheet_cmd(quote(r.run.string()) + " --out " + quote((dir / "late").string()), dir,
                      kJustAfterUtcMidnight);
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::string name = "SEO Audit - shop.test - 2026-12-30.xlsx";
  EXPECT_EQ(Json::parse(ran.out)["name"], name);
  Json got = testing::read_sheet(dir / "late" / name);
  std::string sub = got["tabs"]["Overview"]["rows"][2][1];
  EXPECT_TRUE(sub.ends_with(", December 30, 2026")) << sub;
}

// The crawl's time is in the computer's zone, named: a start at 15:05 UTC
// reads 3:05 PM UTC on a computer in UTC.
TEST_F(SmallShop, TheCrawlTimeIsInTheComputersZoneWithTheZoneNamed) {
  r.setting("started_at", "1741014300");
  Ran ran =
      sheet_cmd(quote(r.run.string()) + " --out " + quote((dir / "utc").string()), dir, "TZ=UTC");
  ASSERT_EQ(ran.status, 0) << ran.err;
  const Json line = Json::parse(ran.out);
  const std::string when = "Monday, March 3, 2025, 3:05 PM UTC";
  EXPECT_EQ(line["crawled"], when);
  Json got = testing::read_sheet(line["path"].get<std::string>());
  std::string sub = got["tabs"]["Overview"]["rows"][2][1];
  EXPECT_TRUE(sub.starts_with("Crawl of " + when + "  ")) << sub;
  std::string about;
  for (const Json& row : got["tabs"]["About"]["rows"]) {
    if (row.size() > 2 && row[1] == "Crawled") about = row[2];
  }
  EXPECT_EQ(about, when);
}

// The Rendering & AI tab counts the AI Search checks' findings, which the
// workbook reads from the store rather than from the run record.
TEST_F(SmallShop, TheAiTabCountsTheAiChecksFindings) {
  r.check("TE-001", 2, 4, 0);
  r.finding("TE-001", "https://shop.test/", "review");
  r.finding("TE-001", "https://shop.test/blog/a", "review");
  r.check("TE-002", 0, 4, 0);
  Json got = testing::read_sheet(build(r.run.string(), (dir / "out").string())["path"]);
  std::vector<std::string> said;
  for (const Json& row : got["tabs"]["Rendering & AI"]["rows"]) {
    if (!row.empty() && row[0].is_string()) said.push_back(row[0]);
  }
  auto at = std::find(said.begin(), said.end(), "AI Search Checks");
  ASSERT_NE(at, said.end());
  ASSERT_NE(at + 1, said.end());
  EXPECT_TRUE(at[1].starts_with("2 ran: 1 flag no URL, 1 flag URLs")) << at[1];
}

TEST_F(SmallShop, ABadCapStopsWithASentenceNamingIt) {
  Ran ran = sheet_cmd(quote(r.run.string()) + " --out " + quote((dir / "out").string()), dir,
                      "ZELTO_SHEET_URLS=lots");
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.err.find("ZELTO_SHEET_URLS"), std::string::npos) << ran.err;
  EXPECT_TRUE(ran.out.empty());
  EXPECT_FALSE(fs::exists(dir / "out"));
  Ran empty = sheet_cmd(quote(r.run.string()) + " --out " + quote((dir / "out").string()), dir,
                        "ZELTO_SHEET_URLS=");
  EXPECT_EQ(empty.status, 0) << "an empty value keeps the default: " << empty.err;
  Ran other = sheet_cmd(
      quote(r.run.string()) + " --out " + quote((dir / "out").string()) + " --to dropbox:a@b.test",
      dir);
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_TRUE(fs::exists(Json::parse(other.out)["path"].get<std::string>()))
      << "another destination uploads nothing and keeps the file";
}

// 600 pages, 50 of them missing; 8 checks flag every page.
TEST(SheetCaps, CellsAndUrlCapsCutTheLongTabs) {
  RunFolder r;
  fs::path dir = r.run.parent_path() / "caps";
  fs::create_directories(dir / "data");
  r.setting("start", "https://shop.test/");
  std::vector<sql::Params> pages, findings;
  for (int i = 0; i < 600; ++i) {
    std::string url = "https://shop.test/p" + std::to_string(1000 + i);
    pages.push_back({url, i < 50 ? 404 : 200, "text/html", "Page " + std::to_string(i)});
    for (int c = 0; c < 8; ++c) {
      findings.push_back({"XY-00" + std::to_string(c), url, "seen", c == 0 ? "fail" : "review"});
    }
  }
  r.db.execute_many("INSERT INTO responses(url, status, content_type, title) VALUES(?,?,?,?)",
                    pages);
  r.db.execute_many("INSERT INTO findings VALUES(?,?,?,?)", findings);
  r.db.commit();
  for (int c = 0; c < 8; ++c) r.check("XY-00" + std::to_string(c), 600, 600, 0);
  Ran ran = sheet_cmd(quote(r.run.string()) + " --out " + quote((dir / "out").string()), dir,
                      "ZELTO_SHEET_CELLS=50000 ZELTO_SHEET_URLS=500");
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  // Action Plan 1 row of 15, Issues 9 of 11, URLs 501 of 17: 8,631 cells;
  // the flags get (50,000 - 8,631 - 20,000) / 6 = 3,561 rows.
  EXPECT_EQ(line["urls"], 500);
  EXPECT_EQ(line["flags"], 3561);
  EXPECT_EQ(line["flags_all"], 4800);
  EXPECT_EQ(line["cells"], 15 + 9 * 11 + 501 * 17 + 3562 * 6 + 51 * 5);
  Json got = testing::read_sheet(line["path"].get<std::string>());
  const Json& urls = got["tabs"]["URLs"]["rows"];
  ASSERT_EQ(urls.size(), 503u);
  EXPECT_TRUE(urls[501][0].is_null()) << "a blank row before the note";
  EXPECT_EQ(urls[502][0],
            "500 of 600 URLs, those with the most Must Fix flags first. Every URL: the CSV tables "
            "or the All flags workbook.");
  EXPECT_EQ(got["tabs"]["URLs"]["filter"], "A1:Q501");
  const Json& flags = got["tabs"]["Flags"]["rows"];
  ASSERT_EQ(flags.size(), 3564u);
  EXPECT_TRUE(std::string(flags[3563][0]).starts_with("3,561 of 4,800 flags, Must Fix first"));
  // The rows kept are the first of the tab's order: the 600 Must Fix flags,
  // then the review ones by check and URL, cut inside the sixth check.
  const std::vector<std::tuple<std::size_t, std::string, std::string>> kept = {
      {1, "https://shop.test/p1000", "XY-000"},
      {600, "https://shop.test/p1599", "XY-000"},
      {601, "https://shop.test/p1000", "XY-001"},
      {1801, "https://shop.test/p1000", "XY-003"},
      {3561, "https://shop.test/p1560", "XY-005"}};
  for (const auto& [row, url, id] : kept) {
    EXPECT_EQ(flags[row][0], url) << row;
    EXPECT_EQ(flags[row][2], id) << row;
  }
  EXPECT_EQ(got["tabs"]["Flags"]["cells"]["A3564"]["font"],
            Json::parse(R"j(["Roboto", 10.0, false, true, "FF6B6880"])j"));
  EXPECT_EQ(got["tabs"]["Redirects & Errors"]["rows"].size(), 51u);
}

TEST(SheetRules, FlagRoom) {
  struct Case {
    Caps caps;
    std::int64_t used, room;
  } cases[] = {
      {{}, 620000, 100000},
      {{.budget = 2000000, .url_cap = 1, .flag_cap = 100000}, 1990000, 1000},
      {{.budget = 1, .url_cap = 1, .flag_cap = 100000}, 0, 1000},
      {{.budget = 1, .url_cap = 1, .flag_cap = 50}, 0, 50},
      {{.budget = 80000, .url_cap = 1, .flag_cap = 100000}, 13, 9997},
  };
  for (const auto& c : cases) EXPECT_EQ(flag_room(c.caps, c.used), c.room) << c.used;
}

TEST(SheetRules, Indexability) {
  struct Case {
    const char* page;
    const char* verdict;
    const char* reason;
  } cases[] = {
      {R"j({"url": "u", "status": null})j", "Not Indexable", "No response"},
      {R"j({"url": "u", "status": "200", "content_type": "text/html"})j", "Not Indexable",
       "No response"},
      {R"j({"url": "u", "status": 304, "robots": "noindex"})j", "Not Indexable", "Redirect (304)"},
      {R"j({"url": "u", "status": 500})j", "Not Indexable", "Error (500)"},
      {R"j({"url": "u", "status": 204, "content_type": "text/html"})j", "Indexable", ""},
      {R"j({"url": "u", "status": 200, "content_type": "TEXT/HTML"})j", "Not Indexable",
       "Not HTML"},
      {R"j({"url": "u", "status": 200, "content_type": "text/html", "robots": "NOINDEX, FOLLOW"})j",
       "Not Indexable", "Noindex"},
      {R"j({"url": "https://a.test/p", "status": 200, "content_type": "text/html",
           "canonical": "https://a.test/p/"})j",
       "Indexable", ""},
      {R"j({"url": "https://a.test/p", "status": 200, "content_type": "text/html",
           "canonical": "http://a.test/p"})j",
       "Not Indexable", "Canonicalized"},
      {R"j({"url": "u", "status": 200, "content_type": "text/html", "canonical": "   "})j",
       "Indexable", ""},
  };
  for (const auto& c : cases) {
    auto [v, why] = indexability(Json::parse(c.page));
    EXPECT_EQ(v, c.verdict) << c.page;
    EXPECT_EQ(why, c.reason) << c.page;
  }
}

TEST(SheetRules, GroupLabels) {
  struct Case {
    const char* t;
    const char* label;
  } cases[] = {
      {R"j({"name": "t-0a1b2c3d", "example": "https://a.test/blog/2024/post?x=1"})j",
       "/blog/2024/\xe2\x80\xa6"},
      {R"j({"name": "t-0a1b2c3d", "example": "https://a.test/about"})j", "/about"},
      {R"j({"name": "t-0a1b2c3d", "example": "https://a.test/"})j", "/"},
      {R"j({"name": "t-0a1b2c3d", "example": "https://a.test"})j", "t-0a1b2c3d"},
      {R"j({"name": "Blog posts"})j", "Blog posts"},
      {R"j({"name": "abcde"})j", "abcde"},
      {"null", "Other Pages"},
  };
  for (const auto& c : cases) EXPECT_EQ(group_label(Json::parse(c.t)), c.label) << c.t;
}

}  // namespace
}  // namespace zelto::sheet
