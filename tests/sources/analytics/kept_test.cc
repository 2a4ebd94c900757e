// An Analytics pull that fails after a successful one leaves the crawl's
// earlier rows as they were and says what happened: every way the stand-in
// can fail, counted before and after.
#include <gmock/gmock.h>

#include "../pull_fixture.h"
#include "sources/analytics/analytics.h"

namespace zelto::ga4 {
namespace {

using ::testing::HasSubstr;
using Counts = std::map<std::string, std::int64_t>;

const Json REPORTS = {{"rows", {{"landingPage/sessionDefaultChannelGroup", 7}}}};

class Kept : public sources::testing::PullFixture {
 protected:
  std::string start_url() const override { return "https://example.com/shop/"; }
  void pull() {
    // Builds the options the pull reads, with a fixed property and the default of 90 days.
    OptionParser p("t");
    p.option("--property", "", {.default_value = ""});
    p.option("--days", "", {.default_value = "90", .type = OptionType::Int});
    // The pause does nothing, so waits between calls cost the test no time.
    sources::Calls calls({.pause = [](double) {}});
    ga4(*db_, dir_.string(), p.parse({"--property", "123"}), calls);
    // Commits each pull, so the rows of the first are settled before a failing one begins.
    db_->commit();
  }
  Counts counts() {
    // A kind without rows has no entry, so comparing whole maps also catches a kind that vanished
    // or appeared.
    Counts out;
    for (const auto& r :
         db_->query("SELECT kind, count(*) FROM source_rows WHERE source='ga4' GROUP BY kind")) {
      out[r[0].as_text()] = r[1].as_int();
    }
    return out;
  }
};

TEST_F(Kept, EveryFailureAfterASuccessfulPullKeepsTheEarlierRows) {
  for (const auto& f : sources::testing::pull_failures("/v1beta/properties/")) {
    SCOPED_TRACE(f.name);
    start("--ga4", REPORTS);
    sign_in();
    pull();
    Counts before = counts();
    // Without this check, an empty first pull would make "unchanged" hold for nothing.
    ASSERT_EQ(before["landing_organic"], 7);
    restart("--ga4", REPORTS, Json::array({f.fault}));
    pull();
    EXPECT_EQ(counts(), before) << "counted before and after";
    std::string said = setting("source_ga4");
    EXPECT_THAT(said, HasSubstr("Google Analytics " + f.said)) << said;
    EXPECT_THAT(said, HasSubstr("rows of the earlier read are kept")) << said;
  }
}

TEST_F(Kept, AFailedFurtherReportKeepsOnlyItsOwnEarlierRows) {
  start("--ga4", REPORTS);
  sign_in();
  pull();
  Counts before = counts();
  // The first report now answers 2 rows in place of 7, and the pagePath report fails with a 500.
  restart(
      "--ga4",
      {{"rows", {{"landingPage/sessionDefaultChannelGroup", 2}}}, {"fail", {{"pagePath", 500}}}},
      Json::array());
  pull();
  Counts now = counts();
  EXPECT_EQ(now["landing_organic"], 2) << "the first report was read again";
  EXPECT_EQ(now["views"], before["views"]) << "the failed report's earlier rows stay";
  // Rules out that the line above passed by comparing 0 with 0.
  EXPECT_GT(before["views"], 0);
}

}  // namespace
}  // namespace zelto::ga4
