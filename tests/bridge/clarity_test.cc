// The Clarity store word over the real engine host: the summary of a site
// with nothing archived, and a pull without a connected project answered
// with the sentence that says so.
#include <gtest/gtest.h>

#include "core/json.h"
#include "engine_process.h"

namespace zelto::testing {
namespace {

TEST(ClarityWord, SummaryAndPullOfASiteWithoutProject) {
  Engine engine;
  Answer got = engine.run({"clarity", "get", "WWW.Shop.example:8443"});
  ASSERT_EQ(got.status, 0) << got.err;
  // The site keeps its port and loses its "www." and letter case.
  EXPECT_EQ(got.out, R"({"host": "shop.example:8443", "connected": false, "name": "", "pulls": 0, )"
                     R"("today": false, "from": null, "to": null, "days": 0, "capped": false, )"
                     R"("pages": 0, "sessions": 0.0, "min_sessions": 30, "worst": [], "top": [], )"
                     R"("per_day": []})"
                     "\n");
  Answer pull = engine.run({"clarity", "pull", "shop.example"});
  ASSERT_EQ(pull.status, 0) << pull.err;
  EXPECT_EQ(loads(pull.out)["error"],
            "No Clarity project is connected for shop.example (Settings, Connections, Microsoft "
            "Clarity).");
}

}  // namespace
}  // namespace zelto::testing
