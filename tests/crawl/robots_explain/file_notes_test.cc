// Sitemap lines with their fixes, the notes on the file as a whole and the
// warning on a group that drops the * group's rules.
#include <gtest/gtest.h>

#include "crawl/robots_explain/robots_explain.h"

using zelto::Json;
namespace rx = zelto::robots_explain;

namespace {

// Runs the explainer on one robots.txt text and returns its whole answer, from which the tests
// read lines, file and declared. The default status is a null Json, meaning none was recorded;
// with a non-empty text that is worded as a 200 answer.
Json explain(const std::string& text, Json sitemaps = Json::object(),
             std::string start = "https://example.com/", Json status = Json()) {
  rx::Input in;
  in.text = text;
  in.sitemaps = std::move(sitemaps);
  in.start = std::move(start);
  in.status = std::move(status);
  return rx::explain(in);
}

// Explains a file made of a single Sitemap line, so index 0 is that line's note. The file-wide
// notes are dropped; tests that need them call explain directly.
Json sitemap_line(const std::string& val, Json sitemaps = Json::object(),
                  std::string start = "https://example.com/") {
  return explain("Sitemap: " + val, std::move(sitemaps), std::move(start))["lines"][0];
}

// Ends just before the address, so a test appends the resolved URL to get the full sentence. What
// follows "Write: " is then the same text as the note's fix.
const std::string NOT_FULL =
    "Not a full URL: crawlers need the complete address of a sitemap (sitemaps.org, Google), so "
    "this line is not usable. Write: Sitemap: ";

}  // namespace

// A lone relative value is resolved against the start address as a link would be: from /blog/,
// sitemap.xml stays in the folder and /sitemap.xml goes to the root. example.com/sitemap.xml has
// no scheme, so it counts as a path. An empty value gives the start address itself. With an empty
// start the scheme falls back to https and the host stays empty.
TEST(SitemapNotes, RelativeAddressesGetAFixWithTheAbsoluteAddress) {
  struct Case {
    const char* val;
    const char* start;
    const char* full;
  };
  const Case cases[] = {
      {"/sitemap.xml", "https://example.com/blog/", "https://example.com/sitemap.xml"},
      {"sitemap.xml", "https://example.com/blog/", "https://example.com/blog/sitemap.xml"},
      {"example.com/sitemap.xml", "https://example.com/blog/",
       "https://example.com/blog/example.com/sitemap.xml"},
      {"../s.xml", "https://example.com/a/b/", "https://example.com/a/s.xml"},
      {"", "https://example.com/blog/", "https://example.com/blog/"},
      {"/sitemap.xml", "", "https:///sitemap.xml"},
      // The base's own scheme repeated with no host is read as a path.
      {"https:sitemap.xml", "https://example.com/blog/", "https://example.com/blog/sitemap.xml"},
  };
  for (const Case& c : cases) {
    Json r = explain(std::string("Sitemap: ") + c.val, Json::object(), c.start);
    const Json& note = r["lines"][0];
    EXPECT_EQ(note["tone"], "bad") << c.val;
    EXPECT_EQ(note["say"], NOT_FULL + c.full) << c.val;
    EXPECT_EQ(note["fix"], std::string("Sitemap: ") + c.full) << c.val;
    // declared keeps the value as written, not the resolved address. An empty value still makes
    // one entry, the empty string.
    EXPECT_EQ(r["declared"], Json({c.val})) << c.val;
  }
}

