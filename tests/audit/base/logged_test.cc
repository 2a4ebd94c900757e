// Findings a check makes after the page pass, held as a log, come out the
// same whether the outcome is resolved or written straight from the log.
#include <gtest/gtest.h>

#include "audit/base/streamed.h"
#include "outcome_print.h"

namespace zelto::checks {
namespace {

// Checks that findings held in a FindingLog give one result by two routes: resolve, which yields a
// Final with its findings, and stream_findings, which hands them to a callback. The helpers build
// a page list and a log from plain values, and logged joins that log to the counts. A second test
// covers an outcome with two holders, which may only be resolved.
std::shared_ptr<const PageList> list_of(std::vector<std::string> urls) {
  auto table = std::make_shared<const AddressTable>(urls);
  return std::make_shared<const PageList>(PageList::of(table, urls.begin(), urls.end()));
}

FindingLog log_of(const std::shared_ptr<const PageList>& pages,
                  const std::vector<Finding>& findings) {
  FindingLog log;
  for (const auto& f : findings) log.add(pages, f.url, f.evidence, f.severity);
  return log;
}

TEST(Logged, ResolvedOrStreamedGivesTheSameOutcome) {
  auto pages = list_of({"https://a.test/1", "https://a.test/2", "https://a.test/3"});
  struct Case {
    const char* name;
    std::vector<Finding> added;
    std::vector<Finding> want;  // in page order, a page's own as added
  };
  // The last case is added as page 3, an outside address, page 1, and must come out as page 1,
  // page 3, outside: addresses of no table follow the listed pages.
  const Case cases[] = {
      {"none", {}, {}},
      {"in page order",
       {{"https://a.test/1", "H2 \"a\" also on 1 other HTML page", std::nullopt},
        {"https://a.test/2", "H2 \"a\" also on 1 other HTML page", std::nullopt}},
       {{"https://a.test/1", "H2 \"a\" also on 1 other HTML page", std::nullopt},
        {"https://a.test/2", "H2 \"a\" also on 1 other HTML page", std::nullopt}}},
      {"out of order, with a level and an address of no table",
       {{"https://a.test/3", "third", std::nullopt},
        {"https://elsewhere.test/", "outside", std::nullopt},
        {"https://a.test/1", "first", "review"}},
       {{"https://a.test/1", "first", "review"},
        {"https://a.test/3", "third", std::nullopt},
        {"https://elsewhere.test/", "outside", std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The findings are empty here and come from the log alone, so the streamed counts must equal
    // this value unchanged.
    const Final counts{{}, 3, 1, "raw HTML"};
    Final want = counts;
    want.findings = c.want;
    EXPECT_EQ(resolve(logged(counts, log_of(pages, c.added))), want);

    // Built afresh, since the outcome above was given away to resolve.
    Outcome o = logged(counts, log_of(pages, c.added));
    auto s = stream_findings(o);
    // Stops the test here, as the lines below dereference s.
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->counts, counts);
    EXPECT_EQ(s->size, c.want.size());
    std::vector<Finding> got;
    s->each([&](std::string_view url, std::string_view evidence,
                std::optional<std::string_view> level) {
      // The callback receives views, so the text is copied into owned strings for the comparison
      // after the loop.
      got.push_back({std::string(url), std::string(evidence),
                     level ? std::optional<std::string>(*level) : std::nullopt});
    });
    EXPECT_EQ(got, c.want);
  }
}

// An outcome some other check holds too is resolved, not taken apart.
TEST(Logged, ASharedOutcomeIsNotStreamed) {
  auto pages = list_of({"https://a.test/1"});
  Outcome o =
      logged(Final{{}, 1, 0, "raw HTML"}, log_of(pages, {{"https://a.test/1", "x", std::nullopt}}));
  // This copy stays alive to the end of the test, so o is not the only holder in either check
  // below, even when moved into resolve.
  Outcome other = o;
  EXPECT_FALSE(stream_findings(o).has_value());
  EXPECT_EQ(resolve(std::move(o)).findings.size(), 1u);
}

}  // namespace
}  // namespace zelto::checks
