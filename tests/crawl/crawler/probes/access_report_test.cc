// The access report on crawl databases filled by hand: which URL is
// judged, when a failed share is enough, the robots.txt verdicts, the
// Chrome filter, and the stored record equal to the printed line.
#include <gtest/gtest.h>

#include "../../../folders/paths/scratch.h"
#include "crawl/crawler/crawler.h"
#include "crawl/crawler/driver/access_report.h"

namespace zelto::crawl::test {
namespace {

class AccessReport : public ::testing::Test {
 protected:
  void SetUp() override {
    crawl_identity() = Identity{};
    crawl_identity().name = "Tester";
    st = std::make_unique<Store>(dir.path() / "crawl.sqlite");
  }
  void page(const std::string& url, const std::string& state, std::optional<int> status,
            const std::string& reason = "", const std::string& redirect = "",
            const std::string& headers = "", const std::string& body = "") {
    st->db.execute("INSERT INTO urls(url,kind,depth,state,reason) VALUES(?,'html',0,?,?)",
                   {url, state, reason.empty() ? sql::Value() : sql::Value(reason)});
    if (!status) return;
    std::string hash = body.empty() ? "" : "h-" + url;
    st->db.execute("INSERT INTO responses(url,status,redirect_to,body_hash) VALUES(?,?,?,?)",
                   {url, *status, redirect, hash});
    if (!headers.empty()) st->db.execute("INSERT INTO headers VALUES(?,?)", {url, headers});
    if (!hash.empty())
      st->db.execute("INSERT INTO bodies_raw VALUES(?,?)", {hash, sql::Blob{body}});
  }
  // The report, with the line it printed.
  Json report(const robots::Robots& rp = robots::Robots(), const Json& stopped = nullptr) {
    ::testing::internal::CaptureStdout();
    Json d = access_report(*st, "https://www.shop.test/", rp, stopped);
    printed = ::testing::internal::GetCapturedStdout();
    return d;
  }
  zelto::testing::ScratchDir dir;
  std::unique_ptr<Store> st;
  std::string printed;
};

TEST_F(AccessReport, TheEndOfTheStartsRedirectRoadIsJudged) {
  page("https://www.shop.test/", "fetched", 301, "", "https://www.shop.test/b");
  page("https://www.shop.test/b", "fetched", 302, "", "https://www.shop.test/c");
  page("https://www.shop.test/c", "fetched", 403, "", "", R"([["Server","cloudflare"]])",
       "Forbidden");
  Json d = report();
  EXPECT_EQ(d["url"], "https://www.shop.test/c");
  EXPECT_EQ(d["code"], "refused");
  EXPECT_EQ(d["evidence"],
            "status code 403 through Cloudflare's CDN, with no Cloudflare block or challenge page");
  EXPECT_EQ(d["pages"], 3);
  EXPECT_EQ(d["pages_failed"], 1);
  EXPECT_EQ(d["agent"], "Tester");
  EXPECT_EQ(d["fetch"], "http");
  EXPECT_NE(d["text"].get<std::string>().find("shop.test"), std::string::npos);
  // The stored row and the printed line carry one text.
  EXPECT_EQ(printed, "@BLOCK\t" + *st->setting("access") + "\n");
  EXPECT_EQ(dumps(d), *st->setting("access"));
}

TEST_F(AccessReport, ARoadBackToItselfStopsWhereItBegan) {
  page("https://www.shop.test/", "fetched", 301, "", "https://www.shop.test/b");
  page("https://www.shop.test/b", "fetched", 301, "", "https://www.shop.test/");
  EXPECT_TRUE(report().is_null());
  EXPECT_EQ(printed, "");
}

TEST_F(AccessReport, AFailedShareCountsOnlyAboveHalfOfFourOrMore) {
  st->setting("access", "{\"code\": \"old\"}");
  page("https://www.shop.test/", "fetched", 200);
  page("https://www.shop.test/1", "fetched", 200);
  page("https://www.shop.test/2", "failed", std::nullopt, "ReadTimeout");
  page("https://www.shop.test/3", "fetched", 404);
  page("https://www.shop.test/s", "skipped", std::nullopt, "sample");
  EXPECT_TRUE(report().is_null());
  EXPECT_EQ(st->setting("access"), std::nullopt);  // an earlier row is gone

  st->db.execute("UPDATE responses SET status=429 WHERE url='https://www.shop.test/1'");
  st->db.execute("INSERT INTO responses(url,status) VALUES('https://www.shop.test/2',429)");
  st->db.execute("UPDATE responses SET status=429 WHERE url='https://www.shop.test/3'");
  Json d = report();
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d["code"], "rate_limited");
  EXPECT_EQ(d["pages"], 4);
  EXPECT_EQ(d["pages_failed"], 4);  // one failed, plus three answers of 400 or more
}

// The share that says a site whose start answered keeps the crawler out is
// of the pages it requested, refused without an answer or with an error
// status other than a missing page's. A crawl stopped after its first pages
// (the window's Pause, then Stop and run the checks) has found more URLs
// robots.txt keeps out than it fetched, and a broken link among them; it
// was told "The start address was not found (404)", 4 / 7 URLs failed.
TEST_F(AccessReport, TheShareIsOfTheRequestedPagesTheSiteRefused) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> requested;  // path, status (0: no answer)
    int robots_skipped;
    const char* code;  // "" for no record
    const char* url;
  };
  const Case cases[] = {
      {"a stopped crawl: three pages, a broken link, three kept out by robots.txt",
       {{"", 200}, {"about/", 200}, {"blog/", 200}, {"blog/brewing-guide/", 404}},
       3,
       "",
       ""},
      {"a stopped crawl: a refused page among its first, three kept out by robots.txt",
       {{"", 200}, {"about/", 200}, {"blog/", 200}, {"admin/", 403}},
       3,
       "",
       ""},
      {"most requested pages missing", {{"", 200}, {"a", 404}, {"b", 410}, {"c", 404}}, 0, "", ""},
      // A site of mostly missing pages is a site of broken links, never one
      // that keeps the crawler out: its start answered.
      {"nine of ten requested pages missing",
       {{"", 200},
        {"a", 404},
        {"b", 404},
        {"c", 404},
        {"d", 410},
        {"e", 404},
        {"f", 404},
        {"g", 404},
        {"h", 404},
        {"i", 404}},
       0,
       "",
       ""},
      {"missing pages with a few refused, the refused fewer than half",
       {{"", 200}, {"a", 404}, {"b", 404}, {"c", 404}, {"d", 404}, {"e", 403}, {"f", 0}},
       0,
       "",
       ""},
      {"missing pages with robots.txt keeping out more",
       {{"", 200}, {"a", 404}, {"b", 404}, {"c", 404}, {"d", 410}},
       6,
       "",
       ""},
      // Refused above half among missing pages: the refusal is named by a
      // refused page, never a missing one.
      {"most requested pages refused, some missing",
       {{"", 200},
        {"a", 404},
        {"b", 404},
        {"c", 403},
        {"d", 403},
        {"e", 403},
        {"f", 403},
        {"g", 0}},
       0,
       "refused",
       "https://www.shop.test/c"},
      {"most requested pages refused, robots.txt keeping out more",
       {{"", 200}, {"a", 403}, {"b", 403}, {"c", 0}, {"d", 404}},
       6,
       "refused",
       "https://www.shop.test/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"urls", "responses"})
      st->db.execute(std::string("DELETE FROM ") + table);
    for (const auto& [path, status] : c.requested) {
      const std::string url = std::string("https://www.shop.test/") + path;
      if (status)
        page(url, "fetched", status);
      else
        page(url, "failed", std::nullopt, "ReadTimeout");
    }
    for (int i = 0; i < c.robots_skipped; ++i)
      page("https://www.shop.test/private/" + std::to_string(i), "skipped", std::nullopt, "robots");
    Json d = report();
    if (!*c.code) {
      EXPECT_TRUE(d.is_null()) << d.dump();
      EXPECT_EQ(st->setting("access"), std::nullopt);
      EXPECT_EQ(printed, "");
      continue;
    }
    ASSERT_TRUE(d.is_object());
    EXPECT_EQ(d["code"], c.code);
    EXPECT_EQ(d["url"], c.url);
    EXPECT_EQ(d["evidence"].get<std::string>().find("404"), std::string::npos) << d.dump();
  }
}

