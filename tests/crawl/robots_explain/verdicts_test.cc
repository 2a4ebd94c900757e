// The explanation record and the crawler verdicts: RFC 9309's example file
// and Google's path-matching table, as counts of blocked URLs per crawler
// and of URLs per rule line.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "crawl/robots_explain/robots_explain.h"

using zelto::Json;
namespace rx = zelto::robots_explain;

namespace {

// The default start address for run. Its path is "/", so the home verdict judges the root unless a
// test passes another start.
constexpr const char* SITE = "https://example.com/";

// Each call fills a fresh Input, so nothing carries over from one file or URL list to the next. An
// empty start is a case of its own, not a request for the default.
Json run(const std::string& text, std::vector<std::string> urls, std::string start = SITE) {
  rx::Input in;
  in.text = text;
  in.urls = std::move(urls);
  in.start = std::move(start);
  return rx::explain(in);
}

// The reference points into result, so the caller must keep the Json in a named variable. Binding
// the return value of a call on a temporary, as in verdict(run(...)), would leave it dangling.
const Json& verdict(const Json& result, const std::string& crawler) {
  for (const Json& v : result["crawlers"])
    if (v["crawler"] == crawler) return v;
  // A misspelt crawler name ends the test here with the name in the message, so it can't pass for
  // a crawler that blocks nothing.
  throw std::runtime_error("no verdict for " + crawler);
}

// With one URL in the list, blocked can only be 0 or 1. The path must begin with a slash, and the
// host must be that of SITE: a URL that doesn't count for the site would also give 0 and look
// allowed.
bool blocks(const std::string& text, const std::string& path, const std::string& crawler) {
  Json r = run(text, {"https://example.com" + path});
  return verdict(r, crawler)["blocked"] == 1;
}

}  // namespace

TEST(Verdicts, ResultHoldsFiveKeysAndSeventeenCrawlersInTableOrder) {
  Json r = run("User-agent: *\nDisallow: /x\n", {"https://example.com/x"});
  std::vector<std::string> keys;
  // The keys are collected in the order the object yields them, and that order isn't alphabetical.
  // The test therefore fails if Json starts sorting its keys, not only if a key is added or lost.
  for (const auto& [k, v] : r.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"file", "lines", "crawlers", "source", "declared"}));
  const std::vector<std::string> order = {
      "Googlebot",     "bingbot",          "Claude-SearchBot",   "Claude-User",   "Perplexity-User",
      "Applebot",      "Amazonbot",        "Meta-ExternalAgent", "DuckAssistBot", "GPTBot",
      "OAI-SearchBot", "ChatGPT-User",     "ClaudeBot",          "PerplexityBot", "Google-Extended",
      "CCBot",         "Applebot-Extended"};
  // An ASSERT, because the loop below indexes the array by the length of order and would read past
  // the end of a shorter one.
  ASSERT_EQ(r["crawlers"].size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const Json& v = r["crawlers"][i];
    EXPECT_EQ(v["crawler"], order[i]);
    std::vector<std::string> vk;
    for (const auto& [k, x] : v.items()) vk.push_back(k);
    EXPECT_EQ(vk,
              (std::vector<std::string>{"crawler", "what", "own_group", "home", "blocked", "of"}));
  }
  // Two descriptions stand for the table: index 1 is bingbot and index 7 is Meta-ExternalAgent in
  // the order above.
  EXPECT_EQ(r["crawlers"][1]["what"], "Bing, and Copilot answers");
  EXPECT_EQ(r["crawlers"][7]["what"], "Meta's AI training");
}