// The sentence follows the crawl's record of the address: HTTP status, URL count, error text.
// Status 0 with an error means the fetch failed; status 0 without one, or an empty array, is
// worded as not read. An error that merely repeats the status ("status 404") is left out, while
// one that adds something ("not a sitemap") goes in brackets.
TEST(SitemapNotes, WhatTheCrawlGotFromADeclaredSitemap) {
  const std::string url = "https://example.com/s.xml";
  struct Case {
    Json got;
    const char* say;
    const char* tone;
  };
  const Case cases[] = {
      {Json::array({200, 1, ""}), "Declares a sitemap. This crawl read it: 1 URL.", "ok"},
      {Json::array({200, 12345, ""}), "Declares a sitemap. This crawl read it: 12,345 URLs.", "ok"},
      {Json::array({404, 0, ""}),
       "Declares a sitemap that answered 404: crawlers get nothing from it.", "bad"},
      {Json::array({404, 0, "status 404"}),
       "Declares a sitemap that answered 404: crawlers get nothing from it.", "bad"},
      {Json::array({200, 0, "not a sitemap"}),
       "Declares a sitemap that answered 200 (not a sitemap): crawlers get nothing from it.",
       "bad"},
      {Json::array({0, 0, "timed out"}), "Declares a sitemap this crawl could not read: timed out.",
       "bad"},
      {Json::array(), "Declares a sitemap. This crawl did not read it.", "info"},
      {Json::array({0, 0, ""}), "Declares a sitemap. This crawl did not read it.", "info"},
  };
  for (const Case& c : cases) {
    Json note = sitemap_line(url, Json{{url, c.got}});
    EXPECT_EQ(note["say"], c.say) << c.got.dump();
    EXPECT_EQ(note["tone"], c.tone) << c.got.dump();
    // A full address gets no fix, even when it answered 404: there is nothing to rewrite in the
    // line.
    EXPECT_FALSE(note.contains("fix"));
  }
  // The lookup is by the exact text: a trailing slash or other case is no entry.
  EXPECT_EQ(sitemap_line("https://example.com/S.xml", Json{{url, {200, 1, ""}}})["say"],
            "Declares a sitemap. This crawl did not read it.");
  EXPECT_EQ(sitemap_line("https://www.example.com/s.xml")["say"],
            "Declares a sitemap. This crawl did not read it.");
  EXPECT_EQ(sitemap_line("https://cdn.test/s.xml")["say"],
            "Declares a sitemap on another host: allowed when declared here (Google accepts it).");
}

TEST(SitemapNotes, PlainHttpOnAnHttpsSite) {
  const std::string url = "http://example.com/s.xml";
  const std::string added =
      " It is http:// on an https:// site; the https:// address is the one to declare.";
  Json ok = sitemap_line(url, Json{{url, {200, 3, ""}}});
  EXPECT_EQ(ok["tone"], "warn");
  EXPECT_EQ(ok["say"], "Declares a sitemap. This crawl read it: 3 URLs." + added);
  Json gone = sitemap_line(url, Json{{url, {404, 0, ""}}});
  EXPECT_EQ(gone["tone"], "bad");
  EXPECT_EQ(gone["say"],
            "Declares a sitemap that answered 404: crawlers get nothing from it." + added);
  Json plain = sitemap_line(url, Json{{url, {200, 3, ""}}}, "http://example.com/");
  EXPECT_EQ(plain["tone"], "ok");
}

// When a line holds several addresses, the full URLs among them are named, put in declared and
// written out in the fix as one Sitemap line apiece.
TEST(SitemapNotes, SeveralAddressesOnOneLine) {
  Json r = explain("Sitemap: https://example.com/a.xml https://example.com/b.xml");
  EXPECT_EQ(r["lines"][0]["say"],
            "This line holds more than one address: a Sitemap line takes one full URL, so crawlers "
            "may not be able to use it. Zelto read https://example.com/a.xml, "
            "https://example.com/b.xml. Put each Sitemap on its own line.");
  EXPECT_EQ(r["lines"][0]["fix"],
            "Sitemap: https://example.com/a.xml\nSitemap: https://example.com/b.xml");
  EXPECT_EQ(r["declared"], Json({"https://example.com/a.xml", "https://example.com/b.xml"}));

  Json lost = explain("Sitemap: https://example.com/a.xml Sitemap: https://example.com/b.xml");
  EXPECT_EQ(
      lost["lines"][0]["say"],
      "This line holds more than one address (\"Sitemap:\" twice, with no line break): a "
      "Sitemap line takes one full URL, so crawlers may not be able to use it. Zelto read "
      "https://example.com/a.xml, https://example.com/b.xml. Put each Sitemap on its own line.");

  // Several relative addresses are not resolved against the start address, so there is nothing to
  // write out: fix is the empty string and declared stays empty.
  Json none = explain("Sitemap: /a.xml /b.xml");
  EXPECT_EQ(none["lines"][0]["say"],
            "This line holds more than one address: a Sitemap line takes one full URL, so crawlers "
            "may not be able to use it. Zelto found no full URL in it. Put each Sitemap on its own "
            "line.");
  EXPECT_EQ(none["lines"][0]["fix"], "");
  EXPECT_TRUE(none["declared"].empty());

  // Without the doubled field name one address is left, so this is not a line of several. The fix
  // drops the extra word but keeps /a.xml relative, unlike the lone relative address in the first
  // test.
  Json one = explain("Sitemap: sitemap: /a.xml");
  EXPECT_EQ(one["lines"][0]["fix"], "Sitemap: /a.xml");
  EXPECT_EQ(one["declared"], Json({"/a.xml"}));
}

