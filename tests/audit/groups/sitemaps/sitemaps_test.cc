// The sitemap checks on crawls stored by hand: the shared not-checkable
// paths, then each family of checks as a table of listed URLs and files.
#include <gtest/gtest.h>

#include "stored_sitemaps.h"

namespace zelto::checks::sitemaps_group {
namespace {

using testing::StoredPage;

const std::string S = "https://shop.test/";
const std::string SM = "https://shop.test/sitemap.xml";
// The basis that the four status checks and XM-001 share, word for word; XM-005 names the headers
// too and so spells out its own.
const std::string GOT =
    "sitemaps + responses (listed URLs the crawl did not fetch, for example because links filled "
    "the page limit before the sitemap URLs: not checkable)";
// The basis when the crawl has no sitemap tables and no setting gives a reason for that.
const std::string OLD =
    "sitemaps (not kept by this crawl: crawls before October 25, 2026 did not keep them)";

// The page names itself as canonical and carries no robots value, so by default it is indexable
// and no check flags it for its content. A test changes the one field it is about.
StoredPage html(const std::string& url, int status = 200) {
  StoredPage p;
  p.url = url;
  p.status = status;
  p.html = "<title>x</title><p>text</p>";
  p.canonical = url;
  return p;
}

// The order is that of the results, not of the numbers: XM-013 follows XM-014, and XM-007 comes
// last. Comparing the whole list also catches an id that is missing or given twice.
TEST(Run, AllNineteenIdsInTheirOrder) {
  Stored s;
  Results r = s.run();
  std::vector<std::string> ids;
  for (const auto& [id, o] : r) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"XM-001", "XM-002", "XM-003", "XM-004", "XM-005",
                                           "XM-006", "XM-008", "XM-009", "XM-010", "XM-011",
                                           "XM-012", "XM-014", "XM-013", "XM-016", "XM-017",
                                           "XM-019", "XM-018", "XM-015", "XM-007"}));
}

TEST(Run, WithoutSitemapDataTheChecksSayWhy) {
  const std::string stop = "the crawl was stopped by the user while its sitemaps were read";
  struct Case {
    bool tables;
    std::string unread;
    std::string basis;
  };
  // The third case has both causes, no tables and a stored reason: the reason wins over OLD.
  const std::vector<Case> cases = {
      {false, "", OLD},
      {true, stop, "sitemaps (not read: " + stop + ")"},
      {false, stop, "sitemaps (not read: " + stop + ")"},
  };
  for (const auto& k : cases) {
    Stored s;
    // A page, a file and an entry are stored in every case. In the second one they stay in place
    // and are still not judged, because the sitemaps_not_read setting is enough by itself.
    s.page(html(S)).file({.url = SM}).entry(SM, S);
    if (!k.tables) s.without_tables();
    if (!k.unread.empty()) s.setting("sitemaps_not_read", k.unread);
    Results r = s.run();
    for (const char* id :
         {"XM-001", "XM-002", "XM-003", "XM-004", "XM-005", "XM-006", "XM-008", "XM-009", "XM-010",
          "XM-011", "XM-012", "XM-014", "XM-017", "XM-019", "XM-007"}) {
      // The whole outcome is compared: no findings, nothing judged, one not checkable, and the
      // basis that says why.
      EXPECT_EQ(outcome(r, id), (Final{{}, 0, 1, k.basis})) << id << " " << k.basis;
    }
    // XM-013 and XM-016 have their own not-checkable answers; XM-015 reads
    // robots.txt alone.
    EXPECT_EQ(outcome(r, "XM-013"), (Final{{}, 0, 1, "sitemaps (none found)"}));
    EXPECT_EQ(outcome(r, "XM-016").needs, "sitemaps of an https site");
    EXPECT_EQ(outcome(r, "XM-015"), (Final{{}, 0, 0, "robots.txt"}));
    // Without a stored reason XM-018 does not give OLD but the answer it also gives for a sections
    // crawl.
    EXPECT_EQ(outcome(r, "XM-018").needs,
              k.unread.empty() ? "sitemaps (full crawls only)" : k.basis);
  }
}

