// The report read from a run's store, its pages visited one at a time,
// against the report of the same run's whole pack: the same document, word
// for word, and the runs only the whole pack reads handed to it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "outputs/aivis/aivis.h"
#include "outputs/pack/pack.h"
#include "outputs/report/addresses.h"
#include "outputs/report/rendering.h"
#include "outputs/report/report.h"
#include "outputs/report/store.h"
#include "run_folder.h"

namespace zelto::report {
namespace {

using pack::testing::RunFolder;

const BuildContext TODAY{.today = "March 5, 2025", .summary = {}};
constexpr const char* NEEDS[] = {"javascript", "partial", "server"};

// A shop whose pages need JavaScript, part of it or none, in page groups,
// with statuses of every class and flagged addresses in and out of the crawl.
void shop(RunFolder& r) {
  r.setting("start", "https://shop.test/");
  r.setting("started_at", "1741000000");
  r.sql("CREATE TABLE templates(name TEXT, skeleton_hash TEXT, pages INT, example TEXT)");
  r.sql("CREATE TABLE url_templates(url TEXT PRIMARY KEY, template TEXT, skeleton_hash TEXT)");
  r.sql("INSERT INTO templates VALUES('Product','a',0,''),('Blog','b',0,'')");
  // Added out of address order: the report lists them by address.
  for (int i = 39; i >= 0; --i) {
    std::string url = "https://shop.test/p" + std::to_string(i);
    r.page(url, 200, i % 7 == 6 ? "text/html; charset=utf-8" : "text/html");
    r.sql("UPDATE responses SET render_need=?, render_why=? WHERE url=?",
          {NEEDS[i % 3], "why " + std::to_string(i), url});
    const char* t = i % 4 == 0 ? "Blog" : i % 4 == 3 ? "Unlisted" : "Product";
    if (i % 5 != 4) r.sql("INSERT INTO url_templates VALUES(?,?,'')", {url, t});
  }
  r.page("https://shop.test/moved", 301, "text/html");
  r.page("https://shop.test/gone", 404, sql::Value());
  r.page("https://shop.test/broken", 503, "text/plain");
  r.page("https://shop.test/odd", sql::Value(), "text/html");
  r.check("IN-080", 3, 40, 0);
  r.check("IN-088", 2, 40, 0);
  r.check("ME-001", 4, 40, 0, "", "render");
  r.check("HR-015", 0, 40, 0);
  for (const char* u : {"p1", "p2", "p3"})
    r.finding("IN-080", "https://shop.test/" + std::string(u), "fail");
  for (const char* u : {"p1", "p2"})
    r.finding("IN-088", "https://shop.test/" + std::string(u), "fail");
  for (const char* u : {"p5", "gone", "elsewhere", "p5"})
    r.finding("ME-001", "https://shop.test/" + std::string(u), "review");
  r.file("ledger.json",
         R"({"start": "https://shop.test/", "user_agent": "ZeltoBot", "mode": "full"})");
  r.file("changes.json", R"({"new": 2, "gone": 1})");
}

struct Case {
  const char* name;
  std::function<void(RunFolder&)> fill;
  bool whole_pack;  // only the whole pack reads it
};

const std::vector<Case> CASES = {
    {"a shop with pages in groups", shop, false},
    {"a crawl stopped by the user with rendered pages",
     [](RunFolder& r) {
       shop(r);
       r.setting("stopped", "Stopped by the user at 40 pages");
       r.setting("render", "yes");
       r.sql(
           "INSERT INTO rendered(url, state) VALUES('https://shop.test/p1','rendered'),"
           "('https://shop.test/p2','failed')");
     },
     false},
    {"an imported crawl",
     [](RunFolder& r) {
       shop(r);
       r.setting("mode", "import");
       r.setting("export_date", "2024-07-04 18:30:00");
     },
     false},
    {"a crawl without its checks run",
     [](RunFolder& r) {
       shop(r);
       r.sql("DROP TABLE findings");
       r.sql("DROP TABLE checks_run");
     },
     false},
    {"a site that answered no page",
     [](RunFolder& r) {
       r.setting("start", "https://shop.test/");
       r.page("https://shop.test/", 403, "text/html");
       r.file("ledger.json", R"({"start": "https://shop.test/"})");
     },
     true},
    {"a crawl with Search Console clicks",
     [](RunFolder& r) {
       shop(r);
       // Joined by address, else without trailing "/"; a later row replaces
       // an earlier one; rows that are no record join no clicks.
       r.source_row("gsc", "page", "https://shop.test/p1", R"({"clicks": 12, "impressions": 90})");
       r.source_row("gsc", "page", "https://shop.test/p2//", R"({"clicks": "7"})");
       r.source_row("gsc", "page", "https://shop.test/p3", R"({"clicks": 1})");
       r.source_row("gsc", "page", "https://shop.test/p3", R"({"clicks": 30.9})");
       r.source_row("gsc", "page", "https://shop.test/p5", "{}");
       r.source_row("gsc", "page", "https://shop.test/p5/", R"({"clicks": 4})");
       r.source_row("gsc", "page", "https://shop.test/gone", "[1]");
       r.source_row("gsc", "page", "https://shop.test/p9", R"({"impressions": 3})");
       r.source_row("gsc", "page", "https://shop.test/p9/", R"({"clicks": 5})");
       r.source_row("gsc", "page", "https://shop.test/p9", R"({"impressions": 4})");
     },
     false},
};

TEST(StoreReport, TheSameDocumentAsTheWholePack) {
  for (const auto& c : CASES) {
    SCOPED_TRACE(c.name);
    RunFolder r;
    c.fill(r);
    EXPECT_EQ(read_store(r.run).has_value(), !c.whole_pack);
    Json spec{{"top", 4}, {"examples", 2}};
    Json d = pack::record(r.run, {.evidence = false, .page_details = false});
    EXPECT_EQ(build(r.run, spec, TODAY).doc, build_from_pack(d, spec, TODAY).doc);
  }
}

// The rendering step as it ended, in the crawl's description and beside
// the rendering counts: pages Chrome gave up on are not called rendered,
// and a stop in the step, or a skip, is not called "Off".
TEST(StoreReport, RenderingThatGaveUpOrWasStoppedIsSaidSo) {
  struct Row {
    const char* why;
    const char* render;
    const char* rows;
    const char* method;
    bool gave_up;
  } rows[] = {
      {"two rendered, one given up", "yes",
       "('https://shop.test/p1','rendered'), ('https://shop.test/p2','rendered'), "
       "('https://shop.test/p3','render_timeout')",
       "2 of the 3 pages rendered with Chrome; Chrome gave up on 1, checked in their raw HTML",
       true},
      {"stopped in the step", "stopped: 1 of 3 HTML pages rendered",
       "('https://shop.test/p1','rendered')",
       "Stopped before its end: 1 of 3 pages rendered with Chrome, the rest checked in their raw "
       "HTML",
       false},
      {"stopped before a page", "stopped: 0 of 3 HTML pages rendered", "",
       "Stopped before its end: 0 of 3 pages rendered with Chrome, the rest checked in their raw "
       "HTML",
       false},
      {"skipped from the Stop dialog", "skipped by the user: 1 of 3 HTML pages rendered",
       "('https://shop.test/p1','rendered')",
       "Skipped by the user before its end: 1 of 3 pages rendered with Chrome, the rest checked in "
       "their raw HTML",
       false},
      // A kill keeps no end of the step: 1 row of the 3 pages.
      {"cut off by a kill", "all", "('https://shop.test/p1','rendered')",
       "Cut off before its end: 1 of 3 pages rendered with Chrome, the rest checked in their raw "
       "HTML",
       false},
      {"every page rendered", "yes", "('https://shop.test/p1','rendered')",
       "1 page rendered with Chrome", false},
  };
  for (const Row& c : rows) {
    SCOPED_TRACE(c.why);
    RunFolder r;
    shop(r);
    r.setting("render", c.render);
    // The pages the render job counted to render as it began.
    r.setting("render_of", std::string(c.why) == "every page rendered" ? "1" : "3");
    if (*c.rows) r.sql(std::string("INSERT INTO rendered(url, state) VALUES") + c.rows);
    const std::string doc = build(r.run, Json::object(), TODAY).doc;
    EXPECT_NE(doc.find(std::string("JavaScript rendering</td><td>") + c.method), std::string::npos)
        << doc.substr(doc.find("JavaScript rendering"), 200);
    EXPECT_EQ(doc.find("Off: the raw HTML was checked"), std::string::npos);
    EXPECT_EQ(doc.find("Chrome gave up rendering 1 of the 3 pages it tried") != std::string::npos,
              c.gave_up);
  }
}

// A joined row whose clicks are no number stops both readings with the
// same sentence.
TEST(StoreReport, ClicksThatAreNoNumberFailAsThePackFails) {
  RunFolder r;
  shop(r);
  r.source_row("gsc", "page", "https://shop.test/p1/", R"({"clicks": "many"})");
  auto failure = [](const std::function<void()>& fn) -> std::string {
    try {
      fn();
    } catch (const Error& e) {
      return e.what();
    }
    return "no failure";
  };
  std::string whole =
      failure([&] { pack::record(r.run, {.evidence = false, .page_details = false}); });
  EXPECT_NE(whole, "no failure");
  EXPECT_EQ(failure([&] { build(r.run, Json::object(), TODAY); }), whole);
}

// The tally keeps only the rows the report prints: they are the first of
// the summary's whole list, whatever order the pages come in.
TEST(StoreReport, TheRenderingTallyKeepsTheSummarysFirstRows) {
  struct Tally {
    const char* name;
    int pages, javascript_every;
  };
  const Tally tallies[] = {{"none listed", 5, 0},
                           {"fewer than a page of rows", 7, 2},
                           {"more rows than the report prints", 60, 3},
                           {"every page needs JavaScript", 25, 1}};
  for (const auto& t : tallies) {
    SCOPED_TRACE(t.name);
    Json pages = Json::array();
    for (int i = 0; i < t.pages; ++i) {
      int n = (i * 37) % t.pages;  // out of address order
      std::string need = t.javascript_every && n % t.javascript_every == 0 ? "javascript"
                         : n % 2                                           ? "partial"
                                                                           : "server";
      Json p{{"url", "https://shop.test/" + std::to_string(n % 11) + "/" + std::to_string(n)},
             {"status", 200},
             {"content_type", "text/html"},
             {"render_need", need},
             {"render_why", "why"}};
      if (n % 3) p["group"] = n % 2 ? "Product" : "Blog";
      pages.push_back(p);
    }
    pages.push_back(
        Json{{"url", "https://shop.test/x"}, {"status", 404}, {"render_need", "partial"}});
    Json whole = aivis::summary(Json{{"pages", pages}}).at("rendering");
    RenderTally tally;
    pages_of_pack(pages)([&](const PageRow& p) { tally.add(p); });
    Json kept = tally.take();
    EXPECT_EQ(kept.at("listed"), whole.at("pages").size());
    Json first = Json::array();
    for (std::size_t i = 0; i < whole.at("pages").size() && i < PAGE_ROWS; ++i)
      first.push_back(whole.at("pages")[i]);
    EXPECT_EQ(kept.at("pages"), first);
    for (const char* k : {"html", "judged", "server", "partial", "javascript", "groups"})
      EXPECT_EQ(kept.at(k), whole.at(k)) << k;
  }
}

}  // namespace
}  // namespace zelto::report

namespace zelto::report {
namespace {

// Each address keeps its number and its text however the texts fall into
// the blocks: empty ones, ones longer than a block, and enough to grow the
// table many times over.
TEST(ReportAddresses, EachTextKeepsItsNumberAndItsBytes) {
  std::vector<std::string> texts = {"",
                                    "https://shop.test/",
                                    std::string(3 << 20, 'a'),
                                    "https://shop.test/?q=1",
                                    std::string(1 << 20, 'b'),
                                    "é"};
  for (int i = 0; i < 20000; ++i) texts.push_back("https://shop.test/p/" + std::to_string(i));
  Addresses a;
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(a.add(texts[i]), i);
  EXPECT_EQ(a.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(a.add(texts[i]), i);
    EXPECT_EQ(a.find(texts[i]), i);
    ASSERT_EQ(a.at(static_cast<std::uint32_t>(i)), texts[i]);
  }
  EXPECT_EQ(a.find("https://shop.test/p/20000"), std::nullopt);
  EXPECT_EQ(a.size(), texts.size());
}

}  // namespace
}  // namespace zelto::report