// A status may be a number or digits in a string: 404 and "404" read alike. 200.0 and "+200" do
// not pass for 200 and, with an empty text, yield no note.
TEST(FileNotes, StatusAndSize) {
  struct Case {
    const char* text;
    Json status;
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"", 404, {"No robots.txt: it answers 404. Crawlers may fetch every URL."}},
      {"", "404", {"No robots.txt: it answers 404. Crawlers may fetch every URL."}},
      {"", 429, {}},
      {"", 503, {}},
      {"", 200, {"robots.txt answers 200: 0 lines, 0 bytes."}},
      {"", -1, {}},
      {"", 200.0, {}},
      {"", "+200", {}},
  };
  for (const Case& c : cases) {
    Json r = explain(c.text, Json::object(), "https://example.com/", c.status);
    std::vector<std::string> says;
    // Collecting all the sentences checks absence too: an empty file that answered 200 gets the
    // count sentence but no remark on a missing Sitemap line or * group.
    for (const Json& n : r["file"]) says.push_back(n["say"]);
    EXPECT_EQ(says, c.says) << c.status.dump();
  }
  // No status and a text: the 200 sentence, counts grouped by thousands.
  // 1,234 lines: two directives, 1,231 comments of 46 bytes and one of 114.
  std::string big = "User-agent: *\nSitemap: https://example.com/s.xml\n";
  for (int i = 0; i < 1231; ++i) big += "#" + std::string(44, 'x') + "\n";
  big += "#" + std::string(112, 'x') + "\n";
  // Checks the fixture before the result: 49 bytes of directives, 1,231 * 46 = 56,626 of short
  // comments and 114 for the long one make 56,789.
  ASSERT_EQ(big.size(), 56789u);
  Json r = explain(big);
  EXPECT_EQ(r["file"][0]["tone"], "ok");
  EXPECT_EQ(r["file"][0]["say"], "robots.txt answers 200: 1,234 lines, 56,789 bytes.");
}

// The limit is 500 * 1024 = 512,000 bytes. A file of exactly that size passes; one byte more
// brings the note.
TEST(FileNotes, TheSizeLimitIsInBytesOfUtf8) {
  std::string exact = "User-agent: *\nSitemap: https://example.com/s.xml\n#";
  exact += std::string(512000 - exact.size(), 'x');
  auto size_note = [](const Json& r) {
    for (const Json& n : r["file"])
      if (n["say"].get<std::string>().starts_with("Larger than 500 KiB")) return true;
    return false;
  };
  EXPECT_FALSE(size_note(explain(exact)));
  EXPECT_TRUE(size_note(explain(exact + "x")));
  // The accented letter takes two bytes, so this text passes 512,000 bytes at about 256,000
  // characters. A limit counted in characters would miss it.
  std::string wide = "User-agent: *\n#";
  while (wide.size() <= 512000) wide += "\u00e9";
  EXPECT_TRUE(size_note(explain(wide)));
}