TEST(StatusChecks, EachStatusFallsInOneClassAtMost) {
  struct Case {
    int status;
    const char* id;  // the one check that flags it, "" for none
    std::string evidence;
  };
  // The cases sit on the edges of the classes: 599 is still a server error and 600 is nothing, 300
  // is a redirect and 299 is not. 403 has a check to itself, and 429 is left out of the other 4xx
  // statuses.
  const std::vector<Case> cases = {
      {503, "XM-003", "returns 503"},
      {500, "XM-003", "returns 500"},
      {599, "XM-003", "returns 599"},
      {600, "", ""},
      {403, "XM-004", "returns 403"},
      {410, "XM-006", "returns 410"},
      {404, "XM-006", "returns 404"},
      {429, "", ""},
      {499, "XM-006", "returns 499"},
      {308, "XM-008", "redirects with 308"},
      {300, "XM-008", "redirects with 300"},
      {299, "", ""},
      {200, "", ""},
  };
  for (const auto& k : cases) {
    Stored s;
    const std::string u = S + "p";
    s.page(html(u, k.status)).file({.url = SM}).entry(SM, u);
    Results r = s.run();
    for (const char* id : {"XM-003", "XM-004", "XM-006", "XM-008"}) {
      Final f = outcome(r, id);
      // The URL was fetched, so each of the four checks judges it, whether it flags it or not.
      EXPECT_EQ(f.judged, 1) << id;
      EXPECT_EQ(f.needs, GOT);
      // Both ids are C strings; without the std::string the comparison would be between two
      // addresses, not two texts.
      if (std::string(id) == k.id) {
        EXPECT_EQ(f.findings, (std::vector<Finding>{{u, "in " + SM + ", " + k.evidence}}))
            << k.status;
      } else {
        EXPECT_TRUE(f.findings.empty()) << id << " " << k.status;
      }
    }
  }
}

TEST(StatusChecks, UnfetchedListedUrlsAreNotCheckableAndTextOrderHolds) {
  Stored s;
  // Three of the five listed URLs have a page. The entries are added with "a" before "B", so the
  // order of the findings cannot come from the order of storing.
  s.page(html(S + "a", 404))
      .page(html(S + "B", 404))
      .page(html(S + "c"))
      .file({.url = SM, .n_urls = 5})
      .entry(SM, S + "a")
      .entry(SM, S + "B")
      .entry(SM, S + "c")
      .entry(SM, S + "never-1")
      .entry(SM, S + "never-2");
  Results r = s.run();
  Final f = outcome(r, "XM-006");
  // XM-006 needs a response, so it judges the three fetched URLs and counts the two others as not
  // checkable.
  EXPECT_EQ(f.judged, 3);
  EXPECT_EQ(f.not_checkable, 2);
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0].url, S + "B");  // "B" sorts before "a"
  EXPECT_EQ(f.findings[1].url, S + "a");
  // XM-009 reads the crawl ledger instead of the responses, so the two URLs without a page are
  // judged as well.
  Final t = outcome(r, "XM-009");
  EXPECT_EQ(t.judged, 5);
  EXPECT_EQ(t.not_checkable, 0);
}

TEST(Canonicalised, OnlyA200NamingAnotherUrl) {
  struct Case {
    int status;
    std::string canonical;
    bool flagged;
    const char* why;
  };
  // The 301 names another canonical and is still not flagged, but it does count as judged, like
  // the other three.
  const std::vector<Case> cases = {
      {200, S + "p", false, "its own canonical"},
      {200, "", false, "no canonical"},
      {301, S + "other", false, "a redirect is the status checks' business"},
      {200, S + "other", true, "canonical elsewhere"},
  };
  for (const auto& k : cases) {
    Stored s;
    StoredPage p = html(S + "p", k.status);
    p.canonical = k.canonical;
    const std::string second = "https://shop.test/sitemap-2.xml";
    // One URL in two sitemaps is judged once and gives one finding. The evidence names SM, the
    // file stored first, although sitemap-2.xml sorts before it, a hyphen coming before a full
    // stop.
    s.page(p).file({.url = SM}).file({.url = second}).entry(SM, S + "p").entry(second, S + "p");
    Final f = outcome(s.run(), "XM-001");
    EXPECT_EQ(f.judged, 1) << k.why;
    if (k.flagged) {
      EXPECT_EQ(f.findings,
                (std::vector<Finding>{{S + "p", "in " + SM + ", canonical to " + S + "other"}}))
          << k.why;
    } else {
      EXPECT_TRUE(f.findings.empty()) << k.why;
    }
  }
}

