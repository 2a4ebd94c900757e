// The visitor behaviour checks on a crawl stored by hand with recorded
// Clarity rows: every id's outcome as a golden table, and the reason each
// id gives when the crawl holds no rows.
#include <gtest/gtest.h>

#include <map>

#include "audit/groups/clarity/visitors.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

namespace zelto::checks::clarity_group {
namespace {

using testing::StoredCrawl;
using testing::StoredPage;

const std::string S = "https://s.test";

StoredPage page(const std::string& path, int status = 200, const std::string& robots = "") {
  StoredPage p;
  p.url = S + path;
  p.status = status;
  p.robots = robots;
  p.html = "<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>";
  return p;
}

// One text per outcome: judged, not checkable, basis, then the findings.
// With `links`, the crawl kept its link graph (one link from the start page).
std::map<std::string, std::string> outcomes(StoredCrawl& s, const Json& rows, bool links = true) {
  s.save();
  {
    sql::Db db(s.run / "crawl.sqlite");
    db.script(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT);"
        "CREATE TABLE IF NOT EXISTS links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);");
    if (links) db.execute("INSERT INTO links(src, dst) VALUES(?, ?)", {S + "/", S + "/gone"});
    for (const auto& [kind, map] : rows.items()) {
      for (const auto& [k, v] : map.items()) {
        db.execute("INSERT INTO source_rows VALUES('clarity', ?, ?, ?)", {kind, k, dumps(v)});
      }
    }
    if (!rows.empty()) {
      db.execute("INSERT OR REPLACE INTO settings VALUES('source_clarity', 's.test: 4 pages')");
    }
    db.commit();
  }
  Crawl c(s.run);
  std::map<std::string, std::string> out;
  for (auto& [id, o] : run(c)) {
    Final f = resolve(o);
    std::string t = std::to_string(f.judged) + " judged, " + std::to_string(f.not_checkable) +
                    " not checkable; " + f.needs;
    for (const auto& x : f.findings) t += "\n  " + x.url + " | " + x.evidence;
    out[id] = t;
  }
  return out;
}

// The fixture crawl: six HTML pages, and Clarity rows on pages it fetched
// and pages it never found.
void fixture(StoredCrawl& s) {
  for (auto p : {page("/"), page("/few"), page("/gone", 404), page("/cited-missing", 404),
                 page("/moved", 301), page("/noidx", 200, "noindex")}) {
    s.page(p);
  }
}

const Json ROWS = Json::parse(R"({
    "page": {
      "https://s.test/": {"sessions": 1234, "rage": 61, "rage_pct": 4.2, "dead_pct": 9.99,
                          "scroll": 18.5, "engagement": 12.3},
      "https://S.test/few?utm_source=x": {"sessions": 29, "rage_pct": 50, "scroll": 1},
      "https://s.test/gone": {"sessions": 87},
      "https://s.test/unfound": {"sessions": 40, "quickback_pct": 15}
    },
    "cited": {"https://s.test/cited-missing": {"citations": 12},
              "https://s.test/noidx": {"citations": 1},
              "https://s.test/": {"citations": 3},
              "https://s.test/never": {"citations": 5}},
    "ai_bot": {"https://s.test/gone": {"requests": 37, "status": "200"},
               "https://s.test/never": {"requests": 4, "status": "410 Gone"},
               "https://s.test/odd": {"requests": 2, "status": "abc"}},
    "device": {"https://s.test/|Mobile": {"sessions": 312, "friction": 24},
               "https://s.test/|PC": {"sessions": 1480, "friction": 6.5},
               "https://s.test/few|mobile": {"sessions": 29, "friction": 90},
               "https://s.test/few|pc": {"sessions": 50, "friction": 1}}
  })");

