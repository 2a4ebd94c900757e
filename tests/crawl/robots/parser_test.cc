// Parsing robots.txt into groups and sitemaps.
#include <gtest/gtest.h>

#include "crawl/robots/robots.h"

using zelto::robots::product_token;
using zelto::robots::Robots;
using zelto::robots::sitemap_values;
using zelto::robots::strip_bom;

namespace {

// "token: value value" for every group, to compare whole records briefly.
std::vector<std::string> summary(const Robots& r) {
  std::vector<std::string> out;
  // Expected lists are compared in order, so they must follow the order in which groups is walked.
  for (const auto& [token, rules] : r.groups) {
    // A group without rules still yields its token and a colon, such as "a:", which tells an empty
    // group from one that is absent.
    std::string line = token + ":";
    rules.each([&](const auto& rule) { line += " " + rule.directive + "=" + rule.value; });
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(RobotsParser, GroupsFormAsTheRulesSay) {
  struct Case {
    const char* text;
    // One summary line per group. The whole vector is compared, so an extra group fails a case
    // just as a missing one does.
    Lines groups;
    const char* why;
  };
  // In the shared group case, /x goes to both a and b. The rule closes that group, so the next
  // user-agent line opens a new one for a alone, and /y is added after /x for a only. In the empty
  // token case, the blank name and "*bot" both reduce to "", so their rules gather under one token
  // and the summary starts with a bare colon.
  const Case cases[] = {
      {"User-agent: a\n\nUser-agent: b\nDisallow: /x\n",
       {"a: disallow=/x", "b: disallow=/x"},
       "a blank line does not end a run of user-agent lines"},
      {"User-agent: a\nCrawl-delay: 5\nUser-agent: b\nDisallow: /x\n",
       {"a: disallow=/x", "b: disallow=/x"},
       "other fields do not end the run"},
      {"User-agent: a\nDisallow: /x\nUser-agent: b\nDisallow: /y\n",
       {"a: disallow=/x", "b: disallow=/y"},
       "a rule line closes the group"},
      {"User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /y\n",
       {"a:", "b: disallow=/y"},
       "an empty disallow adds nothing but closes the group"},
      {"User-agent: a\nUser-agent: a\nDisallow: /x\n",
       {"a: disallow=/x"},
       "a token named twice in one group gets its rules once (the verdict is the same)"},
      {"User-agent: a\nUser-agent: b\nDisallow: /x\nUser-agent: a\nDisallow: /y\n",
       {"a: disallow=/x disallow=/y", "b: disallow=/x"},
       "a shared group's rules reach every token it names, later groups add to one"},
      {"Disallow: /early\nUser-agent: a\nDisallow: /x\n",
       {"a: disallow=/x"},
       "rules before any user-agent line add nothing"},
      {"User-agent: googlebot\nDisallow: /1\nUser-agent: googlebot-news\nDisallow: /n\n"
       "User-agent: googlebot\nDisallow: /2\n",
       {"googlebot: disallow=/1 disallow=/2", "googlebot-news: disallow=/n"},
       "groups naming one token merge in file order"},
      {"User-agent: GOOGLEBOT\nDISALLOW : /g\n",
       {"googlebot: disallow=/g"},
       "field names and tokens are case-insensitive; blanks before the colon are allowed"},
      {"User-agent:\nDisallow: /\nUser-agent: *bot\nDisallow: /z\n",
       {": disallow=/ disallow=/z"},
       "empty and *bot tokens go to the empty token, never to *"},
      {"User-agent: * and more\nDisallow: /a #b\n",
       {"*: disallow=/a"},
       "a star and a word is the star token; a comment is cut"},
      {"User-agent: *\nDisallow: /a b\n", {"*: disallow=/a b"}, "inner blanks stay in a value"},
      {"User-agent: a\rDisallow: /cr\r\nUser-agent: b\nDisallow: /lf\n",
       {"a: disallow=/cr", "b: disallow=/lf"},
       "CR, CR LF and LF end lines"},
  };
  for (const auto& c : cases) EXPECT_EQ(summary(Robots(c.text)), c.groups) << c.why;
}

TEST(RobotsParser, SitemapLines) {
  struct Case {
    const char* text;
    Lines sitemaps;
    const char* why;
  };
  // In the two-declaration case the field's value is everything after the first colon. It is split
  // at blanks, and the inner "Sitemap:" falls away because it is no http address. A relative value
  // survives only when it stands alone.
  const Case cases[] = {
      {"Sitemap: https://a.test/s.xml\nsitemap: https://a.test/s.xml\n",
       {"https://a.test/s.xml"},
       "the same address is listed once"},
      {"Site-map: https://a.test/s.xml\n", {}, "site-map is not a sitemap field"},
      {"Sitemap: https://a.test/1.xml Sitemap: https://a.test/2.xml\n",
       {"https://a.test/1.xml", "https://a.test/2.xml"},
       "two declarations on one line"},
      {"Sitemap: /relative.xml\n", {"/relative.xml"}, "one relative value is kept as it is"},
      {"Sitemap: /a.xml /b.xml\n", {}, "two relative values are dropped"},
  };
  for (const auto& c : cases) EXPECT_EQ(Robots(c.text).sitemaps, c.sitemaps) << c.why;
}

TEST(RobotsParser, ByteOrderMarksAndBadBytes) {
  // Both marks are removed, not just the first; one left over would spoil the field name and lose
  // the group.
  EXPECT_EQ(summary(Robots("\xEF\xBB\xBF\xEF\xBB\xBFUser-agent: *\nDisallow: /x\n")),
            Lines{"*: disallow=/x"});
  // A mark cut short still leaves the first line readable; a real
  // character that starts with the same byte is kept.
  EXPECT_EQ(strip_bom("\xEF\xBBUser-agent: *"), "User-agent: *");
  EXPECT_EQ(strip_bom("\xEFUser-agent: *"), "User-agent: *");
  // These three bytes are U+FF01, a complete character, so the shared first byte must not be taken
  // for a broken mark.
  EXPECT_EQ(strip_bom("\xEF\xBC\x81!"), "\xEF\xBC\x81!");
  // A mark at the start of a later line spoils that line's field name.
  EXPECT_EQ(summary(Robots("User-agent: *\n\xEF\xBB\xBF"
                           "Disallow: /x\n")),
            Lines{"*:"});
  // FF cannot occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD. The literal is split because
  // b is a hex digit and would be read as part of the escape.
  EXPECT_EQ(strip_bom("a\xFF"
                      "b"),
            "a\xEF\xBF\xBD"
            "b");
  // ED A0 80 would encode a surrogate, which UTF-8 forbids. Each byte is replaced on its own,
  // giving three U+FFFD.
  EXPECT_EQ(strip_bom("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  // Only the start of the text is stripped; a mark at the end stays.
  EXPECT_EQ(strip_bom("x\xEF\xBB\xBF"), "x\xEF\xBB\xBF");
}

TEST(RobotsParser, FromSetting) {
  // The prefix is the one fetch puts in its stored text, so a failed fetch read back as a setting
  // still disallows everything.
  EXPECT_TRUE(Robots::from_setting(std::string("unavailable: answered 503")).disallow_all);
  EXPECT_TRUE(Robots::from_setting(std::string("unavailable:x")).disallow_all);
  // The prefix must be at the very first byte. With a blank before it the text is parsed as an
  // ordinary robots.txt.
  EXPECT_FALSE(Robots::from_setting(std::string(" unavailable: x")).disallow_all);
  // No stored value means no rules, which allows everything; it is not treated as a failed fetch.
  EXPECT_FALSE(Robots::from_setting(std::nullopt).disallow_all);
  EXPECT_TRUE(Robots::from_setting(std::nullopt).groups.empty());
  EXPECT_TRUE(Robots::from_setting(std::string()).groups.empty());
}

TEST(ProductToken, Reductions) {
  const std::pair<const char*, const char*> cases[] = {
      {"Googlebot/2.1", "googlebot"},
      {"googlebot-news", "googlebot-news"},
      {"* extra", "*"},
      {"*", "*"},
      {"*bot", ""},
      {"*/x", ""},
      {"", ""},
      {"Mozilla/5.0 (X11)", "mozilla"},
      {"  GPTBot  ", "gptbot"},
      {"\xE2\x84\xAA"
       "bot",
       "kbot"},  // KELVIN SIGN lowers to k
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(product_token(in), out) << in;
}

TEST(SitemapValues, Pieces) {
  EXPECT_EQ(sitemap_values("  https://a.test/x.xml  "), Lines{"https://a.test/x.xml"});
  // The scheme is matched without regard to case, but the address is kept as spelled. The ftp
  // piece is dropped.
  EXPECT_EQ(sitemap_values("HTTPS://a.test/1 ftp://b/2 https://c.test/3"),
            (Lines{"HTTPS://a.test/1", "https://c.test/3"}));
  // Only blanks separate values, so a comma stays attached to the address before it.
  EXPECT_EQ(sitemap_values("https://a.test/1, https://a.test/2,"),
            (Lines{"https://a.test/1,", "https://a.test/2,"}));
  EXPECT_EQ(sitemap_values(""), Lines{});
}

// Many user-agent lines over many rules: each rule is held once, whatever
// the number of agents naming its group.
TEST(RobotsParser, AGroupsRulesAreSharedByEveryAgentItNames) {
  Robots r("User-agent: a\nUser-agent: b\nUser-agent: c\nDisallow: /x\nAllow: /y\n");
  // Addresses are collected rather than values, since equal values could also come from separate
  // copies.
  std::vector<const void*> held[3];
  int i = 0;
  for (const char* agent : {"a", "b", "c"}) {
    // The parameter must be a reference; taken by value, &rule would be the address of a temporary
    // copy.
    r.rules_for(agent).each([&](const auto& rule) { held[i].push_back(&rule); });
    ++i;
  }
  // Without this check three empty lists would compare equal and the test would prove nothing.
  ASSERT_EQ(held[0].size(), 2u);
  EXPECT_EQ(held[0], held[1]);
  EXPECT_EQ(held[0], held[2]);
}

TEST(RobotsParser, RepeatedSitemapLinesAreListedOnceInFileOrder) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Sitemap: https://a.test/" + std::to_string(i % 7) + "\n";
  Lines want;
  for (int i = 0; i < 7; ++i) want.push_back("https://a.test/" + std::to_string(i));
  EXPECT_EQ(Robots(text).sitemaps, want);
}
