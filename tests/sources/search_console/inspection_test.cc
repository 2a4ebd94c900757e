// URL Inspection of key pages and the status of listed pages outside the
// crawl, inside the Search Console pull, over a stored crawl of a site on
// 127.0.0.1, against the Google stand-in.
#include <map>

#include "../pull_fixture.h"
#include "fixture_server.h"
#include "sources/search_console/search_console.h"
#include "stored_crawl.h"

namespace zelto::gsc {
namespace {

using testkit::Answer;

class Inspection : public sources::testing::PullFixture {
 protected:
  // The stand-in's page report lists p0, p1 and p2 of the site with 0, 1
  // and 2 clicks; the crawl holds p1 again and /a and /b, all indexable.
  void crawl(Json gsc = Json::object()) {
    gsc["page_base"] = server_.origin();
    start("--gsc", gsc);
    sign_in();
    site_.page({.url = server_.url("/b"), .html = "<title>B</title>"});
    site_.page({.url = server_.url("/a"), .html = "<title>A</title>"});
    site_.page({.url = server_.url("/p1"), .html = "<title>P1</title>"});
    site_.save();
    db_ = std::make_unique<sql::Db>(site_.run / "crawl.sqlite");
    db_->script(sources::SCHEMA);
  }
  void pull(const std::string& inspect, sources::CallsOptions o = {}) {
    OptionParser p("t");
    p.option("--property", "", {.default_value = ""});
    p.option("--days", "", {.default_value = "90", .type = OptionType::Int});
    p.option("--inspect", "", {.default_value = "200", .type = OptionType::Int});
    o.pause = [this](double s) { pauses_.push_back(s); };
    sources::Calls calls(std::move(o));
    gsc(*db_, site_.run.string(), p.parse({"--inspect", inspect}), calls);
  }
  std::map<std::string, std::string> inspection_rows() {
    std::map<std::string, std::string> out;
    for (auto& r : db_->query("SELECT key, data FROM source_rows WHERE kind='inspection'"))
      out[r[0].as_text()] = r[1].as_text();
    return out;
  }
  Json inspection_outcome() { return Json::parse(setting("source_gsc_parts"))["inspection"]; }
  std::vector<std::string> inspected() {
    std::vector<std::string> out;
    for (auto& r : google_->requests()) {
      if (r["path"] == "/v1/urlInspection/index:inspect") {
        out.push_back(r["json"]["inspectionUrl"]);
        EXPECT_EQ(r["json"]["siteUrl"], "sc-domain:127.0.0.1");
      }
    }
    return out;
  }
  std::vector<std::string> probes() {
    std::vector<std::string> out;
    for (auto& r : db_->query("SELECT url, status, redirect_to FROM probes WHERE "
                              "purpose='search console page' ORDER BY rowid")) {
      out.push_back(r[0].as_text() + " " + r[1].as_text() + " " + r[2].as_text());
    }
    return out;
  }
  testkit::FixtureServer server_;
  testing::StoredCrawl site_{server_.url("/")};
  std::vector<double> pauses_;
};

TEST_F(Inspection, MostClickedFirstThenIndexablePagesAndTheListedPagesOutsideTheCrawl) {
  server_.answer("/p2", Answer::redirect("/moved", 301));
  crawl();
  pull("4");
  EXPECT_EQ(inspected(), (std::vector<std::string>{server_.url("/p2"), server_.url("/p1"),
                                                   server_.url("/p0"), server_.url("/a")}))
      << "p1 once, at its place among the clicked pages; then the crawl's pages by text";
  auto rows = db_->query("SELECT data FROM source_rows WHERE kind='inspection' ORDER BY rowid");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Json::parse(rows[0][0].as_text())["indexStatusResult"]["verdict"], "PASS");

