// The viewport readers and checks, and HT-007/HT-008 against axe-core's
// meta-viewport and meta-viewport-large rules in chromium.
#include <gtest/gtest.h>

#include <cmath>

#include "audit/groups/markup_outline/markup_outline.h"
#include "crawl/crawler/html/html.h"
#include "node_reference.h"

namespace zelto::checks::markup_outline {
namespace {

// Puts the given tags in the head in the order given, so the first element of metas is the first
// tag of the page. An empty list gives a page with no viewport tag at all. html_attrs is glued
// straight onto "<html", so a value needs its own leading blank, as " amp" has.
Doc with_viewports(const std::vector<std::string>& metas, const std::string& html_attrs = "") {
  std::string h = "<!DOCTYPE html><html" + html_attrs + "><head>";
  for (const auto& m : metas) h += m;
  return crawl::parse_decoded_html(h + "</head><body><p>x</p></body></html>");
}

// The content goes between double quotes in the markup, so a case may hold single quotes, blanks
// and line breaks but no double quote: that would end the attribute early.
Doc one(const std::string& content) {
  return with_viewports({"<meta name=viewport content=\"" + content + "\">"});
}

// Makes the optional map comparable as text. std::map walks its keys in sorted order, so the
// expected strings are alphabetical and not in the order of the tag: "width=320" written first
// still prints after "initial-scale=1". "none" keeps a page without a tag apart from a tag without
// settings, which prints as "".
std::string map_text(const std::optional<std::map<std::string, std::string>>& m) {
  if (!m) return "none";
  std::string out;
  for (const auto& [k, v] : *m) out += k + "=" + v + ";";
  return out;
}

TEST(Viewport, SettingsOfTheFirstTag) {
  // A second "=" closes a setting: "a=b=c" gives a the value b and then starts c with an empty
  // value. With nothing before the sign, as in "=5", the 5 becomes the name. A name given twice
  // keeps its last value, so "width=1,width=2" reads as 2.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"width=device-width, initial-scale=1", "initial-scale=1;width=device-width;"},
      {"width=device-width; initial-scale=1", "initial-scale=1;width=device-width;"},
      {" Width = Device-Width ", "width=device-width;"},
      {"initial-scale=1,,width=320", "initial-scale=1;width=320;"},
      {"user-scalable", "user-scalable=;"},
      {"a=b=c", "a=b;c=;"},
      // White space parts the settings as it does in Chromium and WebKit.
      {"width=device-width initial-scale=1", "initial-scale=1;width=device-width;"},
      {"width=device-width,\n\tinitial-scale=1 maximum-scale=1",
       "initial-scale=1;maximum-scale=1;width=device-width;"},
      {"width=device-width; initial-scale=1 ;maximum-scale = 2",
       "initial-scale=1;maximum-scale=2;width=device-width;"},
      {"user-scalable, initial-scale=1", "initial-scale=1;user-scalable=;"},
      {"=5", "5=;"},
      {"width=1,width=2", "width=2;"},
      {"", ""},
  };
  for (const auto& [content, want] : cases) EXPECT_EQ(map_text(vp(one(content))), want) << content;
  // No tag must read as an absent map, while the tag without a content attribute on the next line
  // reads as an empty one.
  EXPECT_EQ(map_text(vp(with_viewports({}))), "none");
  EXPECT_EQ(map_text(vp(with_viewports({"<meta name=viewport>"}))), "");
  // The tag's name is compared without regard to case but is not trimmed: VIEWPORT and Viewport
  // count, while ' viewport' with its leading blank and viewport1 do not. That leaves a=1 and d=4,
  // in document order.
  auto two =
      with_viewports({"<meta name=VIEWPORT content=a=1>", "<meta name=' viewport' content=b=2>",
                      "<meta name=viewport1 content=c=3>", "<meta name=Viewport content=d=4>"});
  EXPECT_EQ(viewports(two), (std::vector<std::string>{"a=1", "d=4"}));
}

TEST(Viewport, NumbersReadAsWritten) {
  // The whole text has to be a number: "5px", "1,5" and "1e" give nothing instead of their leading
  // digits. An underscore may stand singly between two digits, so "1_0.0_1" is 10.01 but "1__0",
  // "_1" and "1_" are rejected. A value too large for a double, "1e999", reads as infinity and not
  // as a failure, and a digit of another script is no digit.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"1", 1.0},
      {"1.0", 1.0},
      {"+2.5", 2.5},
      {"-1", -1.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e1", 10.0},
      {"2.5E-1", 0.25},
      {"1_000", 1000.0},
      {"1_0.0_1", 10.01},
      {"1__0", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"", std::nullopt},
      {"one", std::nullopt},
      {"1e", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
      {"5px", std::nullopt},
      {".", std::nullopt},
      {"Infinity", INFINITY},
      {"-inf", -INFINITY},
      {"1e999", INFINITY},
      {"١", std::nullopt},
  };
  for (const auto& [text, want] : cases) {
    auto got = read_number(text);
    // Stops the test on a mismatch, because the comparison below dereferences got whenever a
    // number is wanted.
    ASSERT_EQ(got.has_value(), want.has_value()) << text;
    if (want) {
      EXPECT_EQ(*got, *want) << text;
    }
  }
  // NaN has its own line because it equals nothing, itself included, so a row in the table above
  // could not pass.
  EXPECT_TRUE(std::isnan(*read_number("NaN")));
}

// One row feeds one content value to one check. An empty evidence means the check passes, and
// review says whether the answer carries a severity of its own.
struct Expect {
  std::string content;
  const char* check;
  std::string evidence;
  bool review;
};

TEST(Viewport, ChecksOfOneTag) {
  const std::vector<Expect> cases = {
      {"width=device-width, user-scalable=no", "HT-007", "user-scalable=no", false},
      {"User-Scalable=NO", "HT-007", "user-scalable=no", false},
      {"user-scalable=0", "HT-007", "user-scalable=0", false},
      {"user-scalable=false", "HT-007", "", false},
      {"maximum-scale=1.99", "HT-008", "maximum-scale=1.99", false},
      {"MAXIMUM-SCALE=3", "HT-008", "maximum-scale=3 (zoom limited below 5x: axe best practice)",
       true},
      {"maximum-scale=4.9", "HT-008",
       "maximum-scale=4.9 (zoom limited below 5x: axe best practice)", true},
      {"maximum-scale=5", "HT-008", "", false},
      {"maximum-scale=", "HT-008", "maximum-scale= is not a number", false},
      {"maximum-scale=nan", "HT-008", "", false},
      {"maximum-scale=-1", "HT-008", "maximum-scale=-1", false},
      {"initial-scale=1.0", "HT-014", "", false},
      {"initial-scale = 1", "HT-014", "", false},
      {"initial-scale=0.5", "HT-014", "initial-scale=0.5 (below 1)", false},
      {"width=device-width initial-scale=0.5", "HT-014", "initial-scale=0.5 (below 1)", false},
      // A generator's settings parted by a space: initial scale 1 and the
      // zoom held at 1, as a browser applies them.
      {"width=device-width, initial-scale=1 maximum-scale=1", "HT-014", "", false},
      {"width=device-width, initial-scale=1 maximum-scale=1", "HT-008", "maximum-scale=1", false},
      {"width=device-width, initial-scale=1, maximum-scale=1", "HT-014", "", false},
      {"width=device-width, initial-scale=1, maximum-scale=1", "HT-008", "maximum-scale=1", false},
      {"width=device-width initial-scale=1 user-scalable=no", "HT-007", "user-scalable=no", false},
      {"width=device-width, initial-scale=1, user-scalable=no", "HT-007", "user-scalable=no",
       false},
      {"initial-scale=inf", "HT-014", "initial-scale=inf (above 1: the page opens zoomed in)",
       true},
      {"initial-scale=one", "HT-014", "initial-scale=one is not a number", false},
      {"initial-scale=nan", "HT-014", "", false},
      {"WIDTH=device-width", "HT-011", "viewport without width=", false},
      {"initial-scale=1", "HT-011", "viewport without width=", false},
      {"width=320", "HT-012", "viewport width=320", false},
      {"width= 1024PX ", "HT-012", "viewport width=1024px", false},
      {"width=980.5", "HT-012", "viewport width=980.5", false},
      {"width=320 px", "HT-012", "viewport width=320", false},
      {"width=100%", "HT-012", "", false},
      {"width=device-width initial-scale=1", "HT-013", "", false},
      {"width=device-width maximum-scale=1", "HT-013", "viewport without initial-scale", false},
      {"=5", "HT-013", "viewport without initial-scale", false},
      {"minimum-scale=1", "HT-015", "minimum-scale=1 on a page that is not AMP", false},
  };
  // The seven functions share one signature, so the table can pick them by id. A row whose id is
  // not listed here makes at() throw, which fails the test instead of skipping the row.
  const std::map<std::string, Answer (*)(const Viewport&)> checks = {
      {"HT-007", userscale},  {"HT-008", maxscale}, {"HT-011", no_width}, {"HT-012", fixed_width},
      {"HT-013", no_initial}, {"HT-014", init},     {"HT-015", minscale}};
  for (const auto& c : cases) {
    Doc d = one(c.content);
    Answer a = checks.at(c.check)(view(d));
    EXPECT_EQ(a.evidence, c.evidence) << c.check << " " << c.content;
    // Tests just whether a severity is set, not which one. For maximum-scale, 1.99 is flagged
    // without one, 3 and 4.9 carry one, and 5 gives no finding.
    EXPECT_EQ(a.severity.has_value(), c.review) << c.check << " " << c.content;
  }
}

TEST(Viewport, SeveralTagsNoTagAndAmp) {
  Doc none = with_viewports({});
  // On a page without the tag these eight stay silent, so that one missing tag gives one finding,
  // from no_viewport below.
  for (auto fn :
       {userscale, maxscale, many_viewports, no_width, fixed_width, no_initial, init, minscale}) {
    EXPECT_EQ(fn(view(none)).evidence, "");
  }
  EXPECT_EQ(no_viewport(view(none)).evidence, "no viewport meta with width=");
  // The second tag forbids zoom, yet userscale passes: it judges the first tag. The duplicate
  // itself is reported by many_viewports with the count of tags.
  Doc two = with_viewports({"<meta name=viewport content='width=device-width'>",
                            "<meta name=viewport content='user-scalable=no'>"});
  EXPECT_EQ(userscale(view(two)).evidence, "");
  EXPECT_EQ(many_viewports(view(two)).evidence, "2 viewport meta tags");
  // The first tag is empty and the second is complete. The two width checks pass on the strength
  // of the second tag, while no_initial still reads the first and flags it, although
  // initial-scale=1 stands in the second.
  Doc late = with_viewports({"<meta name=viewport>",
                             "<meta name=viewport content='width=device-width, initial-scale=1'>"});
  EXPECT_EQ(no_viewport(view(late)).evidence, "");
  EXPECT_EQ(no_initial(view(late)).evidence, "viewport without initial-scale");
  EXPECT_EQ(no_width(view(late)).evidence, "");
  // The same minimum-scale=1 that is flagged on an ordinary page passes here, because the html
  // element carries the amp attribute.
  Doc amp = with_viewports({"<meta name=viewport content='minimum-scale=1'>"}, " amp");
  EXPECT_EQ(minscale(view(amp)).evidence, "");
  EXPECT_TRUE(is_amp(amp));
  EXPECT_FALSE(is_amp(with_viewports({})));
}

// axe-core's meta-viewport fails zoom below 2x (user-scalable=no or 0, a
// maximum-scale under 2); meta-viewport-large fails 2x to under 5x. HT-007
// and HT-008 make the first a finding and the second a review.
TEST(Viewport, ZoomLimitsAgreeWithAxeCore) {
  const std::vector<std::string> contents = {
      "width=device-width",
      "width=device-width, user-scalable=no",
      "width=device-width, user-scalable=0",
      "width=device-width, user-scalable=yes",
      "width=device-width, user-scalable=1",
      "width=device-width, maximum-scale=0.5",
      "width=device-width, maximum-scale=1",
      "width=device-width, maximum-scale=1.0",
      "width=device-width, maximum-scale=1.99",
      "width=device-width, maximum-scale=2",
      "width=device-width, maximum-scale=3",
      "width=device-width, maximum-scale=4.9",
      "width=device-width, maximum-scale=5",
      "width=device-width, maximum-scale=10",
      "width=device-width, initial-scale=1, maximum-scale=1, user-scalable=no",
  };
  auto reference = testing::node_reference("viewport_axe.js", "axe-core", Json(contents));
  if (!reference) {
    GTEST_SKIP()
        << "node with axe-core and chromium (tests/audit/groups/markup_outline/node) is not "
           "available";
  }
  // The loop indexes the reference by the position of the content, so a list of another length has
  // to stop the test here.
  ASSERT_EQ(reference->size(), contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    Doc d = one(contents[i]);
    Answer zoom = userscale(view(d));
    Answer scale = maxscale(view(d));
    // Both checks are joined because axe's first rule covers both settings. A maxscale flag counts
    // here just when it has no severity: maximum-scale=1.99 sets below_2, while 3 comes back as a
    // review and sets below_5 instead. For the last row, with maximum-scale=1 and
    // user-scalable=no, below_2 holds and below_5 does not.
    bool below_2 =
        zoom.kind == Answer::Kind::flag || (scale.kind == Answer::Kind::flag && !scale.severity);
    bool below_5 = scale.kind == Answer::Kind::flag && scale.severity == "review";
    const Json& axe = (*reference)[i];
    // Entry 0 is the outcome of meta-viewport and entry 1 that of meta-viewport-large. An outcome
    // other than "fail" counts as agreement with a check that stays silent.
    EXPECT_EQ(below_2, axe[0] == "fail") << contents[i] << " meta-viewport";
    EXPECT_EQ(below_5, axe[1] == "fail") << contents[i] << " meta-viewport-large";
  }
}

}  // namespace
}  // namespace zelto::checks::markup_outline
