/*
 * Checks summary, which counts a run from two JSON lists, the checks and their findings, joined by
 * check_id. The library gives the order of the categories and tells which ids are guesses. Guess
 * checks are kept out of the main counts and get a block of their own under "ai".
 */
#include "library_fixture.h"

namespace zelto::library::test {
namespace {

using Summary = SmallLibrary;

TEST_F(Summary, EmptyRun) {
  Json s = summary(Json::array(), Json::array(), lib);
  // Compared as text, so the order of the keys is fixed along with the zeros.
  EXPECT_EQ(
      dumps(s),
      R"({"checks": 0, "with_flags": 0, "must_fix": 0, "review": 0, "passed": 0, "not_applicable": 0, )"
      R"("not_run": 0, "partial": 0, "flags": 0, "flagged_urls": 0, "must_fix_urls": 0, "ran": false, )"
      R"("by_category": {}, "ai": {"checks": 0, "with_flags": 0, "flags": 0, "not_run": 0}})");
}

TEST_F(Summary, OnlyGuessChecksCountInTheAiBlock) {
  // A record is a guess by its own flag or by the library: the second has no flag but G1 is a
  // guess there, and G3 is unknown there but carries the flag. The 5 flags come from the first
  // record's "findings", not from the number of finding rows, and null adds nothing.
  Json checks = loads(R"([
    {"check_id": "G1", "guess": true, "findings": 5, "state": "found", "category": "Content"},
    {"check_id": "G1", "findings": null, "state": "cant"},
    {"check_id": "G3", "guess": true, "state": "cant"}])");
  Json findings = loads(R"([{"check_id": "G1", "url": "/a"}, {"check_id": "G3"}])");
  Json s = summary(checks, findings, lib);
  EXPECT_EQ(s["checks"], 0);
  EXPECT_EQ(s["flags"], 0);
  EXPECT_EQ(s["flagged_urls"], 0);
  EXPECT_FALSE(s["ran"].get<bool>());
  EXPECT_TRUE(s["by_category"].empty());
  EXPECT_EQ(dumps(s["ai"]), R"({"checks": 3, "with_flags": 1, "flags": 5, "not_run": 2})");
}

TEST_F(Summary, CountsOfAMixedRun) {
  Json checks = loads(R"([
    {"check_id": "F1", "severity": "fail", "findings": 1, "state": "found", "category": "Links"},
    {"check_id": "R1", "severity": "review", "findings": 2, "state": "na", "category": "Links"},
    {"check_id": "O1", "severity": "optional", "findings": 1, "state": "partial", "category": "Content"},
    {"check_id": "C1", "state": "clean", "category": "Indexability"},
    {"check_id": "N1", "state": "cant", "findings": 0, "category": "Nowhere"},
    {"check_id": "X1", "state": "clean"},
    {"check_id": "D1", "state": "clean", "category": "Other"},
    {"check_id": "D1", "state": "clean", "category": "Other"}])");
  // The main flags are finding rows: six here, less the one of NOBODY, which has no check, gives
  // 5. D1's row counts once although D1 is listed twice, and it does not raise with_flags, which
  // is 3 for F1, R1 and O1.
  Json findings = loads(R"([
    {"check_id": "F1", "url": "/a", "severity": "review"},
    {"check_id": "R1", "url": "/a", "severity": "fail"},
    {"check_id": "R1", "url": "/a", "severity": "fail"},
    {"check_id": "O1", "url": "/b"},
    {"check_id": "D1", "url": "/d"},
    {"check_id": "NOBODY", "url": "/z", "severity": "fail"}])");
  Json s = summary(checks, findings, lib);
  EXPECT_EQ(dumps(s.at("checks")), "8");
  // "review" takes the flagged checks that are not "fail", so the optional O1 counts beside R1.
  const std::pair<const char*, int> want[] = {
      {"checks", 8}, {"with_flags", 3},     {"must_fix", 1},      {"review", 2},
      {"passed", 4}, {"not_applicable", 1}, {"not_run", 1},       {"partial", 1},
      {"flags", 5},  {"flagged_urls", 3},   {"must_fix_urls", 1},
  };
  for (const auto& [key, n] : want) EXPECT_EQ(s[key], n) << key;
  EXPECT_TRUE(s["ran"].get<bool>());
  // Library order (Indexability, Links, Content) with Other last; no category for N1 and X1.
  std::vector<std::string> order;
  for (const auto& [name, _] : s["by_category"].items()) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"Indexability", "Links", "Content", "Other"}));
  EXPECT_EQ(s["by_category"]["Links"]["flags"], 3);
  // The three Links rows are all for /a, so they make one url.
  EXPECT_EQ(s["by_category"]["Links"]["flagged_urls"], 1);
  EXPECT_EQ(s["by_category"]["Links"]["must_fix_urls"], 1);
  EXPECT_EQ(s["by_category"]["Other"]["checks"], 2);
  EXPECT_EQ(s["by_category"]["Other"]["flags"], 1);
}

TEST_F(Summary, MissingKeysFailTheCall) {
  EXPECT_THROW(summary(loads(R"([{"state": "clean"}])"), Json::array(), lib), Error);
  EXPECT_THROW(summary(Json::array(), loads(R"([{"url": "/a"}])"), lib), Error);
  // A url is required here because check A is in the run; the call below shows that a finding of
  // an unknown check is passed over before its url is read.
  EXPECT_THROW(summary(loads(R"([{"check_id": "A"}])"), loads(R"([{"check_id": "A"}])"), lib),
               Error);
  // A finding of no check needs no url.
  EXPECT_NO_THROW(summary(loads(R"([{"check_id": "A"}])"), loads(R"([{"check_id": "B"}])"), lib));
}

// With no categories in the library, Links gets no row in by_category, while Other needs no
// listing to be counted.
TEST(SummaryWithoutLibrary, OnlyOtherIsCounted) {
  ScratchFolder empty;
  Json s = summary(
      loads(R"([{"check_id": "A", "category": "Links"}, {"check_id": "B", "category": "Other"}])"),
      Json::array(), Library(empty.path()));
  EXPECT_EQ(dumps(s["by_category"]).find("Links"), std::string::npos);
  EXPECT_EQ(s["by_category"]["Other"]["checks"], 1);
}

}  // namespace
}  // namespace zelto::library::test
