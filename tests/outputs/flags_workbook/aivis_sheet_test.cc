// The Rendering and AI Visibility tab of a hand-made run pack, read back
// with openpyxl: every section filled, then a crawl with nothing to show.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/files.h"
#include "outputs/aivis/aivis.h"
#include "outputs/flags_workbook/all_flags.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "workbook_io.h"

namespace zelto::xlsx {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder and a small check library, then turns a pack into rows by writing
// a real workbook and reading it back. The library path is set through a free function and so
// outlives the fixture object, which is why SetUp and TearDown must stay a pair.
class AivisTab : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("zelto-aivis-tab-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Written before the path is handed over. It puts the three check ids used in the packs below
    // under "AI Search", the category whose checks the tab reports.
    write_atomic(
        dir / "library.json",
        R"({"checks": {"TE-001": {"category": "AI Search"}, "TE-002": {"category": "AI Search"},
                     "TE-003": {"category": "AI Search"}}})");
    aivis::library_file_for_tests(dir / "library.json");
  }
  void TearDown() override {
    // The path is reset before the folder goes, so that later tests in this process are not left
    // pointing at a deleted file.
    aivis::library_file_for_tests({});
    fs::remove_all(dir);
  }
  // Returns the one tab as JSON, with its cells under "rows" beside settings such as "freeze". A
  // second call in the same test would overwrite t.xlsx.
  Json tab(const Json& pack) {
    Book book;
    aivis_sheet(book, pack);
    book.save(dir / "t.xlsx");
    return testing::read_back(dir / "t.xlsx")["tabs"][std::string(AIVIS)];
  }
  fs::path dir;
};

// An empty group leaves the key out altogether, which is how a page lands under "Other pages" with
// a blank group cell. A reason is added only for pages not fully served in the HTML.
Json page(const std::string& url, const std::string& need, const std::string& group) {
  Json p = {{"url", url}, {"status", 200}, {"content_type", "text/html"}, {"render_need", need}};
  if (!group.empty()) p["group"] = group;
  if (need != "server") p["render_why"] = "content drawn by script";
  return p;
}

