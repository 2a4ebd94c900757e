// How the window's views paint, from what it knows of the display's GL:
// without GL where the only GL is software (Mesa's llvmpipe, softpipe or
// swrast, or Mesa told to use it), else as WebKit chooses; ZELTO_GL
// overrides either way.
#include <gtest/gtest.h>

#include "window/gl_rule.h"

namespace zelto::app {
namespace {

constexpr const char* kLlvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr const char* kIntel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";

TEST(GlRule, PaintsWithoutGlWhereTheOnlyGlIsSoftware) {
  struct Case {
    GlFacts facts;
    Painting want;
    const char* why;
  } cases[] = {
      {{"", "", "", kLlvmpipe}, Painting::WithoutGl, "Xvfb: Mesa's llvmpipe"},
      {{"", "", "", "softpipe"}, Painting::WithoutGl, "Mesa's softpipe"},
      {{"", "", "", "Software Rasterizer"}, Painting::WithoutGl, "Mesa's classic swrast"},
      {{"", "", "", ""}, Painting::WithoutGl, "no GL context at all"},
      {{"", "", "", kIntel}, Painting::WithGl, "a GPU driver"},
      {{"", "", "", "NVIDIA GeForce RTX 3060/PCIe/SSE2"}, Painting::WithGl, "another GPU"},
      {{"", "1", "", kIntel}, Painting::WithoutGl, "LIBGL_ALWAYS_SOFTWARE=1 over a GPU"},
      {{"", "true", "", kIntel}, Painting::WithoutGl, "LIBGL_ALWAYS_SOFTWARE=true"},
      {{"", "0", "", kIntel}, Painting::WithGl, "LIBGL_ALWAYS_SOFTWARE=0 is off"},
      {{"", "false", "", kIntel}, Painting::WithGl, "LIBGL_ALWAYS_SOFTWARE=false is off"},
      {{"", "", "llvmpipe", kIntel}, Painting::WithoutGl, "GALLIUM_DRIVER=llvmpipe"},
      {{"", "", "softpipe", kIntel}, Painting::WithoutGl, "GALLIUM_DRIVER=softpipe"},
      {{"", "", "iris", kIntel}, Painting::WithGl, "GALLIUM_DRIVER naming a GPU driver"},
      {{"software", "", "", kIntel}, Painting::WithoutGl, "ZELTO_GL=software over a GPU"},
      {{"Software", "", "", kIntel}, Painting::WithoutGl, "the override in any case"},
      {{"hardware", "", "", kLlvmpipe}, Painting::WithGl, "ZELTO_GL=hardware over llvmpipe"},
      {{"hardware", "1", "", ""}, Painting::WithGl, "ZELTO_GL=hardware over everything"},
      {{"maybe", "", "", kLlvmpipe}, Painting::WithoutGl, "an unknown override is ignored"},
      {{"maybe", "", "", kIntel}, Painting::WithGl, "an unknown override over a GPU"},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_painting(c.facts).painting, c.want) << c.why;
}

// The line the window writes says why, and an override it cannot read is
// named as such.
TEST(GlRule, SaysWhy) {
  struct Case {
    GlFacts facts;
    std::string why;
    bool bad;
  } cases[] = {
      {{"", "", "", kLlvmpipe},
       "the only GL here is software (llvmpipe (LLVM 15.0.6, 256 bits))",
       false},
      {{"", "", "", ""}, "no GL context could be made on this display", false},
      {{"", "yes", "", kIntel}, "LIBGL_ALWAYS_SOFTWARE is set", false},
      {{"", "", "softpipe", kIntel}, "GALLIUM_DRIVER is \"softpipe\"", false},
      {{"software", "", "", kIntel}, "ZELTO_GL is \"software\"", false},
      {{"on", "", "", kLlvmpipe},
       "the only GL here is software (llvmpipe (LLVM 15.0.6, 256 bits))",
       true},
  };
  for (const auto& c : cases) {
    const PaintChoice got = choose_painting(c.facts);
    EXPECT_EQ(got.why, c.why);
    EXPECT_EQ(got.bad_override, c.bad) << c.why;
  }
}

}  // namespace
}  // namespace zelto::app