TEST(Disallowed, NamesEveryBotThatMayNotFetchAListedUrlOfTheSite) {
  // The two groups overlap in /private/ alone, so one listed URL is closed to both bots and the
  // other to Googlebot.
  Stored s(S,
           "User-agent: Googlebot\nDisallow: /private/\nDisallow: /g-only/\n\n"
           "User-agent: Bingbot\nDisallow: /private/\n");
  s.page(html(S))
      .file({.url = SM, .n_urls = 4})
      .entry(SM, S)
      .entry(SM, S + "private/notes")  // never fetched: still judged
      .entry(SM, S + "g-only/x")
      .entry(SM, "https://elsewhere.test/private/x");
  Final f = outcome(s.run(), "XM-002");
  // The URL on the other host is counted as judged but cannot be flagged, although its path begins
  // with /private/: these rules hold for the shop's own host.
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 0);
  EXPECT_EQ(f.needs, "sitemaps + robots.txt");
  // The findings stand in text order, "g-only" before "private", while the entries were stored the
  // other way round.
  EXPECT_EQ(f.findings,
            (std::vector<Finding>{
                {S + "g-only/x", "in " + SM + ", disallowed for Googlebot"},
                {S + "private/notes", "in " + SM + ", disallowed for Googlebot, Bingbot"}}));
}

TEST(Noindex, OnlyListedPagesAnswering200) {
  Stored s;
  // Three ways to say noindex: in the page's robots value, on a page that answers 404, and in a
  // response header. The second must not be flagged, and the header must weigh as much as the
  // page.
  StoredPage a = html(S + "a");
  a.robots = "noindex, follow";
  StoredPage b = html(S + "b", 404);
  b.robots = "noindex";
  StoredPage h = html(S + "h");
  h.headers = {{"X-Robots-Tag", "noindex"}};
  s.page(a).page(b).page(h).page(html(S + "ok")).file({.url = SM, .n_urls = 5});
  // "gone" is listed without a stored page, which makes it the one URL that is not checkable.
  for (const char* p : {"a", "b", "h", "ok", "gone"}) s.entry(SM, S + p);
  Final f = outcome(s.run(), "XM-005");
  // The 404 page is among the four judged: it was fetched, even if its noindex is not reported.
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.not_checkable, 1);
  EXPECT_EQ(f.needs,
            "sitemaps + responses + headers (listed URLs the crawl did not fetch, for example "
            "because links filled the page limit before the sitemap URLs: not checkable)");
  EXPECT_EQ(f.findings, (std::vector<Finding>{{S + "a", "in " + SM + ", noindex"},
                                              {S + "h", "in " + SM + ", noindex"}}));
}

TEST(TimedOut, FailedWithATimeoutInTheReason) {
  // Longer than 80 characters, so that the cut of the evidence shows.
  const std::string long_reason =
      "ReadTimeout: the server at shop.test sent nothing for thirty seconds while Zelto waited "
      "for the page";
  Stored s;
  // A finding needs both the state "failed" and "timeout" in the reason, in capitals or not: "b"
  // has the state without the word, "c" the word without the state.
  s.file({.url = SM, .n_urls = 5})
      .ledger(S + "a", "failed", "ConnectTimeout: timed out")
      .ledger(S + "b", "failed", "ConnectError: timed out")  // no "timeout"
      .ledger(S + "c", "queued", "timeout")
      .ledger(S + "d", "failed", long_reason);
  // "e" has no ledger row at all and is judged all the same, hence five.
  for (const char* p : {"a", "b", "c", "d", "e"}) s.entry(SM, S + p);
  Final f = outcome(s.run(), "XM-009");
  EXPECT_EQ(f.judged, 5);
  EXPECT_EQ(f.needs, "sitemaps + crawl ledger");
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0], (Finding{S + "a", "in " + SM + ", ConnectTimeout: timed out"}));
  // The cut applies to the reason alone; the sitemap's address in front of it is given in full.
  EXPECT_EQ(f.findings[1], (Finding{S + "d", "in " + SM + ", " + long_reason.substr(0, 80)}));
}

