// Every check group the build makes, each loaded by the audit driver over a
// stored crawl of the demo site: no group returns a result for a check its
// EXPECT does not name, which the driver would have to leave out.
#include <gtest/gtest.h>

#include "audit/driver/driver.h"
#include "fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

TEST(EveryGroup, ListsEveryCheckItAnswers) {
  auto root = testing::temp_folder("every-group");
  fs::path run = root / "harbor.test";
  testing::make_crawl(run, testing::demo_pages());
  const fs::path app = fs::path(ZELTO_ENGINE_DIR) / "app";
  auto loaded = groups(app);
  ASSERT_GT(loaded.size(), 20u);
  for (const auto& e : loaded) {
    Crawl c(run);
    RunOptions o;
    o.only = {e.name};
    o.folder = app;
    RunResult r = run_checks(c, o);
    for (const auto& [group, id] : r.unlisted) {
      ADD_FAILURE() << "The group " << group << " returns " << id
                    << ", which its EXPECT does not name.";
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace zelto::checks
