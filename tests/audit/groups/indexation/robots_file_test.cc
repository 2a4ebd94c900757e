// The robots.txt checks: the example file of RFC 9309 is clean, line
// problems are named, a too large file and an unreachable one are flagged,
// Crawl-delay for every agent, and the URLs robots.txt kept out.
#include <gtest/gtest.h>

#include "audit/groups/indexation/robots_file.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

// The example of RFC 9309, section 5.1 (without the "EOF" that marks its end).
constexpr const char* kRfc9309 =
    "User-Agent: *\n"
    "Disallow: *.gif$\n"
    "Disallow: /example/\n"
    "Allow: /publications/\n"
    "\n"
    "User-Agent: foobot\n"
    "Disallow:/\n"
    "Allow:/example/page.html\n"
    "Allow:/example/allowed.gif\n"
    "\n"
    "User-Agent: barbot\n"
    "User-Agent: bazbot\n"
    "Disallow: /example/page.html\n"
    "\n"
    "User-Agent: quxbot\n";

TEST(RobotsLines, TheRfcExampleIsCleanAndFaultsAreNamed) {
  // The example covers forms a strict reader might reject: no space after the colon, a path
  // starting with *, two agents sharing a group and a last group with no rules at all.
  EXPECT_TRUE(robots_lines(kRfc9309).empty());
  struct Case {
    const char* text;
    // Whole lists are compared, so an extra, missing or reordered problem fails the row.
    std::vector<std::string> want;
  } cases[] = {
      {"Disallow: /a\nUser-agent: *\n", {"line 1: disallow before any user-agent"}},
      {"User-agent: *\nDisallow: private\nDisallow:\n",
       {"line 2: path does not start with / or *: private"}},
      {"User-agent: *\n# only a comment\n   \nSitemap: https://x.test/s.xml\n", {}},
      {"User-agent: *\nthis line has no colon # but a comment\n",
       {"line 2 is not field:value: this line has no colon # but a comment"}},
      // A rule with its colon left out, which Google still reads.
      {"User-agent: *\nDisallow /private\n",
       {"line 2 has no colon after disallow: Disallow /private (Google reads it as a rule; "
        "RFC 9309 readers, this crawl's among them, skip the line)"}},
      {"USER-AGENT: *\nDISALLOW: /x\nDisalow: /y\nNoindex: /z\nHost: x\nContent-Signal: a=b\n",
       {"line 3: unknown field disalow"}},
      // Lines are split as the matcher splits them: at CR, LF or CR LF only.
      {"User-agent: *\rDisallow: private\r\nDisallow: also\n",
       {"line 2: path does not start with / or *: private",
        "line 3: path does not start with / or *: also"}},
      {"User-agent: *\nDisallow: /a\fDisallow: private\n", {}},
      {"\xEF\xBB\xBFUser-agent: *\nDisallow: /x\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(robots_lines(c.text), c.want) << c.text;
}

// The value comes back as text, or "" when no group for * sets one. In the last row the later of
// two delays wins and its trailing comment is cut off: 5, then "7 # later", gives "7".
TEST(RobotsLines, CrawlDelayCountsOnlyInAGroupForEveryAgent) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"User-agent: Bingbot\nCrawl-delay: 5\n", ""},
      {"User-agent: Bingbot\nUser-agent: *\nCrawl-delay: 5\n", "5"},
      {"User-agent: *\nSitemap: https://x.test/s.xml\nUser-agent: Bingbot\nCrawl-delay: 5\n", ""},
      {"User-agent: *\nCrawl-delay: 5\nCrawl-delay: 7 # later\n", "7"},
  };
  for (const auto& c : cases) EXPECT_EQ(crawl_delay_for_all(c.text), c.want) << c.text;
}