TEST(InSeveral, FeedsDoNotCountAndTheListIsCut) {
  const std::string feed = "https://shop.test/feed.xml";
  const std::string b = "https://shop.test/sitemap-b.xml";
  Stored s;
  s.file({.url = SM}).file({.url = b}).file({.url = feed, .kind = "feed"});
  // Listed in one sitemap and one feed, this URL counts as being in one sitemap and gives no
  // finding.
  s.entry(SM, S + "feed-too").entry(feed, S + "feed-too");
  // Three files list this URL, but the feed drops out of both the number and the list, which
  // leaves "in 2 sitemaps".
  s.entry(b, S + "two").entry(feed, S + "two").entry(SM, S + "two");
  // The same URL twice in one file is still one sitemap, so there is no finding.
  s.entry(SM, S + "twice").entry(SM, S + "twice");
  std::string list;
  for (int i = 1; i <= 5; ++i) {
    const std::string sm = "https://shop.test/sitemaps/a-rather-long-sitemap-name-for-the-" +
                           std::to_string(i) + ".xml";
    s.file({.url = sm}).entry(sm, S + "five");
    // Each address is 67 characters long, so the first takes up 69 with its separator and the cut
    // at 120 falls inside the second. The number in front still says 5.
    list += (i > 1 ? ", " : "") + sm;
  }
  Final f = outcome(s.run(), "XM-010");
  // Counts distinct URLs, not entries: feed-too, two, twice and five.
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.needs, "sitemaps (RSS and Atom feeds not counted)");
  EXPECT_EQ(f.findings, (std::vector<Finding>{{S + "five", "in 5 sitemaps: " + list.substr(0, 120)},
                                              {S + "two", "in 2 sitemaps: " + b + ", " + SM}}));
}

TEST(FileLimits, SizeAndEntriesOnBothSidesOfTheLimit) {
  struct Case {
    long long size, n_urls;
    std::string kind;
    std::string xm011, xm012;
  };
  // The limits themselves still pass, 52,428,800 bytes and 50,000 entries. The two checks are
  // independent, so a file can break one and not the other, and the entries of an index count like
  // those of a urlset.
  const std::vector<Case> cases = {
      {52428800, 50000, "urlset", "", ""},
      {52428801, 50001, "urlset", "52,428,801 bytes uncompressed", "50,001 URLs"},
      {60000000, 0, "urlset", "60,000,000 bytes uncompressed", ""},
      {900, 60000, "index", "", "60,000 URLs"},
      {0, 0, "", "", ""},
  };
  for (const auto& k : cases) {
    Stored s;
    // Both numbers are stored as the file's own record; no body of that size and no entries are
    // made, so this tests the judging and not the reading.
    s.file({.url = SM, .kind = k.kind, .size = k.size, .n_urls = k.n_urls});
    Results r = s.run();
    Final a = outcome(r, "XM-011"), b = outcome(r, "XM-012");
    EXPECT_EQ(a.judged, 1);
    EXPECT_EQ(b.judged, 1);
    // Turns the expected evidence into the expected list: an empty text means no finding, any
    // other text one finding on SM.
    const auto one = [](const std::string& e) {
      return e.empty() ? std::vector<Finding>{} : std::vector<Finding>{{SM, e}};
    };
    EXPECT_EQ(a.findings, one(k.xm011)) << k.size;
    EXPECT_EQ(b.findings, one(k.xm012)) << k.n_urls;
  }
}

TEST(Unreadable, ErrorsAndFilesGooglebotMayNotFetch) {
  Stored s(S, "User-agent: Googlebot\nDisallow: /private/\n");
  // The third file has the same path as the second but lies on another host, where the shop's
  // robots.txt does not apply.
  s.file({.url = S + "gone.xml", .status = 404, .size = 0, .n_urls = 0, .error = "status 404"})
      .file({.url = S + "private/sitemap.xml"})
      .file({.url = "https://other.test/private/sitemap.xml"})
      .file({.url = SM});
  Final f = outcome(s.run(), "XM-014");
  EXPECT_EQ(f.judged, 4);
  EXPECT_EQ(f.findings,
            (std::vector<Finding>{{S + "gone.xml", "status 404"},
                                  {S + "private/sitemap.xml", "disallowed for Googlebot"}}));
}

