// The line notes: comments, lines without a colon, user-agent lines,
// rules, other and unknown directives, Unicode line boundaries.
#include <gtest/gtest.h>

#include "crawl/robots_explain/robots_explain.h"

using zelto::Json;
namespace rx = zelto::robots_explain;

namespace {

// Explains a text and returns just its line notes. urls are the addresses that rules are counted
// against, and start gives the site's host, so addresses on other hosts fall out of the counts.
Json lines_of(const std::string& text, std::vector<std::string> urls = {},
              std::string start = "https://example.com/") {
  rx::Input in;
  in.text = text;
  in.urls = std::move(urls);
  in.start = std::move(start);
  return rx::explain(in)["lines"];
}

// Lets a case put set-up lines, such as the user-agent line that opens a group, above the one line
// it judges. The text must hold at least one line, or there is no last element to return.
Json last_line(const std::string& text, std::vector<std::string> urls = {}) {
  Json lines = lines_of(text, std::move(urls));
  return lines.back();
}

// Shared ending for values that cannot name a crawler, such as an empty one or *bot. It starts
// with the colon because the quoted value comes right before it.
const std::string NOT_A_NAME = ": a user-agent is a name of letters, digits, - and _ (RFC 9309).";

}  // namespace

// The sentence quotes the value as written, while group holds the lower-cased product token:
// "Mozilla/5.0 Foo" is quoted whole but grouped as mozilla, and "* Foo" counts as *. A value that
// no crawler matches still joins the group. The remark on sharing rules comes with the second name
// of a group and is not repeated for the third.
TEST(LineNotes, UserAgentLines) {
  struct Case {
    const char* text;
    std::string say;
    // The group as it stands after the judged line, in file order, with the names from earlier
    // user-agent lines included.
    std::vector<std::string> group;
    const char* tone;
  };
  const Case cases[] = {
      {"User-agent: *",
       "Starts a group for every crawler that has no group of its own.",
       {"*"},
       "info"},
      {"User-agent: Googlebot",
       "Starts a group for Googlebot (Google Search).",
       {"googlebot"},
       "info"},
      {"User-agent: Googlebot\nUser-agent: GPTBot",
       "Adds GPTBot to the same group (OpenAI's training crawler). Consecutive user-agent lines "
       "share the rules that follow.",
       {"googlebot", "gptbot"},
       "info"},
      {"User-agent: Googlebot\nUser-agent: GPTBot\nUser-agent: Googlebot-News",
       "Adds Googlebot-News to the same group.",
       {"googlebot", "gptbot", "googlebot-news"},
       "info"},
      {"User-agent: Mozilla/5.0 Foo", "Starts a group for Mozilla/5.0 Foo.", {"mozilla"}, "info"},
      {"User-agent:", "No crawler matches \u201c\u201d" + NOT_A_NAME, {""}, "warn"},
      {"User-agent: *bot", "No crawler matches \u201c*bot\u201d" + NOT_A_NAME, {"*bot"}, "warn"},
      {"User-agent: * Foo",
       "Starts a group for every crawler that has no group of its own.",
       {"*"},
       "info"},
      // A * line joining a group gets the any-crawler sentence and no sharing sentence.
      {"User-agent: Googlebot\nUser-agent: *",
       "Starts a group for every crawler that has no group of its own.",
       {"googlebot", "*"},
       "info"},
      // Lines of other kinds do not end the run of user-agent lines.
      {"User-agent: a\nCrawl-delay: 5\nUser-agent: b",
       "Adds b to the same group. Consecutive user-agent lines share the rules that follow.",
       {"a", "b"},
       "info"},
      // A rule does.
      {"User-agent: a\nDisallow: /x\nUser-agent: b", "Starts a group for b.", {"b"}, "info"},
      {"User-agent: BINGBOT",
       "Starts a group for BINGBOT (Bing, and Copilot answers).",
       {"bingbot"},
       "info"},
      {"User-Agent : gptbot",
       "Starts a group for gptbot (OpenAI's training crawler).",
       {"gptbot"},
       "info"},
  };
  for (const Case& c : cases) {
    Json note = last_line(c.text);
    EXPECT_EQ(note["say"], c.say) << c.text;
    EXPECT_EQ(note["tone"], c.tone) << c.text;
    EXPECT_EQ(note["group"], Json(c.group)) << c.text;
  }
}