// Google's documented path-matching table (rule, path, matched).
TEST(Verdicts, GooglePathMatchingTable) {
  struct Case {
    const char* rule;
    const char* path;
    bool blocked;
  };
  const Case cases[] = {
      {"/fish", "/fish", true},
      {"/fish", "/fish.html", true},
      {"/fish", "/fish/salmon.html", true},
      {"/fish", "/fishheads/yummy.html", true},
      {"/fish", "/fish.php?id=anything", true},
      {"/fish", "/Fish.asp", false},
      {"/fish", "/catfish", false},
      {"/fish", "/?id=fish", false},
      {"/fish", "/desert/fish", false},
      {"/fish*", "/fish", true},
      {"/fish*", "/fishheads", true},
      {"/fish*", "/fish.php?id=anything", true},
      {"/fish*", "/Fish.asp", false},
      {"/fish*", "/catfish", false},
      {"/fish/", "/fish/", true},
      {"/fish/", "/fish/?id=anything", true},
      {"/fish/", "/fish", false},
      {"/fish/", "/animals/fish/", false},
      {"/*.php", "/index.php", true},
      {"/*.php", "/folder/filename.php?parameters", true},
      {"/*.php", "/folder/any.php.file.html", true},
      {"/*.php", "/", false},
      {"/*.php", "/windows.PHP", false},
      {"/*.php$", "/filename.php", true},
      {"/*.php$", "/folder/filename.php", true},
      {"/*.php$", "/filename.php?parameters", false},
      {"/*.php$", "/filename.php/", false},
      {"/*.php$", "/filename.php5", false},
      {"/*.php$", "/windows.PHP", false},
      {"/fish*.php", "/fish.php", true},
      {"/fish*.php", "/fishheads/catfish.php?parameters", true},
      {"/fish*.php", "/Fish.PHP", false},
  };
  for (const Case& c : cases) {
    // The rule stands on the second line of a file with a single group for every crawler, so
    // Googlebot falls back to that group and no other rule can affect the answer.
    const std::string text = std::string("User-agent: *\nDisallow: ") + c.rule + "\n";
    EXPECT_EQ(blocks(text, c.path, "Googlebot"), c.blocked) << c.rule << " on " << c.path;
    // The rule line's own count says the same.
    Json r = run(text, {std::string("https://example.com") + c.path});
    // Entry 0 of lines is the User-agent line, so the rule is entry 1. Its count must agree with
    // the verdict, since there is no Allow line that could overrule the match.
    EXPECT_EQ(r["lines"][1]["urls"], c.blocked ? 1 : 0) << c.rule << " on " << c.path;
  }
}