// The usual addresses the crawl tries when nothing names a sitemap: a 404
// or an HTML page there means no sitemap is there (XM-018's finding), not
// a sitemap that cannot be read; a sitemap found there that is broken, or
// a named one that is gone, still is.
TEST(Unreadable, TriedAddressesWithNothingThereAreNoFiles) {
  Stored s;
  s.file({.url = S + "sitemap_index.xml",
          .status = 404,
          .size = 0,
          .n_urls = 0,
          .error = "status 404",
          .source = "guessed"})
      .file({.url = S + "sitemap.xml",
             .status = 200,
             .size = 0,
             .n_urls = 0,
             .error = "an HTML page titled \u201cNot found\u201d (text/html, 120 bytes) instead "
                      "of a sitemap, 1 tries",
             .source = "guessed"})
      .file({.url = S + "wp-sitemap.xml",
             .kind = "unknown",
             .n_urls = 0,
             .error = "not well-formed (invalid token) at line 1",
             .source = "guessed"})
      .file({.url = S + "named.xml", .status = 404, .size = 0, .n_urls = 0, .error = "status 404"});
  Final f = outcome(s.run(), "XM-014");
  // The first two files are left out of the count as well, not just out of the findings; the
  // broken one at a guessed address and the named one remain.
  EXPECT_EQ(f.judged, 2);
  EXPECT_EQ(f.findings, (std::vector<Finding>{
                            {S + "wp-sitemap.xml", "not well-formed (invalid token) at line 1"},
                            {S + "named.xml", "status 404"}}));
}

TEST(EmptyFiles, A200WithoutErrorListingNothing) {
  Stored s;
  // The first three have no error and no entries and differ in kind. The next two list nothing
  // either, but they carry an error, which is XM-014's business.
  s.file({.url = S + "empty.xml", .kind = "empty", .n_urls = 0})
      .file({.url = S + "index.xml", .kind = "index", .n_urls = 0})
      .file({.url = S + "feed.xml", .kind = "feed", .n_urls = 0})
      .file({.url = S + "gone.xml", .kind = "", .status = 404, .n_urls = 0, .error = "status 404"})
      .file({.url = S + "bad.xml", .kind = "unknown", .n_urls = 0, .error = "not a sitemap"})
      .file({.url = SM});
  Final f = outcome(s.run(), "XM-017");
  // Files with an error are counted as judged even though this check does not flag them.
  EXPECT_EQ(f.judged, 6);
  // The kind "empty" has wording of its own; for the others the evidence begins with the kind.
  EXPECT_EQ(f.findings, (std::vector<Finding>{{S + "empty.xml", "an empty file"},
                                              {S + "index.xml", "index with no entries"},
                                              {S + "feed.xml", "feed with no entries"}}));
}

TEST(NotListed, IndexablePagesNoSitemapListsOnFullCrawlsOnly) {
  // Stores five indexable pages, three of them listed, so "c" and "d" are the ones to be found.
  // The file's own row is left to each block, because its kind and settings are what the blocks
  // vary.
  auto site = [](Stored& s) {
    for (const char* p : {"", "a", "b", "c", "d"}) s.page(html(S + p));
    s.entry(SM, S).entry(SM, S + "a").entry(SM, S + "b");
  };
  {
    Stored s;
    site(s);
    s.file({.url = SM, .n_urls = 3});
    EXPECT_EQ(outcome(s.run(), "XM-013"),
              (Final{{{S + "c", "indexable, canonical, 200 and in no sitemap"},
                      {S + "d", "indexable, canonical, 200 and in no sitemap"}},
                     5,
                     0,
                     "sitemaps + responses",
                     {},
                     true}));
  }
  {
    // A page whose robots say "none" (noindex and nofollow) is no
    // indexable page, however it is written; a rule's value "none" keeps
    // its page indexable.
    Stored s;
    site(s);
    const std::vector<std::pair<std::string, std::string>> robots = {
        {"c", "none"}, {"d", "Googlebot: NONE"}, {"e", "index, max-image-preview:none"}};
    // These pages have names of their own, such as "c-robots", and so stand beside the five from
    // site() instead of replacing any.
    for (const auto& [path, value] : robots) {
      StoredPage p = html(S + path + "-robots");
      p.robots = value;
      s.page(p);
    }
    s.file({.url = SM, .n_urls = 3});
    // The five pages and "e-robots" make six. Pages with robots "none" leave the count altogether,
    // since the check judges indexable pages.
    EXPECT_EQ(outcome(s.run(), "XM-013"),
              (Final{{{S + "c", "indexable, canonical, 200 and in no sitemap"},
                      {S + "d", "indexable, canonical, 200 and in no sitemap"},
                      {S + "e-robots", "indexable, canonical, 200 and in no sitemap"}},
                     6,
                     0,
                     "sitemaps + responses",
                     {},
                     true}));
  }
  // On a partial crawl a page's absence from the sitemaps proves nothing, so all five pages turn
  // from judged to not checkable.
  for (auto [k, v] : std::vector<std::pair<std::string, std::string>>{
           {"sample", "3"}, {"mode", "watch"}, {"mode", "sections"}}) {
    Stored s;
    site(s);
    s.file({.url = SM, .n_urls = 3}).setting(k, v);
    EXPECT_EQ(outcome(s.run(), "XM-013"),
              (Final{{}, 0, 5, "not checkable on a sample, a watch or a sections crawl"}))
        << k << "=" << v;
  }
  {
    // Only an index whose sitemaps all failed: nothing usable.
    Stored s;
    site(s);
    // The index itself was read, but its one sitemap, tied to it by the source field, answered
    // 500. The entries that site() stored under SM do not change that.
    s.file({.url = SM, .kind = "index", .n_urls = 1})
        .file({.url = S + "s1.xml",
               .kind = "",
               .status = 500,
               .n_urls = 0,
               .error = "status 500 after 3 tries",
               .source = SM});
    EXPECT_EQ(outcome(s.run(), "XM-013"), (Final{{}, 0, 5, "sitemaps (none found)"}));
  }
  {
    // A feed counts as a sitemap.
    Stored s;
    site(s);
    // The three URLs in the feed count as listed, so just "c" and "d" are left. XM-010 treats
    // feeds the other way and ignores them.
    s.file({.url = SM, .kind = "feed", .n_urls = 3});
    EXPECT_EQ(outcome(s.run(), "XM-013").findings.size(), 2u);
  }
}

