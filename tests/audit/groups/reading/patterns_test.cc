// The group's patterns against the cases they were written for: what each
// finds, and the near misses it must let pass.
#include <gtest/gtest.h>

#include "audit/groups/reading/reading.h"

namespace zelto::checks::reading {
namespace {

// The pattern is held by pointer, so one table can mix all the patterns without copying them.
struct Case {
  const Regex* pattern;
  std::string text;
  bool hits;
};

TEST(Patterns, FindAndPass) {
  // Many rows come in pairs that differ in one detail. A question mark must end the whole text,
  // with only white space after it, so "Why?\nMore" fails although its first line ends in one.
  // "Chairman" and "OpenAI" hold the letters ai inside a word and must not hit. GTM- must be in
  // capitals, while the host in the VISUAL row may be in any case.
  const Case cases[] = {
      {&HYPE, "The best in class", true},
      {&HYPE, "best in class", false},
      {&HYPE, "state of the art", false},
      {&HYPE, "World Class", false},
      {&QUESTION, "What is SEO?", true},
      {&QUESTION, "What is SEO?  \n", true},
      {&QUESTION, "Why? Because", false},
      {&QUESTION, "Why?\nMore", false},
      {&LEGAL, "Privacy Policy", true},
      {&LEGAL, "Impressum", true},
      {&LEGAL, "Cookies", false},
      {&LEGAL, "Licensing", false},
      {&LEGAL, "cookie policy", true},
      {&AFFILIATE, "https://x.test/?a=1&aff=abc", true},
      {&AFFILIATE, "https://x.test/?partner=x", true},
      {&AFFILIATE, "https://x.test/?AFFID=9", true},
      {&AFFILIATE, "https://x.test/?aff_id=2", true},
      {&AFFILIATE, "https://x.test/?affiliate_id=1", false},
      {&PAYWALL, "Subscribe to read the full story", true},
      {&PAYWALL, "Log in to read more", true},
      {&PAYWALL, "Members only area", true},
      {&PAYWALL, "paywalled", true},
      {&PAYWALL, "subscribers-only", false},
      {&PAYWALL, "Subscribe to our newsletter", false},
      {&AI_MARK, "DALL\u00b7E 3 illustration", true},
      {&AI_MARK, "dalle art", true},
      {&AI_MARK, "Imagen 3 photo", true},
      {&AI_MARK, "firefly image 2", true},
      {&AI_MARK, "Made with Adobe Firefly", true},
      {&AI_MARK, "AI-generated", true},
      {&AI_MARK, "midjourney-art.png", true},
      {&AI_MARK, "image generated with an AI tool", true},
      {&AI_MARK, "imagen 5", false},
      {&AI_MARK, "chairman", false},
      {&AI_WORDS, "AI tools", true},
      {&AI_WORDS, "We use A.I. tools", true},
      {&AI_WORDS, "machine-generated text", true},
      {&AI_WORDS, "generative", true},
      {&AI_WORDS, "DALL\u00b7E 3", true},
      {&AI_WORDS, "OpenAI", false},
      {&AI_WORDS, "Chairman", false},
      {&VISUAL, "https://static.HOTJAR.com/c/hotjar-1.js", true},
      {&VISUAL, "https://www.clarity.ms/tag/abc", true},
      {&TAG_MANAGER, "gtm-ABC1", false},
      {&TAG_MANAGER, "GTM-ABC1", true},
      {&TRACKERS, "https://www.google.com/recaptcha/api2/anchor", true},
  };
  // The start of the pattern is printed with the text, because a row does not carry the pattern's
  // name.
  for (const auto& k : cases)
    EXPECT_EQ(k.pattern->test(k.text), k.hits)
        << k.pattern->pattern().substr(0, 30) << " on " << k.text;
}

TEST(Patterns, Groups) {
  std::vector<std::string> hype;
  for (const auto& m : HYPE.finditer("Our game-changing, industry-leading platform"))
    hype.push_back(m.group());
  EXPECT_EQ(hype, (std::vector<std::string>{"game-changing", "industry-leading"}));
  // HTML5 is dropped whole because of its digit, ABCDEFG because seven capitals are too many, and
  // Ab because its second letter is small. A plural s stays in the match, and a hyphen ends it, so
  // "SEO-friendly" gives SEO.
  EXPECT_EQ(ACRONYM.findall("HTML5 URLs ABCDEFG Ab AI FAQs SEO-friendly CMSs"),
            (std::vector<std::string>{"URLs", "AI", "FAQs", "SEO", "CMSs"}));
  // A number after the word "step" lands in the first group and a bare leading number in the
  // second. The group that took no part reads as empty.
  struct Step {
    std::string text;
    std::string step, bare;
    bool hits;
  };
  // A bare number needs a stop or bracket and then a space, so "1.5 cups" is no step, and three
  // digits are too many. After the word "step" the space may be missing, as in "step1 open".
  const Step steps[] = {{"Step 3: Mix", "3", "", true}, {"  2) Stir", "", "2", true},
                        {"10. Serve", "", "10", true},  {"STEP 12 - Bake", "12", "", true},
                        {"step1 open", "1", "", true},  {"1.5 cups", "", "", false},
                        {"100. Serve", "", "", false},  {"Stepping out", "", "", false}};
  for (const auto& s : steps) {
    auto m = STEPS.match(s.text);
    ASSERT_EQ(m.has_value(), s.hits) << s.text;
    if (m) {
      EXPECT_EQ(m->group(1), s.step) << s.text;
      EXPECT_EQ(m->group(2), s.bare) << s.text;
    }
  }
  // The redirect folder must open the path and something must follow it: /go/ alone is not enough,
  // and /blog/go/x starts with another folder.
  for (const std::string ok : {"/go/vpn-deal", "/Out/abc", "/refer/a/b"})
    EXPECT_TRUE(CLOAK.match(ok)) << ok;
  for (const std::string no : {"/go/", "/blog/go/x"}) EXPECT_FALSE(CLOAK.match(no)) << no;
  // The set holds singular forms, while ACRONYM returns plurals with their s. A plural has to lose
  // its s before it is looked up here.
  EXPECT_TRUE(COMMON.count("URL") && !COMMON.count("URLs") && !COMMON.count("PASS"));
  // The two sizes are fixed, so adding or removing a word means changing the number here too.
  EXPECT_EQ(COMMON.size(), 17u);
  EXPECT_EQ(SHOUTED.size(), 34u);
}

TEST(Patterns, VisibleDates) {
  struct Date {
    std::string text, label, date;
  };
  // The label comes back without its colon and the date exactly as written, in whatever language
  // and order. In the last row the day "5th of" is passed over, and the date is just "March 2024".
  const Date dates[] = {
      {"Last updated: March 5, 2024", "Last updated", "March 5, 2024"},
      {"Published on 2024-03-05 by X", "Published on", "2024-03-05"},
      {"Mis \u00e0 jour le 5 mars 2024", "Mis \u00e0 jour le", "5 mars 2024"},
      {"Stand: 05.03.2024", "Stand", "05.03.2024"},
      {"Aktualisiert am 5. M\u00e4rz 2024", "Aktualisiert am", "5. M\u00e4rz 2024"},
      {"publicado el 5 de marzo de 2024", "publicado el", "5 de marzo de 2024"},
      {"\u66f4\u65b0\u65e5 2024\u5e743\u67085\u65e5", "\u66f4\u65b0\u65e5",
       "2024\u5e743\u67085\u65e5"},
      {"Updated 12/03/24", "Updated", "12/03/24"},
      {"Date: Sept. 2023", "Date", "Sept. 2023"},
      {"posted on 5th of March 2024", "posted on", "March 2024"},
  };
  for (const auto& d : dates) {
    auto m = VISIBLE_DATE.search(d.text);
    ASSERT_TRUE(m) << d.text;
    EXPECT_EQ(m->group(1), d.label) << d.text;
    EXPECT_EQ(m->group(2), d.date) << d.text;
  }
  // A label and a date in the same text are not enough: here other words and a full stop stand
  // between them.
  EXPECT_FALSE(VISIBLE_DATE.search("updated recently. On 2024-01-01"));
  auto dm = DATED.search("reviewed 2023-04-01 by the team");
  ASSERT_TRUE(dm);
  // The three groups are joined without hyphens, so one comparison checks the year, the month and
  // the day.
  EXPECT_EQ(dm->group(1) + dm->group(2) + dm->group(3), "20230401");
  // Month and day need two digits each, the hyphens must be there, and no letter may touch the
  // year.
  for (const std::string no : {"2023-4-1", "20230401", "x2023-04-01"})
    EXPECT_FALSE(DATED.search(no)) << no;
  struct Version {
    std::string title, year, number;
    bool hits;
  };
  // A title gives either a year or a version number, and the other group stays empty. The years
  // 1999 and 2040 lie outside the range accepted. V1.2 yields 1, the part before the point.
  // "version10" lacks the space that "Version 10" has, and the 15 in "iPhone 15" has no version
  // word before it.
  const Version versions[] = {{"Best laptops 2024", "2024", "", true},
                              {"V2 release notes", "", "2", true},
                              {"Version 10", "", "10", true},
                              {"V1.2 notes", "", "1", true},
                              {"version10", "", "", false},
                              {"2040 plan", "", "", false},
                              {"1999 guide", "", "", false},
                              {"iPhone 15", "", "", false}};
  for (const auto& v : versions) {
    auto m = VERSION.search(v.title);
    ASSERT_EQ(m.has_value(), v.hits) << v.title;
    if (m) {
      EXPECT_EQ(m->group(1), v.year) << v.title;
      EXPECT_EQ(m->group(2), v.number) << v.title;
    }
  }
}

}  // namespace
}  // namespace zelto::checks::reading
