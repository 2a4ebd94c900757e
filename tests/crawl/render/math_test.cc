// The render's arithmetic: the page's own render end, the time its site
// requests waited in the pacing, and the cross-site cookie test.
#include <gtest/gtest.h>

#include "crawl/render/render.h"

namespace {

using zelto::render::held_within;
using zelto::render::render_end;
using zelto::render::third_party_cookie;
using Muts = std::optional<std::vector<double>>;
using Res = std::vector<std::pair<double, double>>;

// The end starts at load and moves to a change at most 500 ms later, or to one that closely
// follows an answer which itself ended after the current end. With load 100, changes at 300, 700
// and 1150 are 200, 400 and 450 ms apart, so the end reaches 1150.
TEST(RenderEnd, FollowsChangesAndTheAnswersThatCauseThem) {
  struct Case {
    const char* why;
    double load;
    // A missing list and an empty one differ: without a list the result is the later of load and
    // last, while an empty list leaves the end at load.
    Muts muts;
    double last;
    Res res;
    double want;
  };
  const Case cases[] = {
      {"no change record (5000 changes): the later of load and last change",
       800,
       std::nullopt,
       1200,
       {},
       1200},
      {"no change record, last change before load", 800, std::nullopt, 300, {}, 800},
      {"nothing at all: 0", 0, Muts{std::vector<double>{}}, 0, {}, 0},
      {"changes within 500 ms of each other chain on", 100, Muts{{300, 700, 1150}}, 1150, {}, 1150},
      {"a change 501 ms after the end is not followed", 100, Muts{{300, 801}}, 801, {}, 300},
      {"exactly 500 ms later still counts", 100, Muts{{600}}, 600, {}, 600},
      {"a change right after a late answer moves the end",
       100,
       Muts{{2000}},
       2000,
       {{50, 1950}},
       2000},
      {"a change 101 ms after the answer does not", 100, Muts{{2051}}, 2051, {{50, 1950}}, 100},
      {"a resource that ended before the end is no cause",
       1000,
       Muts{{1600}},
       1600,
       {{50, 900}},
       1000},
      {"unsorted changes are sorted first", 0, Muts{{400, 200}}, 400, {}, 400},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(render_end(c.load, c.muts, c.last, c.res), c.want) << c.why;
}

// Overlaps must not be added twice: 11 to 14 and 12 to 16 cover 11 to 16, which is 5 and not 3 +
// 4. Clipping 5 to 12 and 19 to 30 to the window leaves 2 + 1 = 3.
TEST(HeldWithin, CountsTheUnionOfWaitsInsideTheWindow) {
  struct Case {
    const char* why;
    Res spans;
    double want;
  };
  // The window is [10, 20].
  const Case cases[] = {
      {"none", {}, 0},
      {"one inside", {{11, 13}}, 2},
      {"overlapping waits count once", {{11, 14}, {12, 16}}, 5},
      {"clipped at both edges", {{5, 12}, {19, 30}}, 3},
      {"wholly before or after: nothing", {{1, 9}, {21, 25}}, 0},
      {"touching spans join", {{11, 12}, {12, 13}}, 2},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(held_within(c.spans, 10, 20), c.want) << c.why;
}

// Attribute names and values match in any letter case and with spaces around them. In the last
// case SameSite=None is the cookie's own name and value, so Secure is the only attribute left and
// the answer is false.
TEST(ThirdPartyCookie, NeedsSameSiteNoneAndSecureWithoutPartitioned) {
  const std::pair<const char*, bool> cases[] = {
      {"id=1; SameSite=None; Secure", true},
      {"id=1; samesite = NONE ; SECURE; Path=/", true},
      {"id=1; SameSite=None; Secure; Partitioned", false},
      {"id=1; SameSite=Lax; Secure", false},
      {"id=1; SameSite=None", false},
      {"id=1", false},
      {"SameSite=None; Secure", false},  // the first part is the cookie itself
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(third_party_cookie(v), want) << v;
}

}  // namespace
