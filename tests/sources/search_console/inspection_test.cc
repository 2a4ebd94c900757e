// URL Inspection of key pages inside the Search Console pull, over a stored
// crawl, against the Google stand-in.
#include "../pull_fixture.h"
#include "sources/search_console/zelto_gsc.h"
#include "stored_crawl.h"

namespace zelto::gsc {
namespace {

class Inspection : public sources::testing::PullFixture {
 protected:
  // The stand-in's page report lists p0, p1 and p2 with 0, 1 and 2 clicks;
  // the crawl holds p1 again and /a and /b, all indexable.
  void crawl() {
    site_.page({.url = "https://example.com/b", .html = "<title>B</title>"});
    site_.page({.url = "https://example.com/a", .html = "<title>A</title>"});
    site_.page({.url = "https://example.com/p1", .html = "<title>P1</title>"});
    site_.save();
    db_ = std::make_unique<sql::Db>(site_.run / "crawl.sqlite");
    db_->script(sources::SCHEMA);
  }
  void pull(const std::string& inspect) {
    OptionParser p("t");
    p.option("--property", "", {.default_value = ""});
    p.option("--days", "", {.default_value = "90", .type = OptionType::Int});
    p.option("--inspect", "", {.default_value = "200", .type = OptionType::Int});
    sources::Calls calls({.pause = [](double) {}});
    gsc(*db_, site_.run.string(), p.parse({"--inspect", inspect}), calls);
  }
  std::vector<std::string> inspected() {
    std::vector<std::string> out;
    for (auto& r : google_->requests()) {
      if (r["path"] == "/v1/urlInspection/index:inspect") {
        out.push_back(r["json"]["inspectionUrl"]);
        EXPECT_EQ(r["json"]["siteUrl"], "sc-domain:example.com");
      }
    }
    return out;
  }
  testing::StoredCrawl site_{"https://example.com/"};
};

TEST_F(Inspection, MostClickedFirstThenIndexablePagesOnceEachUpToTheCap) {
  start("--gsc", Json::object());
  sign_in();
  crawl();
  pull("4");
  EXPECT_EQ(inspected(),
            (std::vector<std::string>{"https://example.com/p2", "https://example.com/p1",
                                      "https://example.com/p0", "https://example.com/a"}))
      << "p1 once, at its place among the clicked pages; then the crawl's pages by text";
  auto rows =
      db_->query("SELECT key, data FROM source_rows WHERE kind='inspection' ORDER BY rowid");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(Json::parse(rows[0][1].as_text())["indexStatusResult"]["verdict"], "PASS");
  EXPECT_NE(setting("source_gsc").find("), 4 URL inspections"), std::string::npos)
      << setting("source_gsc");
  EXPECT_EQ(setting("source_gsc_failed"), "");
}

TEST_F(Inspection, ThreeUnansweredInARowEndTheStep) {
  start("--gsc", {{"inspect_garbage",
                   {"https://example.com/p1", "https://example.com/p0", "https://example.com/a"}},
                  {"inspect_fail", {{"https://example.com/p2", 403}}}});
  sign_in();
  crawl();
  pull("200");
  EXPECT_EQ(inspected().size(), 3u * 3 + 1) << "each unanswered page tried three times";
  EXPECT_EQ(setting("source_gsc_failed"), "inspection");
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM source_rows WHERE kind='inspection'").as_int(), 0)
      << "a refused page is passed over";
}

TEST_F(Inspection, NoPagesAskedWithACapOfZero) {
  start("--gsc", Json::object());
  sign_in();
  crawl();
  pull("0");
  EXPECT_TRUE(inspected().empty());
  EXPECT_NE(setting("source_gsc").find("), 0 URL inspections"), std::string::npos);
}

}  // namespace
}  // namespace zelto::gsc