TEST(SitemapLines, ReadAsRobotsTxtWritesThem) {
  struct Case {
    std::string file;
    std::vector<std::string> values;
  };
  // The colon must follow the name directly, so "Sitemap :" gives nothing. A trailing "# main"
  // stays in the value, an empty value is kept as an empty text, and repeated lines are kept
  // twice. A byte order mark is skipped, and a lone carriage return or vertical tab ends a line.
  // The hex escapes in that case end where they do because "S" is no hex digit.
  const std::vector<Case> cases = {
      {"Sitemap: https://e.test/s.xml", {"https://e.test/s.xml"}},
      {"SITEMAP:https://e.test/s.xml", {"https://e.test/s.xml"}},
      {"   sitemap:  /s.xml  ", {"/s.xml"}},
      {"Sitemap : https://e.test/s.xml", {}},
      {"# Sitemap: https://e.test/s.xml", {}},
      {"Sitemap: https://e.test/s.xml # main", {"https://e.test/s.xml # main"}},
      {"Sitemap:", {""}},
      {"\xEF\xBB\xBFSitemap: /a.xml\r\nSitemap: /a.xml\rSitemap: /b.xml\x0bSitemap: /c.xml",
       {"/a.xml", "/a.xml", "/b.xml", "/c.xml"}},
      {"User-agent: *\nDisallow: /x\n", {}},
  };
  for (const auto& k : cases) EXPECT_EQ(sitemap_lines(k.file), k.values) << k.file;
}

TEST(RelativeLines, ValuesWithoutSchemeAndHost) {
  // 200 characters in all, far past the 80 that the evidence keeps.
  const std::string long_path = "/" + std::string(199, 'p');
  Stored s(S,
           "Sitemap: /sitemap.xml\nSitemap: //shop.test/s.xml\nSitemap: https:///s.xml\n"
           "Sitemap: shop.test/s.xml\nSitemap: https://shop.test/ok.xml # main\nSitemap:\n"
           "Sitemap: https://[oops/s.xml\nSitemap: " +
               long_path + "\n");
  Final f = outcome(s.run(), "XM-015");
  const std::string lead = "Sitemap line without scheme and host: ";
  const std::string where = "https://shop.test/robots.txt";
  // All eight lines are judged, the empty one and the good one included; seven of them give a
  // finding.
  EXPECT_EQ(f.judged, 8);
  EXPECT_EQ(f.needs, "robots.txt");
  EXPECT_EQ(f.findings, (std::vector<Finding>{{where, lead + "/sitemap.xml"},
                                              {where, lead + "//shop.test/s.xml"},
                                              {where, lead + "https:///s.xml"},
                                              {where, lead + "shop.test/s.xml"},
                                              {where, lead},
                                              {where, lead + "https://[oops/s.xml"},
                                              {where, lead + long_path.substr(0, 80)}}));
}