TEST(FileNotes, MissingSitemapLinesUnusableAddressesAndNoStarGroup) {
  // Given in the order z, a, m, yet the note names a and m: it takes the first two in alphabetical
  // order.
  Json sitemaps = {{"https://example.com/z.xml", {200, 1, ""}},
                   {"https://example.com/a.xml", {200, 1, ""}},
                   {"https://example.com/m.xml", {200, 1, ""}}};
  Json r = explain("User-agent: Googlebot\nDisallow: /x\n", sitemaps);
  // The indexes below rely on a fixed order: the size sentence, the missing Sitemap line, the
  // missing * group.
  ASSERT_EQ(r["file"].size(), 3u);
  EXPECT_EQ(r["file"][1]["tone"], "warn");
  EXPECT_EQ(
      r["file"][1]["say"],
      "No Sitemap line. Declaring the sitemap here lets every crawler find it: this crawl "
      "found https://example.com/a.xml, https://example.com/m.xml by trying the usual address.");
  EXPECT_EQ(r["file"][2]["say"],
            "No group for every crawler (User-agent: *): a crawler not named here may fetch "
            "everything.");
  Json plain = explain("User-agent: *\n");
  EXPECT_EQ(plain["file"].size(), 2u);
  EXPECT_EQ(plain["file"][1]["say"],
            "No Sitemap line. Declaring the sitemap here lets every crawler find it.");

  // /a.xml counts once and the line with two addresses counts once, which makes 2.
  Json two =
      explain("User-agent: *\nSitemap: /a.xml\nSitemap: https://e.com/a.xml https://e.com/b.xml\n");
  EXPECT_EQ(
      two["file"].back()["say"],
      "2 sitemap addresses are not a full URL, so crawlers cannot use them. The fix is in the "
      "line.");
  Json one = explain("User-agent: *\nSitemap: /a.xml\n");
  EXPECT_EQ(
      one["file"].back()["say"],
      "1 sitemap address is not a full URL, so crawlers cannot use it. The fix is in the line.");
}

// A crawler obeys the group that names it and not the * group as well. The note therefore lists
// the * group's rules that the named group lacks, and a group that repeats them stays at info.
TEST(FileNotes, AGroupThatDropsTheStarGroupsRules) {
  const std::string tail = " does not apply to them. Repeat it here if they should not fetch it.";
  Json r = explain("User-agent: *\nDisallow: /private\n\nUser-agent: Googlebot\nDisallow: /tmp\n");
  EXPECT_EQ(r["lines"][3]["say"],
            "Starts a group for Googlebot (Google Search). This group replaces the * group for its "
            "crawlers: the * group's Disallow /private" +
                tail);
  EXPECT_EQ(r["lines"][3]["tone"], "warn");

  Json kept =
      explain("User-agent: *\nDisallow: /private\nUser-agent: Googlebot\nDisallow: /private\n");
  EXPECT_EQ(kept["lines"][2]["tone"], "info");

  // Six rules are dropped; the first four are named and the rest become "and more".
  Json six = explain(
      "User-agent: *\nDisallow: /a\nDisallow: /b\nDisallow: /c\nDisallow: /d\nDisallow: /e\n"
      "Disallow: /f\nUser-agent: GPTBot\nDisallow: /\n");
  EXPECT_EQ(
      six["lines"][7]["say"],
      "Starts a group for GPTBot (OpenAI's training crawler). This group replaces the * group "
      "for its crawlers: the * group's Disallow /a, /b, /c, /d and more" +
          tail);

  // Only the first line of a group is judged; a group opened by * is not.
  Json pair = explain("User-agent: *\nDisallow: /p\nUser-agent: a\nUser-agent: b\nDisallow: /q\n");
  EXPECT_EQ(pair["lines"][2]["tone"], "warn");
  EXPECT_EQ(pair["lines"][3]["tone"], "info");
  Json star_first =
      explain("User-agent: *\nDisallow: /p\nUser-agent: *\nUser-agent: Googlebot\nDisallow: /q\n");
  EXPECT_EQ(star_first["lines"][2]["tone"], "info");
  EXPECT_EQ(star_first["lines"][3]["tone"], "info");
}