// Pages robots.txt kept out count as failed pages of the report, under
// either stored reason.
TEST_F(AccessReport, RobotsSkippedPagesOfEitherStoredReasonCountAsFailed) {
  page("https://www.shop.test/", "fetched", 429);
  page("https://www.shop.test/a", "skipped", std::nullopt, "robots");
  page("https://www.shop.test/b", "skipped", std::nullopt, "robots.txt");
  page("https://www.shop.test/c", "fetched", 200);
  Json d = report();
  ASSERT_TRUE(d.is_object());
  EXPECT_EQ(d["pages"], 4);
  EXPECT_EQ(d["pages_failed"], 3);
}

TEST_F(AccessReport, ThreeFailedPagesAreTooFewToJudge) {
  page("https://www.shop.test/", "fetched", 200);
  page("https://www.shop.test/1", "failed", std::nullopt);
  page("https://www.shop.test/2", "failed", std::nullopt);
  EXPECT_TRUE(report().is_null());
}

TEST_F(AccessReport, UnreadableRobotsTxt) {
  struct Case {
    const char* stored;
    const char* code;
    int status;
    const char* evidence;
    Json next;
  };
  const Case cases[] = {
      {"unavailable: the server answered 503",
       "robots_unreachable",
       503,
       "robots.txt returned 503",
       {"retry", "allowlist"}},
      {"unavailable: status 429 Too Many Requests",
       "robots_unreachable",
       429,
       "robots.txt returned 429",
       {"slower", "allowlist"}},
      {"unavailable: status 5031",
       "unreachable",
       0,
       "robots.txt: no response (the connection failed)",
       {"check_url"}},
      {"unavailable: ReadError: The site answered https://www.shop.test/robots.txt with "
       "status 200, but its body was cut short: the connection closed after 12 of the 500 "
       "bytes its Content-Length announced. The page was not read. (answered but never read "
       "whole in 3 tries; unreachable: everything disallowed, RFC 9309 2.3.1.4)",
       "robots_unreachable",
       200,
       "robots.txt answered with status code 200, but its body was cut short",
       {"retry", "allowlist"}},
      {"unavailable: Could not resolve host: shop.test",
       "unreachable",
       0,
       "robots.txt: the domain does not resolve",
       {"check_url"}},
  };
  robots::Robots closed("", true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    st->setting("robots_txt", c.stored);
    Json d = report(closed);
    EXPECT_EQ(d["code"], c.code);
    EXPECT_EQ(d["status"], c.status);
    EXPECT_EQ(d["evidence"], c.evidence);
    EXPECT_EQ(d["next"], c.next);
  }
}