TEST(NoSitemap, RobotsLinesOrAReadable200Count) {
  const std::string why =
      "no Sitemap line in robots.txt, nothing at /sitemap.xml or /sitemap_index.xml";
  struct Case {
    std::string robots;
    std::vector<FileRow> files;
    bool flagged;
    const char* what;
  };
  // Either a Sitemap line or a file that answered 200 without an error is enough. An empty file
  // therefore counts as a sitemap, while an HTML page at the usual address does not.
  const std::vector<Case> cases = {
      {"Sitemap: /s.xml\n", {}, false, "a relative Sitemap line still counts"},
      {"",
       {{.url = SM, .kind = "empty", .n_urls = 0, .source = "guessed"}},
       false,
       "an empty 200 counts"},
      {"",
       {{.url = SM,
         .kind = "",
         .status = 404,
         .n_urls = 0,
         .error = "status 404",
         .source = "guessed"}},
       true,
       "the usual paths answered 404"},
      {"",
       {{.url = SM,
         .kind = "",
         .status = 200,
         .n_urls = 0,
         .error = "an HTML page",
         .source = "guessed"}},
       true,
       "a 200 that is no sitemap"},
  };
  for (const auto& k : cases) {
    Stored s(S, k.robots);
    for (const auto& r : k.files) s.file(r);
    Final f = outcome(s.run(), "XM-018");
    // The site as a whole is the one thing judged, so the count is 1 with or without a finding.
    EXPECT_EQ(f.judged, 1) << k.what;
    EXPECT_EQ(f.needs, "robots.txt + sitemaps");
    std::vector<Finding> want;
    // The finding is placed on the start URL, since there is no sitemap address to name.
    if (k.flagged) want.push_back({S, why});
    EXPECT_EQ(f.findings, want) << k.what;
  }
  // No Sitemap line and no file would be a finding on a full crawl; a sections crawl gets "not
  // checkable" instead.
  Stored partial(S, "");
  partial.setting("mode", "sections");
  EXPECT_EQ(outcome(partial.run(), "XM-018"), (Final{{}, 0, 1, "sitemaps (full crawls only)"}));
}

// An import holds no sitemap file of its own: what its grade read of the
// live site's sitemaps decides, and an import that was not graded cannot
// tell.
TEST(Announcement, AnImportIsJudgedByWhatItsGradeRead) {
  const std::string grade = "the import's grade: sitemaps of the live site";
  struct Case {
    std::string what, read;
    Final want;
  };
  const std::vector<Case> cases = {
      {"graded, 30 sitemap URLs", "30", {{}, 1, 0, grade}},
      {"graded, none found",
       "0",
       {{{S,
          "the import's grade found no sitemap URL in robots.txt, at /sitemap.xml or "
          "/sitemap_index.xml"}},
        1,
        0,
        grade}},
      {"not graded", "", {{}, 0, 1, "sitemaps (an import holds none; its grade reads them)"}},
  };
  for (const auto& k : cases) {
    Stored s(S, "");
    s.setting("mode", "import");
    // An import without a grade leaves the setting out. That differs from "0", which says the
    // grade looked and found none.
    if (!k.read.empty()) s.setting("grade_sitemap_urls", k.read);
    EXPECT_EQ(outcome(s.run(), "XM-018"), k.want) << k.what;
  }
}