  EXPECT_EQ(probes(), (std::vector<std::string>{server_.url("/p2") + " 301 /moved",
                                                server_.url("/p0") + " 404 "}))
      << "the fetched p1 is not asked; the redirect is not followed";
  EXPECT_TRUE(server_.requests_to("/moved").empty());
  auto asked = server_.requests_to("/p2");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_TRUE(asked[0].header("User-Agent").starts_with("ZeltoBot/")) << "the crawler's agent";
  EXPECT_EQ(pauses_, (std::vector<double>{0.34, 0.34})) << "paced, one request at a time";
  EXPECT_NE(setting("source_gsc")
                .find("), 4 URL inspections, 2 pages not in the crawl asked "
                      "for their status"),
            std::string::npos)
      << setting("source_gsc");
  EXPECT_EQ(setting("source_gsc_failed"), "");
}

TEST_F(Inspection, ThreeUnansweredInARowEndTheStep) {
  crawl({{"inspect_garbage", {server_.url("/p1"), server_.url("/p0"), server_.url("/a")}},
         {"inspect_fail", {{server_.url("/p2"), 403}}}});
  pull("200");
  EXPECT_EQ(inspected().size(), 3u + 1) << "garbage is an answer: each such page asked once";
  EXPECT_EQ(setting("source_gsc_failed"), "inspection");
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_rows WHERE kind='inspection'").as_int(), 0)
      << "a refused page is passed over";
  // Google answered each time, with something that could not be read.
  const std::string reason = Json::parse(setting("source_gsc_parts"))["inspection"]["reason"];
  EXPECT_NE(reason.find("it stopped after 4 of 5 pages: Google answered with something that is "
                        "not JSON (garbage) 3 times in a row"),
            std::string::npos)
      << reason;
}

// A read again refused for some pages replaces the inspections of the pages
// Google answered for and keeps the earlier inspections of the others.
TEST_F(Inspection, PagesRefusedOnAReadAgainKeepTheirEarlierInspections) {
  crawl();
  pull("4");
  const auto before = inspection_rows();
  ASSERT_EQ(before.size(), 4u);
  db_->execute("UPDATE source_rows SET data='{\"earlier\": true}' WHERE kind='inspection'");
  db_->commit();
  restart("--gsc",
          Json{{"page_base", server_.origin()},
               {"inspect_fail", {{server_.url("/p2"), 403}, {server_.url("/a"), 403}}}},
          Json::array());
  sign_in();
  pull("4");
  const auto after = inspection_rows();
  ASSERT_EQ(after.size(), 4u) << "no page's inspection is lost";
  for (const char* path : {"/p2", "/a"})
    EXPECT_EQ(after.at(server_.url(path)), R"({"earlier": true})") << path << " keeps its own";
  for (const char* path : {"/p1", "/p0"})
    EXPECT_NE(after.at(server_.url(path)), R"({"earlier": true})") << path << " is read again";
  EXPECT_EQ(inspection_outcome().value("outcome", ""), "kept") << inspection_outcome();
}

// A read the step's time limit cuts short is a failed part, never a whole
// read: the pages it did not reach are not known.
TEST_F(Inspection, AReadTheTimeLimitCutsIsNotStoredAsWhole) {
  // Each report answers after 1.5 s, so the step's 4 s are spent on the
  // reports and none is left for the inspections; the page report is asked
  // at once, whatever the machine's load.
  crawl({{"delay", 1.5}});
  sources::CallsOptions o;
  o.budget = 4.0;
  pull("4", std::move(o));
  EXPECT_TRUE(inspected().empty());
  EXPECT_NE(("," + setting("source_gsc_failed") + ",").find(",inspection,"), std::string::npos)
      << setting("source_gsc_failed");
  EXPECT_EQ(inspection_outcome().value("outcome", ""), "failed") << inspection_outcome();
  EXPECT_NE(inspection_outcome().value("reason", "").find("the step's time was up"),
            std::string::npos)
      << inspection_outcome();
}

TEST_F(Inspection, NothingAskedWithACapOfZeroAndEarlierProbesGo) {
  crawl();
  db_->execute(
      "CREATE TABLE IF NOT EXISTS probes(url TEXT, status INT, redirect_to TEXT, purpose TEXT, "
      "content_type TEXT, body BLOB)");
  db_->execute(
      "INSERT INTO probes(url, status, purpose) VALUES('old', 200, 'search console page')");
  db_->execute("INSERT INTO probes(url, status, purpose) VALUES('other', 200, 'robots')");
  db_->commit();
  pull("0");
  EXPECT_TRUE(inspected().empty());
  EXPECT_TRUE(probes().empty());
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM probes").as_int(), 1) << "other purposes stay";
  EXPECT_NE(setting("source_gsc").find("), 0 URL inspections, 0 pages not in the crawl"),
            std::string::npos);
}

}  // namespace
}  // namespace zelto::gsc