TEST_F(AccessReport, TheStartKeptOutByRobotsOrUnanswered) {
  page("https://www.shop.test/", "skipped", std::nullopt, "robots");
  Json d = report();
  EXPECT_EQ(d["code"], "robots");
  EXPECT_TRUE(d["status"].is_null());
  EXPECT_EQ(d["evidence"], "robots.txt disallows Tester");
  EXPECT_EQ(d["steps"][0]["key"], "robots");

  // A crawl stored before the reason was "robots" reads the same.
  st->db.execute("UPDATE urls SET reason='robots.txt'");
  EXPECT_EQ(report()["code"], "robots");

  st->db.execute("UPDATE urls SET state='failed', reason='ConnectError: refused'");
  d = report();
  EXPECT_EQ(d["code"], "unreachable");
  EXPECT_EQ(d["evidence"], "ConnectError: refused");
}

TEST_F(AccessReport, AChromeCrawlDropsTheChromeStepUnlessACaptcha) {
  st->setting("fetch", "chrome");
  page("https://www.shop.test/", "fetched", 403);
  Json d = report();
  EXPECT_EQ(d["code"], "refused");
  EXPECT_EQ(d["next"], Json({"agent", "allowlist"}));
  EXPECT_EQ(d["fetch"], "chrome");

  const Json stop = {{"code", "interactive"},
                     {"vendor", "DataDome"},
                     {"status", 403},
                     {"kind", "interactive"},
                     {"evidence", "status 403 answer"},
                     {"next", {"chrome", "allowlist"}}};
  d = report(robots::Robots(), stop);
  EXPECT_EQ(d["next"], Json({"chrome", "allowlist"}));
  EXPECT_EQ(d["evidence"], "status code 403 response");
  EXPECT_FALSE(d.contains("pages"));
  EXPECT_EQ(stop["evidence"], "status 403 answer");  // the caller's record is unchanged
}

}  // namespace
}  // namespace zelto::crawl::test