TEST(LineNotes, RuleLines) {
  struct Case {
    const char* agent;
    const char* rule;
    const char* say;
    const char* tone;
  };
  const Case cases[] = {
      {"*", "Disallow: /admin/", "Blocks URLs whose path starts with /admin/ for every crawler.",
       "info"},
      {"Googlebot", "Allow: /admin/help/",
       "Allows URLs whose path starts with /admin/help/ for Googlebot, even inside a blocked "
       "folder: the longest matching rule wins, and Allow wins a tie.",
       "info"},
      {"*", "Disallow: /*.pdf$",
       "Blocks URLs that match /*.pdf$ (* stands for any characters, $ marks the end of the URL) "
       "for every crawler.",
       "info"},
      {"GPTBot", "Disallow: /", "Blocks the whole site for GPTBot.", "warn"},
      {"bingbot", "Disallow: /*", "Blocks the whole site for bingbot.", "bad"},
      {"*", "Disallow: /", "Blocks the whole site for every crawler.", "bad"},
      {"*", "Allow: /",
       "Allows the whole site for every crawler, except what a longer Disallow in this group "
       "blocks.",
       "info"},
      {"*", "Allow: /*",
       "Allows the whole site for every crawler, except what a longer Disallow in this group "
       "blocks.",
       "info"},
      {"*", "Disallow: private",
       "Blocks URLs whose path starts with private for every crawler. A path should start with / "
       "(Google): this one may not match what you expect.",
       "warn"},
      {"*", "Disallow:",
       "Disallow with nothing after it blocks nothing: every crawler may fetch every URL this "
       "group does not block elsewhere.",
       "info"},
      {"*", "Allow:", "Allow with nothing after it matches nothing.", "info"},
      {"*", "Disallow: /$",
       "Blocks URLs that match /$ ($ marks the end of the URL) for every crawler.", "info"},
      {"*", "Disallow: *",
       "Blocks URLs that match * (* stands for any characters) for every crawler.", "info"},
      // The comment is not part of the path.
      {"*", "Disallow: /page#top", "Blocks URLs whose path starts with /page for every crawler.",
       "info"},
  };
  for (const Case& c : cases) {
    // The user-agent line has to come first: without it the rule would belong to no group and be
    // reported as ignored.
    Json note = last_line(std::string("User-agent: ") + c.agent + "\n" + c.rule);
    EXPECT_EQ(note["say"], c.say) << c.rule;
    EXPECT_EQ(note["tone"], c.tone) << c.rule;
  }
}

// Three of the four addresses are on the start host, so "of" is 3. The rule matches by prefix and
// by case: /fish and /fish.html count, /Fish does not, so "urls" is 2.
TEST(LineNotes, RuleCountsAndTheirFields) {
  const std::vector<std::string> urls = {"https://example.com/fish",
                                         "https://example.com/fish.html",
                                         "https://example.com/Fish", "https://other.test/fish"};
  Json note = last_line("User-agent: *\nDisallow: /fish", urls);
  std::vector<std::string> keys;
  // Gathers the keys in the order the note yields them, so the comparison pins both their order
  // and the absence of others such as group or fix.
  for (const auto& [k, v] : note.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"n", "text", "tone", "say", "urls", "of"}));
  EXPECT_EQ(note["urls"], 2);
  EXPECT_EQ(note["of"], 3);
  // A rule with no path blocks nothing, so its note leaves both counts out instead of showing 0.
  Json empty = last_line("User-agent: *\nDisallow:", urls);
  EXPECT_FALSE(empty.contains("urls"));
  EXPECT_FALSE(empty.contains("of"));
  // Disallow: * counts every path.
  EXPECT_EQ(last_line("User-agent: *\nDisallow: *", urls)["urls"], 3);
  // Who: the values as written, in order.
  EXPECT_EQ(last_line("User-agent: Googlebot\nUser-agent: bingbot\nDisallow: /x")["say"],
            "Blocks URLs whose path starts with /x for Googlebot, bingbot.");
  EXPECT_EQ(last_line("User-agent:\nDisallow: /x")["say"],
            "Blocks URLs whose path starts with /x for .");
}

