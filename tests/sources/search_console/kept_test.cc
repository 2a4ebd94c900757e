// A Search Console pull that fails after a successful one leaves the
// crawl's earlier rows as they were and says what happened: every way the
// stand-in can fail, counted before and after.
#include <gmock/gmock.h>

#include "../pull_fixture.h"
#include "sources/search_console/search_console.h"

namespace zelto::gsc {
namespace {

using ::testing::HasSubstr;
using Counts = std::map<std::string, std::int64_t>;

const Json REPORTS = {{"rows", {{"page", 4}, {"query,page", 5}}}};

class Kept : public sources::testing::PullFixture {
 protected:
  // The empty pause makes waits between requests cost no time, and --inspect defaults to 0, so no
  // URL inspections mix into the counts.
  void pull() {
    OptionParser p("t");
    p.option("--property", "", {.default_value = ""});
    p.option("--days", "", {.default_value = "90", .type = OptionType::Int});
    p.option("--inspect", "", {.default_value = "0", .type = OptionType::Int});
    sources::Calls calls({.pause = [](double) {}});
    gsc(*db_, dir_.string(), p.parse({}), calls);
    db_->commit();
  }
  // GROUP BY leaves out a kind without rows, so a kind that lost them all vanishes from the map
  // and the equality fails.
  Counts counts() {
    Counts out;
    for (const auto& r :
         db_->query("SELECT kind, count(*) FROM source_rows WHERE source='gsc' GROUP BY kind")) {
      out[r[0].as_text()] = r[1].as_int();
    }
    out["(source_pages)"] = db_->scalar("SELECT count(*) FROM source_pages").as_int();
    return out;
  }
};

TEST_F(Kept, EveryFailureAfterASuccessfulPullKeepsTheEarlierRows) {
  for (const auto& f : sources::testing::pull_failures("/webmasters/v3/sites/")) {
    SCOPED_TRACE(f.name);
    start("--gsc", REPORTS);
    sign_in();
    pull();
    Counts before = counts();
    ASSERT_EQ(before["page"], 4);
    ASSERT_EQ(before["query_page"], 5);
    ASSERT_EQ(before["(source_pages)"], 4);
    restart("--gsc", REPORTS, Json::array({f.fault}));
    pull();
    EXPECT_EQ(counts(), before) << "counted before and after";
    std::string said = setting("source_gsc");
    EXPECT_THAT(said, HasSubstr("Google Search Console " + f.said)) << said;
    EXPECT_THAT(said, HasSubstr("rows of the earlier read are kept")) << said;
    EXPECT_FALSE(said.starts_with("not connected")) << "the checks go on using the kept rows";
  }
}

TEST_F(Kept, AnAnswerOfTheWrongShapeIsAFailedPull) {
  start("--gsc", REPORTS);
  sign_in();
  pull();
  Counts before = counts();
  // The status is 200 and the body is valid JSON, but with "items" where "rows" belongs, so only
  // the shape can make this pull fail.
  restart("--gsc", REPORTS,
          Json::array({{{"method", "POST"},
                        {"path", "/webmasters/v3/sites/"},
                        {"every", true},
                        {"status", 200},
                        {"body", {{"kind", "webmasters#searchAnalytics"}, {"items", {1, 2}}}}}}));
  pull();
  EXPECT_EQ(counts(), before);
  EXPECT_THAT(setting("source_gsc"),
              HasSubstr("Google Search Console answered in a shape it does not document"));
}

TEST_F(Kept, AFailedFurtherReportKeepsOnlyItsOwnEarlierRows) {
  start("--gsc", REPORTS);
  sign_in();
  pull();
  restart("--gsc", {{"rows", {{"page", 6}, {"query,page", 2}}}, {"fail", {{"query,page", 500}}}},
          Json::array());
  pull();
  Counts now = counts();
  EXPECT_EQ(now["page"], 6) << "the page report was read again";
  EXPECT_EQ(now["query_page"], 5) << "the failed report's earlier rows stay";
  EXPECT_EQ(setting("source_gsc_failed"), "query-page");
}

TEST_F(Kept, AFirstPullThatFailsHasNothingToKeep) {
  start("--gsc", {{"fail", {{"page", 403}}}});
  sign_in();
  pull();
  EXPECT_EQ(setting("source_gsc"),
            "the read failed: Google Search Console answered 403 (the account or key may not read "
            "it) for sc-domain:example.com; check the account and the property in Settings, "
            "Connections, then run the checks again");
}

}  // namespace
}  // namespace zelto::gsc
