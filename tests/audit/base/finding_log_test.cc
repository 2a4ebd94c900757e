// The findings a page check keeps during the page pass come back as they
// were given, whatever the page set that names their pages becomes.
#include <gtest/gtest.h>

#include "audit/base/finding_log.h"
#include "outcome_print.h"

namespace zelto::checks {
namespace {

// A shared page list of urls over a table of the same addresses.
std::shared_ptr<const PageList> list_of(std::set<std::string> urls) {
  auto table =
      std::make_shared<const AddressTable>(std::vector<std::string>(urls.begin(), urls.end()));
  return std::make_shared<const PageList>(PageList::of(table, urls.begin(), urls.end()));
}

TEST(FindingLog, GivesBackEachFindingAsAddedInOrder) {
  auto pages = list_of({"https://a.test/1", "https://a.test/2", "https://a.test/3"});
  const std::vector<Finding> added = {
      {"https://a.test/2", "1 link without a name, first <a>", std::nullopt},
      {"https://a.test/1", "1 link without a name, first <a>", "review"},
      {"https://elsewhere.test/", "2 buttons without a name, first <button>", std::nullopt},
      {"https://a.test/3", "", "error"},
      {"https://a.test/2", "1 link without a name, first <a>", std::nullopt},
  };
  FindingLog log;
  for (const auto& f : added) log.add(pages, f.url, f.evidence, f.severity);
  log.add(nullptr, "https://no-set.test/", "kept without a set", std::nullopt);
  EXPECT_EQ(log.size(), added.size() + 1);

  auto expected = added;
  expected.push_back({"https://no-set.test/", "kept without a set", std::nullopt});
  EXPECT_EQ(log.take(), expected);
  EXPECT_EQ(log.size(), 0u);
  EXPECT_TRUE(log.take().empty());
}

// Evidence, levels and addresses share one store of texts: a level that is
// also some finding's evidence, a page next to one with the same text but
// a level of its own, and a log filled again after take() all come back as
// given.
TEST(FindingLog, TextsSharedByEvidenceLevelsAndAddressesStayApart) {
  auto pages = list_of({"https://a.test/1", "https://a.test/2", "https://a.test/3"});
  const std::vector<Finding> added = {
      {"https://a.test/1", "review", std::nullopt},
      {"https://a.test/2", "review", "review"},
      {"https://a.test/3", "review", std::nullopt},
      {"https://other.test/review", "https://other.test/review", "https://other.test/review"},
  };
  FindingLog log;
  for (int round = 0; round < 2; ++round) {
    for (const auto& f : added) log.add(pages, f.url, f.evidence, f.severity);
    EXPECT_EQ(log.take(), added) << "round " << round;
  }
}

TEST(FindingLog, KeepsThePageSetItNamesPagesBy) {
  FindingLog log;
  {
    auto pages = list_of({"https://a.test/only"});
    log.add(pages, "https://a.test/only", "found", std::nullopt);
  }  // the caller's set is gone; the log's findings still name the page
  auto got = log.take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].url, "https://a.test/only");
}

// Read in place, the findings come in page order, a page's own in the order
// added, with the level each was given: what the check's outcome lists.
TEST(FindingLog, EachGivesThemInPageOrderKeepingAPagesOwnOrder) {
  auto pages = list_of({"https://a.test/1", "https://a.test/2", "https://a.test/3"});
  const std::vector<Finding> added = {
      {"https://a.test/3", "third, first said", std::nullopt},
      {"https://a.test/1", "first", "review"},
      {"https://a.test/3", "third, then said", "error"},
      {"https://elsewhere.test/", "outside the set", std::nullopt},
      {"https://a.test/2", "second", std::nullopt},
      {"https://a.test/1", "first again", std::nullopt},
  };
  const std::vector<Finding> want = {
      {"https://a.test/1", "first", "review"},
      {"https://a.test/1", "first again", std::nullopt},
      {"https://a.test/2", "second", std::nullopt},
      {"https://a.test/3", "third, first said", std::nullopt},
      {"https://a.test/3", "third, then said", "error"},
      {"https://elsewhere.test/", "outside the set", std::nullopt},
  };
  FindingLog log;
  for (const auto& f : added) log.add(pages, f.url, f.evidence, f.severity);
  log.order_by_page();
  std::vector<Finding> got;
  log.each(
      [&](std::string_view url, std::string_view evidence, std::optional<std::string_view> level) {
        got.push_back({std::string(url), std::string(evidence),
                       level ? std::optional<std::string>(*level) : std::nullopt});
      });
  EXPECT_EQ(got, want);
  EXPECT_EQ(log.take(), want);
}