// The remark counts the blocked scripts and styles apart from the rule's total: 1,234 .js files
// plus one page make 1,235 in urls, but the sentence says 1,234. The page is there to keep the two
// numbers different.
TEST(LineNotes, BlockedStylesAndScripts) {
  std::vector<std::string> urls;
  for (int i = 0; i < 1234; ++i)
    urls.push_back("https://example.com/assets/a" + std::to_string(i) + ".js");
  urls.push_back("https://example.com/assets/page.html");
  Json google = last_line("User-agent: Googlebot\nDisallow: /assets/", urls);
  EXPECT_EQ(google["say"],
            "Blocks URLs whose path starts with /assets/ for Googlebot. It blocks 1,234 CSS or "
            "JavaScript files: Google needs them to render the pages.");
  EXPECT_EQ(google["tone"], "warn");
  EXPECT_EQ(google["urls"], 1235);
  // The remark is about Google's rendering, so a group for GPTBot alone goes without it and keeps
  // the info tone, although it blocks the same files.
  Json gpt = last_line("User-agent: GPTBot\nDisallow: /assets/", urls);
  EXPECT_EQ(gpt["say"], "Blocks URLs whose path starts with /assets/ for GPTBot.");
  EXPECT_EQ(gpt["tone"], "info");
  // A whole-site block of the * group on a crawl with scripts ends as warn.
  Json star = last_line("User-agent: *\nDisallow: /", {"https://example.com/app.js?v=3"});
  EXPECT_EQ(star["tone"], "warn");
  EXPECT_EQ(star["say"],
            "Blocks the whole site for every crawler. It blocks 1 CSS or JavaScript files: Google "
            "needs them to render the pages.");
  // A script named in the query counts; .json and .jsp do not.
  EXPECT_EQ(last_line("User-agent: *\nDisallow: /p", {"https://example.com/p?file=app.js"})["tone"],
            "warn");
  // Both addresses are blocked and both contain ".js", but more letters follow it, so neither
  // counts as a script and the tone is not raised.
  EXPECT_EQ(last_line("User-agent: *\nDisallow: /a",
                      {"https://example.com/a.json", "https://example.com/a.jsp"})["tone"],
            "info");
}

// Lines that have no effect on crawlers. Comments and blank lines get the tone none, and a blank
// line has an empty sentence as well. Lines that look like a failed directive get warn, with a
// suggestion where the first word is misspelt or is User-agent.
TEST(LineNotes, CommentsColonlessLinesAndRulesOutsideAGroup) {
  struct Case {
    const char* text;
    const char* say;
    const char* tone;
  };
  const Case cases[] = {
      {"# hello", "Comment", "none"},
      {"   # hello", "Comment", "none"},
      {"   ", "", "none"},
      {"Dissallow /x",
       "Not a rule: there is no colon, so crawlers ignore this line. Did you mean Disallow: "
       "\u2026?",
       "warn"},
      {"User-agent Googlebot",
       "Not a rule: there is no colon, so crawlers ignore this line. Did you mean User-agent: "
       "\u2026?",
       "warn"},
      {"Disallow /x", "Not a rule: there is no colon, so crawlers ignore this line.", "warn"},
      {"Disallow: /x", "Ignored: a rule before any user-agent line belongs to no group.", "warn"},
  };
  for (const Case& c : cases) {
    Json note = last_line(c.text);
    EXPECT_EQ(note["say"], c.say) << c.text;
    EXPECT_EQ(note["tone"], c.tone) << c.text;
    // None of these notes carries a count, not even the one on the well-formed rule that stands
    // outside a group.
    EXPECT_FALSE(note.contains("urls")) << c.text;
  }
}