TEST_F(AivisTab, EverySectionFromTheSummary) {
  Json pages = Json::array();
  // 1,200 pages plus the two below make 1,202, enough to show the thousands comma in sentences
  // while table cells stay plain numbers.
  for (int i = 0; i < 1200; ++i)
    pages.push_back(page("https://s.test/p" + std::to_string(i), "server", "Product"));
  // /b needs JavaScript and /a is only partial, so a list sorted by address would put them the
  // wrong way round: the last section wants /b first.
  pages.push_back(page("https://s.test/b", "javascript", "Blog"));
  pages.push_back(page("https://s.test/a", "partial", ""));
  // GPTBot is allowed 1,100 of 1,202 pages, so "Partly blocked", and got 0 of 3 samples, so "Never
  // the page". CCBot's null count must read as "Blocked" and "0 of 1,202". Of the checks, "found"
  // and "clean" make the 2 that ran and "cant" the 1 more; the two findings of TE-001 become its 2
  // URLs flagged.
  Json pack = {{"pages", pages},
               {"bot_view",
                {{"checked_on", "Wednesday, December 16, 2026, 8:05 AM CST"},
                 {"agents", Json::parse(R"([{"name": "GPTBot", "assistant": "ChatGPT training",
            "robots_allowed": 1100, "robots_of": 1202, "gets_page": 0, "sampled": 3}])")},
                 {"robots_only", Json::parse(R"([{"name": "CCBot", "what": "Common Crawl",
            "robots_allowed": null, "robots_of": 1202}])")}}},
               {"checks", Json::parse(R"([{"check_id": "TE-001", "title": "One", "state": "found"},
          {"check_id": "TE-002", "title": "Two", "state": "clean"},
          {"check_id": "TE-003", "title": "Three", "state": "cant"}])")},
               {"findings", Json::parse(R"([{"check_id": "TE-001"}, {"check_id": "TE-001"}])")}};
  Json t = tab(pack);
  // A null is a blank cell and an empty array a blank row between sections. Only TE-001 has a row
  // under the checks, since the other two flagged nothing.
  Json want = Json::parse(R"([
    ["Rendering"],
    ["1,200 of 1,202 HTML pages carry their content in the HTML the server sends; 1 only part of it; 1 needs JavaScript to show it."],
    ["Page Group", "HTML Pages", "In the HTML", "Partly in the HTML", "Needs JavaScript"],
    ["Product", 1200, 1200, 0, 0],
    ["Blog", 1, 0, 0, 1],
    ["Other pages", 1, 0, 1, 0],
    ["All pages", 1202, 1200, 1, 1],
    [],
    ["AI Crawlers"],
    ["robots.txt judged for every HTML page; the server's answer on 3 pages fetched as each crawler on Wednesday, December 16, 2026, 8:05 AM CST, from this computer with its published user agent: a host may treat the real crawlers differently, only its server logs settle that."],
    ["Crawler", "For", "robots.txt", "Pages Allowed", "Served", "Pages With the Full Page"],
    ["GPTBot", "ChatGPT training", "Partly blocked", "1,100 of 1,202", "Never the page", "0 of 3"],
    ["CCBot", "Common Crawl", "Blocked", "0 of 1,202", "robots.txt only", null],
    [],
    ["AI Search Checks"],
    ["2 ran: 1 flag no URL, 1 flag URLs; 1 more need a connection or a setting this crawl did not have."],
    ["Check", "ID", "URLs Flagged"],
    ["One", "TE-001", 2],
    [],
    ["Pages Whose Content Is Not All in the HTML"],
    ["2 pages, those that need JavaScript first."],
    ["URL", "Page Group", "Rendering", "Why"],
    ["https://s.test/b", "Blog", "Needs JavaScript", "content drawn by script"],
    ["https://s.test/a", null, "Partly in the HTML", "content drawn by script"]
  ])");
  // Stops the test on a different row count, since the loop indexes both arrays with the same i.
  ASSERT_EQ(t["rows"].size(), want.size()) << t["rows"].dump();
  for (std::size_t i = 0; i < want.size(); ++i) {
    Json got = t["rows"][i];
    // Blank cells at the end of a row are dropped, but never below the wanted length. "Rendering"
    // with five blanks after it shrinks to one cell, while CCBot's row keeps the sixth, null cell
    // it is expected to have.
    while (!got.empty() && got.back().is_null() && got.size() > want[i].size())
      got.erase(got.size() - 1);
    // i + 1 is the row's number as the sheet shows it.
    EXPECT_EQ(got, want[i]) << "row " << i + 1;
  }
  EXPECT_EQ(t["freeze"], "A2");
  EXPECT_EQ(t["tab"], "FF0E9F9A");
}

TEST_F(AivisTab, ACrawlWithNothingToShow) {
  // The pack holds one HTML page without render_need and has no bot_view, checks or findings at
  // all, so each section has to cope with its data being absent.
  Json t = tab(Json{{"pages", Json::array({Json{{"url", "https://s.test/"},
                                                {"status", 200},
                                                {"content_type", "text/html"}}})}});
  // The three headings stay, each with one sentence in place of its table, and the section listing
  // pages is left out.
  Json want = Json::parse(R"([
    ["Rendering"],
    ["This crawl was made before Zelto judged how pages are rendered: a new crawl says it."],
    [],
    ["AI Crawlers"],
    ["Not checked for this crawl: Run AI bot test, on the AI Search screen, fetches a sample of pages as each AI crawler."],
    [],
    ["AI Search Checks"],
    ["0 ran: 0 flag no URL, 0 flag URLs."]
  ])");
  ASSERT_EQ(t["rows"].size(), want.size()) << t["rows"].dump();
  for (std::size_t i = 0; i < want.size(); ++i) {
    // No wanted row here ends in a null, so all blanks at the end can go without regard to the
    // wanted length.
    Json got = t["rows"][i];
    while (!got.empty() && got.back().is_null()) got.erase(got.size() - 1);
    EXPECT_EQ(got, want[i]) << "row " << i + 1;
  }
}

}  // namespace
}  // namespace zelto::xlsx
