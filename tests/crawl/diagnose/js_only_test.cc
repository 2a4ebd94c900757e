// The JavaScript-only page test and its text rules.
#include <gtest/gtest.h>

#include "core/text.h"
#include "crawl/diagnose/diagnose.h"

namespace zelto::diagnose {
namespace {

std::string words(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "word ";
  return out;
}

const std::string kThreeScripts = "<script></script><script src=x></script><SCRIPT>y</SCRIPT>";

TEST(JsOnly, WordAndScriptThresholds) {
  struct Case {
    std::string html;
    bool want;
  };
  const std::vector<Case> cases = {
      {words(79) + kThreeScripts, true},
      {words(80) + kThreeScripts, false},
      {words(79) + "<script></script><script></script>", false},
      {"<scriptx><scriptx><scriptx>", false},    // another tag name
      {"<script-a><script-b><script-c>", true},  // a hyphen ends the name
      {"<script_a><script1><script>", false},    // \w continues the name
      {"<script", false},
      {"<script><script><script", true},  // the end of text ends it
      {"<style>" + words(200) + "</STYLE>" + kThreeScripts, true},
      {"<script>" + words(200) + "<script></script><script></script>", true},
      {"<script src=a><script src=b><script>" + words(200), false},              // never closed
      {"<template id=t>" + words(200) + "</template >" + kThreeScripts, false},  // no end tag
  };
  for (const Case& c : cases) EXPECT_EQ(js_only(c.html), c.want) << c.html.substr(0, 60);
}

TEST(JsOnly, ElementsAndTagsBecomeSpaces) {
  EXPECT_EQ(strip_elements("a<script type=x>b</script>c<NoScript>d\ne</noSCRIPT>f"), "a c f");
  EXPECT_EQ(strip_elements("<script>a<style>b</style>"), "<script>a ");
  EXPECT_EQ(strip_elements("<style>a</script>b"), "<style>a</script>b");
  EXPECT_EQ(strip_tags("a<b>c<>d<e<f>g"), "a c<>d g");
  EXPECT_EQ(strip_tags("a<b\nc>d<e"), "a d<e");
}

TEST(JsOnly, WordsAreRunsOfLetters) {
  struct Case {
    const char* text;
    std::size_t want;
  };
  const std::vector<Case> cases = {
      {"\xC3\xA9t\xC3\xA9 caf\xC3\xA9", 2},  // accented runs are single words
      {"a1 b2 3c", 0},                       // single letters next to digits
      {"a_b c_d", 0},                        // underscores end runs
      {"12 345", 0},
      {"ab1cd", 2},
      {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE4\xB8\xAD\xE6\x96\x87", 2},
      {"x\xEF\xBF\xBDy", 0},  // U+FFFD is no letter
      {"amp&amp;lt", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(count_words(to_u32(c.text)), c.want) << c.text;
}

TEST(JsOnly, PageFullOfUnclosedTags) {
  std::string page;
  for (int i = 0; i < 200000; ++i) page += "<script x <style y <";
  EXPECT_FALSE(js_only(page));  // "script", "style" and "x y" words, far over 80
}

}  // namespace
}  // namespace zelto::diagnose