// Each row is stored as a crawl and audited, then checked against both RO-001 (status and size)
// and IN-108 (line syntax). The size limit is inclusive: 14 bytes of "User-agent: *" with its line
// break plus 512000 - 14 filler bytes is exactly 512,000 and passes, while 27 + 600 * 1024 =
// 614,427 is flagged.
TEST(RobotsFile, StatusSizeAndSyntaxOverStoredCrawls) {
  struct Case {
    // Either a status code or "failed: " with the reason. Each row sets it, which the dereferences
    // in the failure messages below rely on.
    std::optional<std::string> status;
    // For an unreachable file this holds an "unavailable: ..." marker instead of robots.txt lines;
    // IN-108 must not judge that text as syntax.
    std::string txt;
    std::string ro001;  // "" no finding
    // 1 when there is a file to judge, 0 when there is none, as for 404, 429 or a failed fetch.
    std::int64_t syntax_judged;
    // The problems of all lines joined with "; " into one evidence text.
    std::string in108;
    // The stored size of a file the crawl read only the head of.
    std::optional<std::string> cut = std::nullopt;
  } cases[] = {
      {"200", kRfc9309, "", 1, ""},
      {"200", "\xEF\xBB\xBFUser-agent: *\nDisalow: /x\nEOF\n", "", 1,
       "line 2: unknown field disalow; line 3 is not field:value: EOF"},
      {"200", "User-agent: *\nDisallow: /x\n" + std::string(600 * 1024, '#'),
       "robots.txt is 614,427 bytes: Google reads the first 500 KiB and ignores the rest", 1, ""},
      {"200", "User-agent: *\n" + std::string(512000 - 14, '#'), "", 1, ""},
      {"200", "User-agent: *\nDisallow: /x\n",
       "robots.txt is 52,428,800 bytes: Google reads the first 500 KiB and ignores the rest", 1, "",
       "52428800"},
      {"200", "User-agent: *\nDisallow: /x\n",
       "robots.txt is more than 512,000 bytes: Google reads the first 500 KiB and ignores the rest",
       1, "", "0"},
      {"500", "unavailable: 500", "robots.txt answered 500", 0, ""},
      {"503", "unavailable: 503", "robots.txt answered 503", 0, ""},
      {"429", "unavailable: 429", "robots.txt answered 429", 0, ""},
      {"failed: connection refused", "unavailable: failed", "robots.txt failed: connection refused",
       0, ""},
      {"404", "", "", 0, ""},
      {"499", "", "", 0, ""},
  };
  for (const auto& c : cases) {
    testing::Site site;
    // The only page lies two levels down, so a finding at /robots.txt shows that it names the file
    // and not the page.
    site.pages.push_back({"https://shop.test/a/b", "<p>x</p>"});
    site.settings["robots_txt"] = c.txt;
    site.settings["robots_status"] = c.status;
    // Left unset, the size is that of the stored text. When set, it overrides that: "52428800" is
    // reported as the size, and "0" as "more than 512,000 bytes".
    if (c.cut) site.settings["robots_cut"] = c.cut;
    auto got = testing::audit(testing::write_site("robots", site));
    const Final& ro = got.at("RO-001");
    EXPECT_EQ(ro.findings.empty() ? "" : ro.findings.front().evidence, c.ro001) << *c.status;
    // front() on an empty list is undefined, so the address is checked only when there is a
    // finding.
    if (!ro.findings.empty()) {
      EXPECT_EQ(ro.findings.front().url, "https://shop.test/robots.txt");
    }
    const Final& syntax = got.at("IN-108");
    EXPECT_EQ(syntax.judged, c.syntax_judged) << *c.status;
    EXPECT_EQ(syntax.findings.empty() ? "" : syntax.findings.front().evidence, c.in108);
    // With nothing judged, the check has to say which input it lacked, so that zero findings do
    // not read as a pass.
    if (!c.syntax_judged) {
      EXPECT_EQ(syntax.needs, "robots.txt (none fetched)");
    }
  }
}

TEST(DisallowedUrls, SkippedAndCrawledUrlsWithTheirReason) {
  testing::Site site;
  site.pages = {{"https://shop.test/", "<p>home</p>"},
                {"https://shop.test/open/x", "<p>x</p>"},
                {"https://shop.test/gbot-no/y", "<p>y</p>"}};
  // An agent with a group of its own ignores the * group. /gbot-ok/ is therefore closed to
  // ZeltoBot but open to Googlebot, /gbot-no/ is the reverse, and /private/ is closed to both.
  site.settings["robots_txt"] =
      "User-agent: *\nDisallow: /private/\nDisallow: /open/\n"
      "User-agent: Googlebot\nDisallow: /private/\nDisallow: /gbot-no/\n"
      "User-agent: ZeltoBot\nAllow: /open/\nDisallow: /private/\nDisallow: /gbot-ok/\n";
  // The group is found by the product name in front of the slash, and the evidence uses that name
  // too.
  site.settings["user_agent"] = "ZeltoBot/0.1 (+https://zelto.app/bot)";
  // Both "robots" and "robots.txt" count as the reason for a skip caused by robots.txt.
  site.ledger = {{"https://shop.test/", "fetched", ""},
                 {"https://shop.test/open/x", "fetched", ""},
                 {"https://shop.test/gbot-no/y", "fetched", ""},
                 {"https://shop.test/private/a", "skipped", "robots"},
                 {"https://shop.test/gbot-ok/b", "skipped", "robots.txt"},
                 {"https://other.test/c", "skipped", "robots"},
                 // Another port is another origin with a robots.txt of its own.
                 {"https://shop.test:8443/d", "skipped", "robots"},
                 {"https://shop.test/queued", "queued", ""}};
  auto got = testing::audit(testing::write_site("disallowed", site));
  const Final& f = got.at("IN-040");
  // All eight ledger rows are judged, the queued one included, though it yields no finding.
  EXPECT_EQ(f.judged, 8);
  // Order matters in this comparison: skipped URLs come first, sorted by byte, so "shop.test/"
  // precedes "shop.test:8443"; the crawled URL that Googlebot may not fetch follows them.
  EXPECT_EQ(f.findings,
            (std::vector<Finding>{
                {"https://other.test/c",
                 "not crawled: the robots.txt of other.test, which applies to it, disallows it "
                 "for ZeltoBot or did not answer (a robots.txt that does not answer allows "
                 "nothing)",
                 {}},
                {"https://shop.test/gbot-ok/b",
                 "disallowed by robots.txt for ZeltoBot (not crawled); for Googlebot it is "
                 "allowed: its own group lets it in",
                 {}},
                {"https://shop.test/private/a",
                 "disallowed by robots.txt for ZeltoBot (not crawled); for Googlebot it is "
                 "disallowed too",
                 {}},
                {"https://shop.test:8443/d",
                 "not crawled: the robots.txt of shop.test:8443, which applies to it, disallows "
                 "it for ZeltoBot or did not answer (a robots.txt that does not answer allows "
                 "nothing)",
                 {}},
                {"https://shop.test/gbot-no/y",
                 "crawled (ZeltoBot may), but robots.txt disallows it for Googlebot",
                 {}},
            }));
  // /open/x is fetched, but only because ZeltoBot's own group allows it;
  // Googlebot's group does not disallow /open/, so it is no finding.
}

}  // namespace
}  // namespace zelto::checks::indexation