TEST(Scope, HttpOnHttpsAndOtherHostsOrProtocols) {
  const std::string cdn = "https://cdn.test/sitemap.xml";
  const std::string added = "https://cdn.test/added.xml";
  const std::string child = "https://cdn.test/child.xml";
  // The site's own robots.txt names the sitemap on the other host, which allows that file to list
  // the shop's URLs.
  Stored s(S, "Sitemap: " + cdn + "\n");
  // The child inherits this through its source, the named index. The file with source "added" has
  // no such link to robots.txt, so it is held to its own host.
  s.file({.url = cdn, .kind = "index", .n_urls = 1})
      .file({.url = child, .source = cdn})
      .file({.url = added, .source = "added"})
      .file({.url = SM});
  // The entries vary one part of the address at a time: the scheme, the host, the letter case of
  // either, and the port.
  s.entry(child, S + "declared-ok")
      .entry(added, S + "added-off")
      .entry(SM, "http://shop.test/plain")
      .entry(SM, "HTTP://shop.test/caps")
      .entry(SM, "/bare/path")
      .entry(SM, "https://SHOP.test/case")
      .entry(SM, "https://shop.test:443/port")
      .entry(SM, "https://other.test/x")
      .entry(SM, "https://shop.test:99999/bad-port");
  Results r = s.run();
  EXPECT_EQ(outcome(r, "XM-016"),
            (Final{{{"http://shop.test/plain", "http URL in " + SM + " of an https site"}},
                   9,
                   0,
                   "sitemaps"}));
  Final f = outcome(r, "XM-019");
  EXPECT_EQ(f.judged, 9);
  const std::string off = ", another host or protocol";
  // A host in capitals is still the same host, but a written port counts as another one, even 443
  // on https. In text order the slash comes before the colon, so "added-off" stands ahead of the
  // two addresses with a port.
  EXPECT_EQ(f.findings,
            (std::vector<Finding>{{"http://shop.test/plain", "in " + SM + off},
                                  {"https://other.test/x", "in " + SM + off},
                                  {S + "added-off", "in " + added + off},
                                  {"https://shop.test:443/port", "in " + SM + off},
                                  {"https://shop.test:99999/bad-port", "in " + SM + off}}));
  Stored plain("http://shop.test/", "");
  plain.file({.url = "http://shop.test/sitemap.xml"})
      .entry("http://shop.test/sitemap.xml", "http://shop.test/");
  // On an http site whose sitemap was read the check does not apply: no URL
  // waits for it, so it is not counted as not run for want of a sitemap.
  EXPECT_EQ(outcome(plain.run(), "XM-016"), (Final{{}, 0, 0, "sitemaps of an https site"}));
}

TEST(Orphans, ListedIndexablePagesNoFollowedLinkReaches) {
  Stored s;
  for (const char* p : {"", "linked", "orphan", "via-redirect", "nofollowed", "noindex"})
    s.page(html(S + p));
  // The start page links to "old", and the stored redirect leads on from there, so "via-redirect"
  // counts as reached without a direct link.
  s.page(html(S + "old", 301)).redirect(S + "old", S + "via-redirect");
  // The nofollow link does not reach its target. The link from "orphan" leads away from it, which
  // does nothing for "orphan" itself.
  s.link(S, S + "linked")
      .link(S, S + "old")
      .link(S, S + "nofollowed", "nofollow")
      .link(S + "orphan", S + "linked");
  s.file({.url = SM, .n_urls = 7});
  for (const char* p : {"linked", "orphan", "via-redirect", "nofollowed", "unfetched"})
    s.entry(SM, S + p);
  s.entry(SM, "https://elsewhere.test/x");
  Results r = s.run();
  Final f = outcome(r, "XM-007");
  EXPECT_EQ(f.needs, "sitemaps + links (listed URLs the crawl did not fetch: not checkable)");
  EXPECT_EQ(f.judged, 4);         // the four fetched listed URLs of the site
  EXPECT_EQ(f.not_checkable, 1);  // "unfetched"; the other site's URL counts nowhere
  const std::string tail =
      ", answers 200, indexable, and no followed internal link from the pages the start page "
      "leads to reaches it (directly or through a redirect)";
  std::vector<std::string> flagged;
  for (const auto& x : f.findings) flagged.push_back(x.url);
  // The order is again that of the text, with "nofollowed" before "orphan", though they were
  // listed the other way round.
  EXPECT_EQ(flagged, (std::vector<std::string>{S + "nofollowed", S + "orphan"}));
  EXPECT_EQ(f.findings[1].evidence, "in " + SM + tail);
}

TEST(Orphans, AnIncompleteGraphIsNotCheckable) {
  Stored s;
  // A page, a file and an entry are there but no link, so calling the page an orphan would be a
  // guess.
  s.page(html(S)).file({.url = SM}).entry(SM, S).entry(SM, "https://elsewhere.test/");
  Final f = outcome(s.run(), "XM-007");
  // The one not checkable is the shop's own listed URL; the one on the other host is not counted
  // here either.
  EXPECT_EQ(f, (Final{{}, 0, 1, "this crawl kept no links"}));
}

}  // namespace
}  // namespace zelto::checks::sitemaps_group
