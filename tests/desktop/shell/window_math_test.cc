// Window placement rules in physical pixels.
#include <gtest/gtest.h>

#include "shell/window_math.h"

namespace zelto::shell {
namespace {

// Checks the placement functions with plain numbers, so no display is needed. Work areas and
// results are in physical pixels, and the scale multiplies the fixed sizes and margins before they
// are placed.
TEST(WindowMath, FirstRunGeometry) {
  struct Case {
    Rect area;
    double scale;
    Rect expected;
    const char* why;
  } cases[] = {
      {{0, 0, 1920, 1080}, 1, {0, 0, 1920, 1080}, "2400 is limited to the work area"},
      {{0, 0, 1920, 1080}, 0.5, {360, 0, 1200, 1080}, "scale 0.5: 1200 wide, centred"},
      {{100, 30, 3840, 2100}, 1, {820, 30, 2400, 2100}, "a wide monitor with a panel"},
      {{0, 0, 5120, 2880}, 2, {160, 0, 4800, 2880}, "scale 2: 4800 physical, centred"},
  };
  for (const auto& c : cases) {
    // The width is 2400 times the scale, at most the area's, and centred: for the monitor with a
    // panel, x = 100 + (3840 - 2400) / 2 = 820.
    Rect r = first_run_geometry(c.area, c.scale);
    EXPECT_EQ(r.x, c.expected.x) << c.why;
    EXPECT_EQ(r.y, c.expected.y) << c.why;
    EXPECT_EQ(r.width, c.expected.width) << c.why;
    EXPECT_EQ(r.height, c.expected.height) << c.why;
  }
}

TEST(WindowMath, PetPosition) {
  Rect area{0, 0, 1920, 1080};
  Point p = pet_position(area, 1, std::nullopt, std::nullopt);
  // 1920 - 140 - 16 = 1764, and below 1080 - 170 - 16 = 894; at scale 1.5 the sizes and margin
  // become 210, 255 and 24.
  EXPECT_EQ(p.x, 1764);
  EXPECT_EQ(p.y, 894);
  p = pet_position(area, 1, 10, std::nullopt);
  EXPECT_EQ(p.x, 10) << "x given, y defaults to the bottom margin";
  EXPECT_EQ(p.y, 894);
  p = pet_position({0, 0, 3840, 2160}, 1.5, std::nullopt, std::nullopt);
  EXPECT_EQ(p.x, 3840 - 210 - 24);
  EXPECT_EQ(p.y, 2160 - 255 - 24);
}

TEST(WindowMath, PetFitKeepsTheBottomRightCorner) {
  Rect frame{1764, 894, 140, 170};
  Fit f = pet_fit_geometry(frame, 1, 300, 400, Rect{0, 0, 1920, 1080});
  EXPECT_EQ(f.width, 300);
  EXPECT_EQ(f.height, 400);
  EXPECT_EQ(f.position.x, 1764 + 140 - 300);
  EXPECT_EQ(f.position.y, 894 + 170 - 400);
  // Growing past the work area's top-left edge stops there.
  Fit big = pet_fit_geometry({10, 10, 140, 170}, 1, 500, 500, Rect{0, 0, 1920, 1080});
  // Keeping the corner would give 10 + 140 - 500 = -350.
  EXPECT_EQ(big.position.x, 0);
  EXPECT_EQ(big.position.y, 0);
  // Halves round away from zero; nothing is smaller than one pixel.
  Fit half = pet_fit_geometry(frame, 1.5, 100.5, 0.2, std::nullopt);
  // 100.5 * 1.5 = 150.75 gives 151; 0.2 * 1.5 = 0.3 would round to 0 and is raised to 1.
  EXPECT_EQ(half.width, 151);
  EXPECT_EQ(half.height, 1);
}

}  // namespace
}  // namespace zelto::shell