// Field names are compared without regard to case or to blanks before the colon, so "CRAWL-DELAY
// : 5" is known. An unknown name is quoted as written, even when it is empty. A suggestion needs a
// near miss that the explainer recognises: Sitemaps and "User Agent" get one, user-agents and
// Foo-Bar do not.
TEST(LineNotes, OtherAndUnknownDirectives) {
  struct Case {
    const char* text;
    const char* say;
    const char* tone;
  };
  const Case cases[] = {
      {"CRAWL-DELAY  : 5",
       "Crawl-delay is ignored by Google; Bing reads it as seconds to wait between requests.",
       "info"},
      {"Noindex: /x",
       "Not supported: Google stopped reading noindex in robots.txt on September 1, 2019. Use a "
       "meta robots tag or an X-Robots-Tag header.",
       "warn"},
      {"nofollow: /x",
       "Not supported by Google in robots.txt. Use rel=nofollow on links or a meta robots tag.",
       "warn"},
      {"Request-rate: 1/5", "Not read by Google or Bing.", "info"},
      {"Visit-time: 0600-0845", "Not read by Google or Bing.", "info"},
      {"Dissallow: /x",
       "Unknown directive \u201cDissallow\u201d: crawlers ignore it. Did you mean Disallow?",
       "warn"},
      {"Disalow: /x",
       "Unknown directive \u201cDisalow\u201d: crawlers ignore it. Did you mean Disallow?", "warn"},
      {"User Agent: Googlebot",
       "Unknown directive \u201cUser Agent\u201d: crawlers ignore it. Did you mean User-agent?",
       "warn"},
      {"Sitemaps: https://example.com/s.xml",
       "Unknown directive \u201cSitemaps\u201d: crawlers ignore it. Did you mean Sitemap?", "warn"},
      {"Foo-Bar: x", "Unknown directive \u201cFoo-Bar\u201d: crawlers ignore it.", "warn"},
      {"user-agents: x", "Unknown directive \u201cuser-agents\u201d: crawlers ignore it.", "warn"},
      {": x", "Unknown directive \u201c\u201d: crawlers ignore it.", "warn"},
  };
  for (const Case& c : cases) {
    Json note = last_line(c.text);
    EXPECT_EQ(note["say"], c.say) << c.text;
    EXPECT_EQ(note["tone"], c.tone) << c.text;
  }
  // A misspelt user-agent line opens no group: the rule after it is outside any.
  EXPECT_EQ(last_line("User Agent: Googlebot\nDisallow: /x")["say"],
            "Ignored: a rule before any user-agent line belongs to no group.");
}

// The explainer cuts lines at more places than read_lines does: a form feed ends a line here but
// stays inside it there. In the text below, \v and \x1c are breaks too. The # straight after \x1c
// also ends the hex escape, which would take in a following hex digit.
TEST(LineNotes, LinesAreCutAtUnicodeBoundaries) {
  // CR LF is one break, a final break opens no line, form feed, U+0085,
  // U+2028 and U+2029 each end a line.
  Json lines = lines_of("# a\r\n# b\f# c\u0085# d\u2028# e\u2029# f\x1c# g\v# h\n");
  // Eight comments, a to h, give eight notes: CR LF adds no empty line and neither does the final
  // LF. The assertion stops the test before the loop if the count is off.
  ASSERT_EQ(lines.size(), 8u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["n"], i + 1);
    EXPECT_EQ(lines[i]["say"], "Comment");
  }
  // Byte order marks at the start are dropped, the numbering kept.
  Json bom = lines_of("\xEF\xBB\xBF\xEF\xBB\xBFUser-agent: *\nDisallow: /x");
  // Both marks are gone from the shown text as well, and the directive is recognised as if they
  // had not been there.
  EXPECT_EQ(bom[0]["text"], "User-agent: *");
  EXPECT_EQ(bom[1]["n"], 2);
  // Unicode white space around a value is stripped (U+3000 ideographic space).
  EXPECT_EQ(last_line("User-agent:\u3000GPTBot\u3000")["group"], Json({"gptbot"}));
}

// The cut applies to the text shown, not to what is read. "Disallow:" and the path of 798
// characters make a line of 807; the note shows 500 of them, while the sentence still quotes the
// path in full.
TEST(LineNotes, LongLinesShowTheirFirst500Characters) {
  std::string path = "/" + std::string(797, 'x');
  Json note = last_line("User-agent: *\nDisallow:" + path);
  EXPECT_EQ(note["text"].get<std::string>().size(), 500u);
  EXPECT_EQ(note["say"], "Blocks URLs whose path starts with " + path + " for every crawler.");
  // Characters, not bytes.
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "\u00e9";
  Json wide = last_line("# " + accents);
  // The first 500 characters are "# " and 498 accented letters of two bytes, so 2 + 996 = 998
  // bytes. A cut at 500 bytes would have left 249 letters.
  EXPECT_EQ(wide["text"].get<std::string>().size(), 2u + 498u * 2u);
}