// A page is named by its position in the first address table the log
// sees; an address of another table, or of none, comes back as given.
TEST(FindingLog, NamesPagesOfAnyTableRight) {
  auto first = list_of({"https://a.test/1", "https://a.test/2"});
  auto other = list_of({"https://a.test/1", "https://b.test/9"});
  auto others = std::make_shared<const PageList>(nullptr, std::vector<std::uint32_t>{},
                                                 std::vector<std::string>{"https://c.test/"});
  const std::vector<std::pair<std::shared_ptr<const PageList>, Finding>> added = {
      {first, {"https://a.test/2", "same text", std::nullopt}},
      {other, {"https://b.test/9", "same text", std::nullopt}},
      {other, {"https://a.test/1", "same text", "review"}},
      {others, {"https://c.test/", "same text", std::nullopt}},
      {first, {"https://not-in-table.test/", "other text", std::nullopt}},
      {first, {"https://a.test/1", "same text", "review"}},
  };
  FindingLog log;
  std::vector<Finding> want;
  for (const auto& [pages, f] : added) {
    log.add(pages, f.url, f.evidence, f.severity);
    want.push_back(f);
  }
  EXPECT_EQ(log.take(), want);
}

// Findings on pages next to each other with one evidence and level are
// held as runs; they come back one by one, in the order added or, put in
// page order, with a later finding on a page inside a run after the run's.
TEST(FindingLog, RunsOfPagesComeBackOneByOne) {
  const std::string A = "https://a.test/";
  auto pages = list_of({A + "1", A + "2", A + "3", A + "4", A + "5"});
  struct Case {
    const char* name;
    std::vector<Finding> added;
    std::vector<Finding> in_page_order;
  };
  const std::vector<Case> cases = {
      {"one run, then another text, then the run's text again",
       {{A + "1", "no data", std::nullopt},
        {A + "2", "no data", std::nullopt},
        {A + "3", "no data", std::nullopt},
        {A + "4", "other", std::nullopt},
        {A + "5", "no data", std::nullopt}},
       {}},
      {"a level apart breaks the run",
       {{A + "1", "no data", std::nullopt}, {A + "2", "no data", "review"}},
       {}},
      {"a page skipped breaks the run",
       {{A + "1", "no data", std::nullopt}, {A + "3", "no data", std::nullopt}},
       {}},
      {"a page again inside a run",
       {{A + "1", "no data", std::nullopt},
        {A + "2", "no data", std::nullopt},
        {A + "3", "no data", std::nullopt},
        {A + "2", "said twice", std::nullopt},
        {"https://off.test/", "no data", std::nullopt},
        {A + "1", "no data", std::nullopt}},
       {{A + "1", "no data", std::nullopt},
        {A + "1", "no data", std::nullopt},
        {A + "2", "no data", std::nullopt},
        {A + "2", "said twice", std::nullopt},
        {A + "3", "no data", std::nullopt},
        {"https://off.test/", "no data", std::nullopt}}},
  };
  for (const auto& c : cases) {
    FindingLog log;
    for (const auto& f : c.added) log.add(pages, f.url, f.evidence, f.severity);
    EXPECT_EQ(log.size(), c.added.size()) << c.name;
    FindingLog sorted;
    for (const auto& f : c.added) sorted.add(pages, f.url, f.evidence, f.severity);
    sorted.order_by_page();
    // Added after sorting, a finding next to the last one still counts.
    sorted.add(pages, A + "5", "last", std::nullopt);
    EXPECT_EQ(log.take(), c.added) << c.name;
    auto want = c.in_page_order.empty() ? c.added : c.in_page_order;
    want.push_back({A + "5", "last", std::nullopt});
    EXPECT_EQ(sorted.take(), want) << c.name;
  }
}

}  // namespace
}  // namespace zelto::checks
