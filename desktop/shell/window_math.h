// Window placement rules, in physical pixels, apart from any toolkit so
// they can be checked without a display.
#pragma once

#include <cstdint>
#include <optional>

namespace zelto::shell {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  std::int32_t x = 0, y = 0;
};

// The main window on the first run: at most 2400 logical pixels wide (2400 x
// scale physical, truncated, limited to the work area), as tall as the work
// area, centred horizontally at its top. `area` is in physical pixels.
Rect first_run_geometry(const Rect& area, double scale);

// Where a new pet window goes: the given x and y, else the bottom-right
// corner of the work area with a 16-logical-pixel margin.
Point pet_position(const Rect& area, double scale, std::optional<std::int32_t> x,
                   std::optional<std::int32_t> y);

// The pet window after pet_fit(w, h): the new size, and the position that
// keeps the bottom-right corner, never left of or above the work area.
struct Fit {
  std::int32_t width = 1, height = 1;
  Point position;
};
Fit pet_fit_geometry(const Rect& old_frame, double scale, double w, double h,
                     const std::optional<Rect>& area);

}  // namespace zelto::shell
