// Whether the page is painted with GL, apart from GTK and WebKit so that the
// rule can be read and tested alone. WebKit paints and composites the page
// with GL in its web process; over Mesa's software GL (llvmpipe, softpipe,
// swrast: Xvfb, many virtual machines, a machine without a GPU driver) that
// process crashes in swrast_dri.so now and then, with no fault of the page.
// Where the only GL is software, the window paints without it.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace zelto::app {

// What the window knows of this machine's GL when it makes its views.
struct GlFacts {
  // ZELTO_GL: "software" paints without GL, "hardware" leaves WebKit's own
  // choice; unset or empty decides from the rest.
  std::string_view override_value;
  // LIBGL_ALWAYS_SOFTWARE and GALLIUM_DRIVER, which make Mesa use its
  // software rasteriser whatever the GPU.
  std::string_view always_software;
  std::string_view gallium_driver;
  // The GL renderer of a context made on the window's display, empty when
  // none could be made.
  std::string_view renderer;
};

enum class Painting {
  WithGl,     // WebKit's own choice: GL where it has it
  WithoutGl,  // software painting, no GL in the web process
};

// Why the window paints as it does, for the line it writes.
struct PaintChoice {
  Painting painting;
  std::string why;
  bool bad_override = false;  // ZELTO_GL held a value other than the two
};

namespace gl_rule_detail {

inline std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The Mesa renderers that draw on the processor: "llvmpipe (LLVM 15.0.6,
// 256 bits)", "softpipe", "Software Rasterizer", "swrast".
constexpr std::array<std::string_view, 4> kSoftwareRenderers = {"llvmpipe", "softpipe",
                                                                "software rasterizer", "swrast"};

inline bool software_renderer(std::string_view renderer) {
  const std::string r = lower(renderer);
  return std::any_of(kSoftwareRenderers.begin(), kSoftwareRenderers.end(),
                     [&](std::string_view s) { return r.find(s) != std::string::npos; });
}

// LIBGL_ALWAYS_SOFTWARE is on for any value but empty, "0" and "false".
inline bool turned_on(std::string_view value) {
  const std::string v = lower(value);
  return !v.empty() && v != "0" && v != "false";
}

}  // namespace gl_rule_detail

inline PaintChoice choose_painting(const GlFacts& f) {
  using namespace gl_rule_detail;
  const std::string chosen = lower(f.override_value);
  if (chosen == "software") return {Painting::WithoutGl, "ZELTO_GL is \"software\""};
  if (chosen == "hardware") return {Painting::WithGl, "ZELTO_GL is \"hardware\""};
  const bool bad = !chosen.empty();
  if (turned_on(f.always_software))
    return {Painting::WithoutGl, "LIBGL_ALWAYS_SOFTWARE is set", bad};
  const std::string driver = lower(f.gallium_driver);
  if (software_renderer(driver) || driver == "swr")
    return {Painting::WithoutGl, "GALLIUM_DRIVER is \"" + std::string(f.gallium_driver) + "\"",
            bad};
  if (f.renderer.empty())
    return {Painting::WithoutGl, "no GL context could be made on this display", bad};
  if (software_renderer(f.renderer))
    return {Painting::WithoutGl, "the only GL here is software (" + std::string(f.renderer) + ")",
            bad};
  return {Painting::WithGl, "GL is " + std::string(f.renderer), bad};
}

}  // namespace zelto::app
