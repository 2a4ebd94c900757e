// Resolving deferred outcomes: a Pending held by two check ids gives both
// the same findings, and the work is done once. A failing comparison of
// outcomes prints what they hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "crawl/stored_crawl/outcome.h"
#include "outcome_print.h"

namespace zelto::checks {
namespace {

class Counted : public Pending {
 public:
  void page(Crawl&, const std::string&) override {}
  int finished = 0;

 protected:
  Outcome finish() override {
    ++finished;
    return Final{{{"https://a.test/", "found", std::nullopt}}, 1, 0, "raw HTML"};
  }
};

const Final kExpected{{{"https://a.test/", "found", std::nullopt}}, 1, 0, "raw HTML"};

TEST(Resolve, APendingUnderTwoIdsGivesBothTheSameOutcomeOnce) {
  auto p = std::make_shared<Counted>();
  Results r;
  store(r, "XX-001", std::shared_ptr<Pending>(p));
  store(r, "XX-002", std::shared_ptr<Pending>(p));
  p.reset();  // the results alone hold it, as in the audit's site stage
  auto* counted = static_cast<Counted*>(std::get<std::shared_ptr<Pending>>(r[0].second).get());
  EXPECT_EQ(resolve(std::move(r[0].second)), kExpected);
  EXPECT_EQ(counted->finished, 1);
  EXPECT_EQ(resolve(std::move(r[1].second)), kExpected);  // the last holder takes it
}

TEST(Resolve, TheLastHolderTakesTheOutcomeDoneKept) {
  auto p = std::make_shared<Counted>();
  EXPECT_EQ(std::get<Final>(p->done()), kExpected);
  EXPECT_EQ(resolve(std::shared_ptr<Pending>(std::move(p))), kExpected);
}

// What a test failure shows of an outcome: its findings, counts and basis,
// not the object's bytes.
TEST(OutcomePrint, AFinalShowsWhatItHolds) {
  const Final reviewed{
      {{"https://a.test/map.xml", "50,001 URLs", "review"}, {"https://a.test/b", "found", {}}},
      4,
      1,
      "sitemaps"};
  EXPECT_EQ(testing::PrintToString(reviewed),
            "Final{findings 2 [{https://a.test/map.xml | 50,001 URLs | review}, "
            "{https://a.test/b | found}], judged 4, not checkable 1, needs \"sitemaps\"}");
  EXPECT_THAT(testing::PrintToString(Outcome{kExpected}),
              testing::HasSubstr("Final{findings 1 [{https://a.test/ | found}], judged 1"));
}

}  // namespace
}  // namespace zelto::checks
