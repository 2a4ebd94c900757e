// The roll-up group loaded by the audit driver from the engine folder, as a
// crawl's audit runs it: every check the group answers reaches the results,
// so TE-006B judges a rendered page and flags its family.
#include <gtest/gtest.h>

#include <filesystem>

#include "audit/driver/driver.h"
#include "stored_crawl.h"

namespace zelto::checks {
namespace {

using testing::StoredCrawl;

const std::string S = "https://shop.test/";

std::string words_of(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(i);
  return out;
}

TEST(RollupsThroughTheDriver, EveryCheckOfTheGroupIsKept) {
  StoredCrawl s(S);
  s.page({.url = S,
          .html = "<html><body><main><p>" + words_of(3) + "</p></main></body></html>",
          .rendered = "<html><body><main><p>" + words_of(80) + "</p></main></body></html>"});
  s.save();
  Crawl c(s.run);
  RunOptions o;
  o.only = {"rollups"};
  o.folder = std::filesystem::path(ZELTO_ENGINE_DIR) / "app";
  RunResult r = run_checks(c, o);

  EXPECT_TRUE(r.unlisted.empty()) << r.unlisted.front().second;
  std::vector<std::string> ids;
  const Final* te006b = nullptr;
  for (const auto& [id, f] : r.results) {
    ids.push_back(id);
    if (id == "TE-006B") te006b = &f;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"TE-018B", "TE-006B", "LI-021", "SE-019"}));
  ASSERT_TRUE(te006b);
  EXPECT_EQ(te006b->judged, 1);
  ASSERT_EQ(te006b->findings.size(), 1u);
  EXPECT_EQ(te006b->findings[0].url, S);
  EXPECT_EQ(r.severities.at("TE-006B"), "review");
  EXPECT_EQ(r.group_of.at("TE-006B"), "rollups");
}

}  // namespace
}  // namespace zelto::checks