// Google's order-of-precedence table: longest match, Allow wins a tie.
TEST(Verdicts, LongestRuleWinsAndAllowWinsATie) {
  struct Case {
    const char* rules;
    const char* path;
    bool blocked;
  };
  const Case cases[] = {
      {"Allow: /p\nDisallow: /\n", "/page", false},
      {"Allow: /folder\nDisallow: /folder\n", "/folder/page", false},
      {"Disallow: /folder\nAllow: /folder\n", "/folder/page", false},
      {"Allow: /page\nDisallow: /*.htm\n", "/page.htm", true},
      {"Allow: /$\nDisallow: /\n", "/", false},
      {"Allow: /$\nDisallow: /\n", "/page.htm", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(blocks(std::string("User-agent: *\n") + c.rules, c.path, "bingbot"), c.blocked)
        << c.rules << " on " << c.path;
}

// RFC 9309 section 5.1, with crawler names of the verdict table standing in
// for foobot (GPTBot), barbot and bazbot (CCBot, ClaudeBot) and quxbot
// (PerplexityBot).
TEST(Verdicts, Rfc9309ExampleFile) {
  // The file mixes forms the parser has to accept: rules with no space after the colon, two
  // User-Agent lines sharing one group, and a last group that ends the file without a rule.
  const std::string text =
      "User-Agent: *\n"
      "Disallow: *.gif$\n"
      "Disallow: /example/\n"
      "Allow: /publications/\n"
      "\n"
      "User-Agent: GPTBot\n"
      "Disallow:/\n"
      "Allow:/example/page.html\n"
      "Allow:/example/allowed.gif\n"
      "\n"
      "User-Agent: CCBot\n"
      "User-Agent: ClaudeBot\n"
      "Disallow: /example/page.html\n"
      "\n"
      "User-Agent: PerplexityBot\n";
  struct Case {
    const char* crawler;
    const char* path;
    bool blocked;
  };
  // A crawler with its own group takes nothing from the "*" group, so ClaudeBot may fetch "/a.gif"
  // while Googlebot may not. The query in "/a.gif?x" is part of what is matched, so the "$" after
  // ".gif" no longer fits.
  const Case cases[] = {
      {"Googlebot", "/a.gif", true},
      {"Googlebot", "/a.gif?x", false},
      {"Googlebot", "/example/x", true},
      {"Googlebot", "/publications/x", false},
      {"GPTBot", "/anything", true},
      {"GPTBot", "/example/page.html", false},
      {"GPTBot", "/example/allowed.gif", false},
      {"CCBot", "/example/page.html", true},
      {"ClaudeBot", "/example/page.html", true},
      {"ClaudeBot", "/example/other.html", false},
      {"ClaudeBot", "/a.gif", false},
      // A group with no rules allows everything.
      {"PerplexityBot", "/example/x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(blocks(text, c.path, c.crawler), c.blocked) << c.crawler << " on " << c.path;
  // One result serves all four checks, as own_group and home are facts about the file and the
  // start address. PerplexityBot has its own group even though that group holds no rules.
  Json r = run(text, {"https://example.com/"});
  EXPECT_FALSE(verdict(r, "Googlebot")["own_group"]);
  EXPECT_TRUE(verdict(r, "GPTBot")["own_group"]);
  EXPECT_TRUE(verdict(r, "PerplexityBot")["own_group"]);
  EXPECT_FALSE(verdict(r, "GPTBot")["home"]);
}

// Disallow: / covers every path, so blocked must equal of. The figure to watch is of: six entries
// go in and 3 count for the site.
TEST(Verdicts, WhichUrlsCountForTheSite) {
  Json r = run("User-agent: *\nDisallow: /\n",
               {"https://EXAMPLE.com:8443/a", "https://example.com/a", "https://example.com/a",
                "https://www.example.com/a", "https://other.test/a", "/bare"},
               "https://Example.COM/shop/");
  const Json& g = verdict(r, "Googlebot");
  EXPECT_EQ(g["of"], 3);
  EXPECT_EQ(g["blocked"], 3);
  EXPECT_FALSE(g["home"]);
  // With no start address only bare paths count, and the home page is "/".
  Json bare =
      run("User-agent: *\nDisallow: /shop/\n", {"/shop/a", "https://example.com/shop/a"}, "");
  // The bare "/shop/a" is counted and the full address isn't, though both have the same path. Home
  // is allowed because "/shop/" doesn't match "/".
  EXPECT_EQ(verdict(bare, "bingbot")["of"], 1);
  EXPECT_EQ(verdict(bare, "bingbot")["blocked"], 1);
  EXPECT_TRUE(verdict(bare, "bingbot")["home"]);
  // The home verdict is for the start address's own path.
  Json shop = run("User-agent: *\nDisallow: /shop/\n", {}, "https://example.com/shop/");
  // The same rule now forbids home, because the start address itself lies under "/shop/". No URL
  // list is needed for this verdict.
  EXPECT_FALSE(verdict(shop, "bingbot")["home"]);
}

TEST(Verdicts, OwnGroupIsTheExactProductToken) {
  Json news = run("User-agent: Googlebot-News\nDisallow: /\n", {});
  EXPECT_FALSE(verdict(news, "Googlebot")["own_group"]);
  // The file has no "*" group and Googlebot-News isn't Googlebot, so no group applies and home is
  // allowed despite Disallow: /.
  EXPECT_TRUE(verdict(news, "Googlebot")["home"]);
  // Upper case still names the same crawler. The count of 0 for bingbot shows that the group
  // doesn't spread to others.
  Json upper = run("User-agent: GOOGLEBOT\nDisallow: /\n", {"https://example.com/x"});
  EXPECT_TRUE(verdict(upper, "Googlebot")["own_group"]);
  EXPECT_EQ(verdict(upper, "Googlebot")["blocked"], 1);
  EXPECT_EQ(verdict(upper, "bingbot")["blocked"], 0);
}

TEST(Verdicts, AnUnreadRobotsTxtDisallowsAllSeventeen) {
  rx::Input in;
  // This text stands in place of a file's content and says that the fetch failed. The words after
  // the colon come back in brackets in the message checked below.
  in.text = "unavailable: answered 503";
  in.urls = {"https://example.com/", "https://example.com/a"};
  in.start = SITE;
  Json r = rx::explain(in);
  // The marker isn't listed as a line of robots.txt, so there is no rule to which the blocked URLs
  // could be credited.
  EXPECT_TRUE(r["lines"].empty());
  ASSERT_EQ(r["crawlers"].size(), 17u);
  for (const Json& v : r["crawlers"]) {
    EXPECT_FALSE(v["own_group"]) << v["crawler"];
    EXPECT_FALSE(v["home"]) << v["crawler"];
    EXPECT_EQ(v["blocked"], 2) << v["crawler"];
    EXPECT_EQ(v["of"], 2) << v["crawler"];
  }
  ASSERT_EQ(r["file"].size(), 1u);
  EXPECT_EQ(r["file"][0]["tone"], "bad");
  EXPECT_EQ(r["file"][0]["say"],
            "robots.txt could not be read (answered 503). Google treats the whole site as "
            "disallowed while it stays so.");
}

// The text is left as Input starts it. Unlike the failed fetch above, an empty file yields no
// message and blocks nothing.
TEST(Verdicts, AnEmptyFileAllowsEverything) {
  rx::Input in;
  in.urls = {"https://example.com/a"};
  in.start = SITE;
  Json r = rx::explain(in);
  EXPECT_TRUE(r["lines"].empty());
  EXPECT_TRUE(r["file"].empty());
  for (const Json& v : r["crawlers"]) {
    EXPECT_FALSE(v["own_group"]);
    EXPECT_TRUE(v["home"]);
    EXPECT_EQ(v["blocked"], 0);
    EXPECT_EQ(v["of"], 1);
  }
}

TEST(Verdicts, MatchesCountsFromTheFirstCharacter) {
  const std::vector<std::string> paths = {"/fish",           "/fish.html", "/fish/salmon",
                                          "/fishheads?id=1", "/Fish",      "/a/fish"};
  // The four hits are "/fish", "/fish.html", "/fish/salmon" and "/fishheads?id=1". "/Fish" differs
  // in case and "/a/fish" has the word too late.
  EXPECT_EQ(rx::_matches("/fish", paths), 4u);
  EXPECT_EQ(rx::_matches("/fish$", paths), 1u);
  EXPECT_EQ(rx::_matches("*.php", {"/a.php", "/b/c.php?x", "/d.html"}), 2u);
  // An escape and its plain character are one rule.
  EXPECT_EQ(rx::_matches("/%7Euser", {"/~user/x"}), 1u);
  // Without a leading slash or star the rule can't match, since the first character of a path is
  // "/".
  EXPECT_EQ(rx::_matches("private", {"/private"}), 0u);
}

TEST(Verdicts, AnAddressThatCannotBeSplitIsAnError) {
  // The bracket is never closed, so no host can be read. The address raises an error and isn't
  // passed over like one of another site.
  EXPECT_THROW(run("", {"https://[::1/x"}), zelto::Error);
  // Here the brackets are closed but hold no IPv6 address. The start address is checked even when
  // the URL list is empty.
  EXPECT_THROW(run("", {}, "https://[nope]/"), zelto::Error);
}
