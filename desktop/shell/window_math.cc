/*
 * Computes window sizes and positions from a work area and a scale factor, keeping no state. Sums
 * are made in double and narrowed to 32 bits through one clamping helper.
 */
#include "window_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelto::shell {
namespace {

constexpr double kFirstRunWidth = 2400;
constexpr double kPetWidth = 140, kPetHeight = 170, kPetMargin = 16;

// Casting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and the rest
// stops at the limits.
std::int32_t clamp32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (v <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace

Rect first_run_geometry(const Rect& area, double scale) {
  // At scale 1 an area 3840 wide gives width 2400 and x offset 720; at scale 2 the 4800 is cut to
  // 3840, offset 0.
  double width = std::min(std::trunc(kFirstRunWidth * scale), area.width);
  double x = area.x + std::floor((area.width - width) / 2);
  return {x, area.y, width, area.height};
}

Point pet_position(const Rect& area, double scale, std::optional<std::int32_t> x,
                   std::optional<std::int32_t> y) {
  Point p;
  // Each axis falls back by itself: 1920 wide at scale 1 gives 1920 - 140 - 16 = 1764.
  p.x = x ? *x
          : clamp32(area.x + area.width - clamp32(std::trunc(kPetWidth * scale)) -
                    clamp32(std::trunc(kPetMargin * scale)));
  p.y = y ? *y
          : clamp32(area.y + area.height - clamp32(std::trunc(kPetHeight * scale)) -
                    clamp32(std::trunc(kPetMargin * scale)));
  return p;
}

Fit pet_fit_geometry(const Rect& old_frame, double scale, double w, double h,
                     const std::optional<Rect>& area) {
  std::int32_t wn = clamp32(std::round(w * scale));
  std::int32_t hn = clamp32(std::round(h * scale));
  double x = old_frame.x + (old_frame.width - wn);
  double y = old_frame.y + (old_frame.height - hn);
  if (area) {
    x = std::max(x, area->x);
    y = std::max(y, area->y);
  }
  return {std::max<std::int32_t>(wn, 1), std::max<std::int32_t>(hn, 1), {clamp32(x), clamp32(y)}};
}

}  // namespace zelto::shell