TEST(ClarityChecks, GoldenOutcomesOnRecordedRows) {
  StoredCrawl s(S + "/");
  fixture(s);
  std::string tail = " (Microsoft Clarity: s.test: 4 pages)";
  std::string share = "visitors' sessions, at least 30 per page" + tail;
  std::map<std::string, std::string> want = {
      {"UX-900", "1 judged, 1 not checkable; " + share +
                     "\n  https://s.test/ | rage clicks in 4.2% of 1,234 sessions (61 in all)"},
      {"UX-901", "1 judged, 1 not checkable; " + share},
      {"UX-902", "1 judged, 1 not checkable; " + share},
      {"UX-903", "1 judged, 1 not checkable; " + share},
      {"UX-904", "1 judged, 1 not checkable; " + share},
      {"UX-905",
       "1 judged, 1 not checkable; visitors' scroll depth, at least 30 sessions per "
       "page" +
           tail +
           "\n  https://s.test/ | visitors scroll 18.5% of the page on average (1,234 "
           "sessions, 12.3 s engaged)"},
      {"UX-906", "3 judged, 0 not checkable; visited pages + the crawl" + tail +
                     "\n  https://s.test/unfound | 40 sessions in Clarity; the crawl never found "
                     "this page from the start URL"},
      {"UX-907", "3 judged, 0 not checkable; visited pages + the crawl" + tail +
                     "\n  https://s.test/gone | answers 404 in the crawl, and Clarity counts 87 "
                     "sessions on it"},
      {"UX-908", "3 judged, 1 not checkable; pages cited in AI answers + the crawl" + tail +
                     "\n  https://s.test/cited-missing | cited 12 times in AI answers, and "
                     "answers 404\n  https://s.test/noidx | cited 1 times in AI answers, and is "
                     "noindex"},
      {"UX-909", "2 judged, 1 not checkable; AI bot requests + the crawl" + tail +
                     "\n  https://s.test/gone | AI bots requested it 37 times; it answers 404"
                     "\n  https://s.test/never | AI bots requested it 4 times; it answers 410"},
      {"UX-910", "1 judged, 0 not checkable; visits by device, at least 30 sessions on each" +
                     tail +
                     "\n  https://s.test/ | friction 24 on phones against 6.5 on desktops (dead, "
                     "rage and quick backs per 100 sessions; 312 and 1,480 sessions)"},
  };
  auto got = outcomes(s, ROWS);
  for (const auto& [id, text] : want) EXPECT_EQ(got[id], text) << id;
}

// Low scroll counts only on a page meant for search: the noindex, moved
// and missing pages with as little scroll and as many sessions as the
// start page are not flagged.
TEST(ClarityChecks, LowScrollIsJudgedOnIndexablePagesOnly) {
  StoredCrawl s(S + "/");
  fixture(s);
  const Json shallow = {{"sessions", 500}, {"scroll", 5}};
  Json rows = Json::object();
  for (const char* path : {"/", "/noidx", "/moved", "/gone"}) rows["page"][S + path] = shallow;
  const std::string got = outcomes(s, rows)["UX-905"];
  EXPECT_NE(got.find("\n  https://s.test/ | visitors scroll 5% "), std::string::npos) << got;
  for (const char* path : {"/noidx", "/moved", "/gone"})
    EXPECT_EQ(got.find(S + path + " |"), std::string::npos) << got;
}

TEST(ClarityChecks, VisitedPagesWaitForAFullLinkGraph) {
  StoredCrawl s(S + "/");
  fixture(s);
  EXPECT_EQ(outcomes(s, ROWS, false)["UX-906"],
            "0 judged, 3 not checkable; a full crawl (this crawl kept no links) (Microsoft "
            "Clarity: s.test: 4 pages)");
}

// The day Clarity is connected its rows come without the answer by device:
// UX-910 says when it will be judged.
TEST(ClarityChecks, PhonesWithoutTheDeviceAnswerSayWhenTheyAreJudged) {
  StoredCrawl s(S + "/");
  fixture(s);
  Json rows = ROWS;
  rows.erase("device");
  EXPECT_EQ(outcomes(s, rows)["UX-910"],
            "0 judged, 1 not checkable; visits by device (Clarity's answer by URL and Device, "
            "first pulled the UTC day after Clarity is connected: a crawl from that day on "
            "judges it) (Microsoft Clarity: s.test: 4 pages)");
}

TEST(ClarityChecks, WithoutRowsEveryIdSaysWhy) {
  StoredCrawl s(S + "/");
  s.page(page("/"));
  s.page(page("/a"));
  auto got = outcomes(s, Json::object());
  ASSERT_EQ(got.size(), EXPECT.size());
  for (const auto& [id, text] : got) {
    EXPECT_TRUE(text.starts_with("0 judged, 2 not checkable; ")) << id << ": " << text;
    EXPECT_EQ(text.find(" (Microsoft Clarity: "), std::string::npos) << id;
    EXPECT_GT(text.size(), std::string("0 judged, 2 not checkable; ").size()) << id;
  }
}

}  // namespace
}  // namespace zelto::checks::clarity_group
