// The group as the driver loads it: its ids filed in the check library
// under "indexation" with their phrases, the directive checks, the rewrites
// for crawls without response headers or robots.txt, and the pages only a
// canonical, redirect or nofollow link reaches.
#include <gtest/gtest.h>

#include <set>

#include "audit/driver/driver.h"
#include "audit/groups/indexation/tables.h"
#include "core/files.h"
#include "core/json.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
namespace fs = std::filesystem;
using testing::Page;
using testing::Site;

// The group's primaries are exactly the catalogue's indexation entries,
// each with its phrase; the ids answered here and shown under another
// check are aliases of it.
TEST(Group, ItsPrimariesAreTheCataloguesIndexationSet) {
  namespace fs = std::filesystem;
  const fs::path catalogue = fs::path(ZELTO_SOURCE_DIR) / "engine/folders/check_library/catalogue";
  std::map<std::string, Json> entries;
  std::set<std::string> filed;
  // One pass builds both sides of the comparison: entries keeps the checks of all families, since
  // an alias may point into another group, and filed keeps the ids whose group is indexation. An
  // entry without a group counts as "" and is not filed.
  for (const auto& f : fs::directory_iterator(catalogue / "families")) {
    Json family = loads(read_file(f.path()));
    for (const auto& e : family["checks"]) {
      std::string id = e["id"].get<std::string>();
      entries[id] = e;
      if (e.value("group", "") == "indexation") filed.insert(id);
    }
  }
  Json aliases = loads(read_file(catalogue / "aliases.json"))["aliases"];

  auto loaded = groups(fs::path(ZELTO_ENGINE_DIR) / "app");
  const Group* g = nullptr;
  // If no group has this name, g stays null and the assertion below stops the test before it is
  // dereferenced.
  for (const auto& e : loaded) {
    if (e.name == "indexation") g = e.group;
  }
  ASSERT_NE(g, nullptr);
  // Pinned counts: adding or removing a check means changing this number, and the severity count
  // further down is held the same way.
  ASSERT_EQ(g->EXPECT.size(), 117u);
  std::set<std::string> primaries, shown_elsewhere;
  for (const auto& [id, phrase] : g->EXPECT) {
    // An alias needs its target to exist in the catalogue, in whichever group. Its phrase is not
    // compared, and the continue keeps it out of primaries, which would otherwise differ from
    // filed.
    if (aliases.contains(id)) {
      std::string to = aliases[id].get<std::string>();
      EXPECT_TRUE(entries.count(to)) << id << " is an alias of " << to << ", which has no entry";
      shown_elsewhere.insert(id);
      continue;
    }
    // The lookup is asserted before entries[id] is used, because operator[] on a map would insert
    // an empty entry for an unknown id and hide the real cause.
    ASSERT_TRUE(entries.count(id)) << id << " has no catalogue entry";
    EXPECT_EQ(entries[id].value("expect", ""), phrase) << id;
    primaries.insert(id);
  }
  // Set equality fails in both directions: for an id filed in the catalogue that the group does
  // not answer, and for one answered here but filed under another group.
  EXPECT_EQ(primaries, filed);
  EXPECT_EQ(shown_elsewhere, (std::set<std::string>{"IN-005", "IN-047", "IN-054", "IN-069",
                                                    "IN-082", "IN-083", "IN-093"}));
  EXPECT_EQ(g->SEVERITY.size(), 22u);
  // A severity for an id that has no phrase would belong to no check of the group, so each one
  // must also appear in EXPECT.
  for (const auto& [id, level] : g->SEVERITY) {
    EXPECT_TRUE(std::any_of(g->EXPECT.begin(), g->EXPECT.end(), [&](const auto& p) {
      return p.first == id;
    })) << id;
  }
}

// A crawl whose only answer is no HTML page still gets every id, in the
// order the group decides them, none finding anything and none judging a
// page but those that judge the robots.txt file or every crawled URL.
TEST(Group, ACrawlWithoutHtmlAnswersEveryIdWithNothing) {
  Site site;
  // The one address answers with an image type and PNG bytes, so there is no HTML page to judge.
  site.pages = {{"https://shop.test/", "\x89PNG", 200, {}, "", "image/png"}};
  fs::path run = testing::write_site("no-html", site);
  Crawl c(run);
  RunOptions o;
  o.folder = fs::path(ZELTO_ENGINE_DIR) / "app";
  o.only = {"indexation"};
  auto results = run_checks(c, o).results;
  std::vector<std::string> ids;
  for (const auto& [id, f] : results) {
    ids.push_back(id);
    EXPECT_TRUE(f.findings.empty()) << id;
    // These four ids judge something other than HTML pages, so each counts 1 here while the rest
    // count 0.
    bool whole_crawl = id == "IN-040" || id == "RO-001" || id == "IN-108" || id == "TE-036";
    EXPECT_EQ(f.judged, whole_crawl ? 1 : 0) << id;
  }
  // The ids were collected in the order the results came, so this holds the sequence as well as
  // the set; an id missing, extra or moved fails.
  EXPECT_EQ(ids, ORDER);
}

// Each page isolates one way of declaring a rule: in the meta, in the header, in both, in upper
// case, or for a named crawler. The rows also hold what must stay silent. On /none, IN-100 and
// IN-036 report but IN-097 does not, while on /twice the rule none counts as one noindex beside
// the written one, which makes 2.
TEST(Directives, EachRuleWhereItIsDeclared) {
  Site site;
  // With an empty meta the page is a bare paragraph, so whatever is found on it can come only from
  // its headers.
  auto page = [](std::string url, std::string meta,
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    return Page{url,
                meta.empty() ? "<p>x</p>" : "<html><head>" + meta + "</head><body>x</body></html>",
                200, std::move(headers)};
  };
  // The two gate pages must give the same evidence: the character reference &#56; is the digit 8,
  // so /gate-ref reads "18" once decoded. /adults uses a rating value that the rows expect to be
  // passed over.
  site.pages = {
      page("https://shop.test/", ""),
      page("https://shop.test/meta", "<meta name=robots content=noindex>"),
      page("https://shop.test/upper", "<META NAME=ROBOTS CONTENT=\"NOINDEX, NOFOLLOW\">"),
      page("https://shop.test/upper-header", "", {{"X-Robots-Tag", "NOINDEX"}}),
      page("https://shop.test/header", "", {{"X-Robots-Tag", "noindex, nofollow"}}),
      page("https://shop.test/both", "<meta name=robots content=nofollow>",
           {{"X-Robots-Tag", "nofollow"}}),
      page("https://shop.test/none", "<meta name=robots content=none>"),
      page("https://shop.test/snippets", "<meta name=robots content=\"NoSnippet, NoTranslate\">"),
      page("https://shop.test/prefixed", "", {{"X-Robots-Tag", "googlebot: noindex"}}),
      page("https://shop.test/for-bing", "", {{"X-Robots-Tag", "bingbot: noindex, nofollow"}}),
      page("https://shop.test/for-google-snippet", "", {{"X-Robots-Tag", "googlebot: nosnippet"}}),
      page("https://shop.test/mixed", "<meta name=robots content=\"index, follow\">",
           {{"X-Robots-Tag", "noindex"}}),
      page("https://shop.test/twice", "<meta name=robots content=\"none, noindex\">"),
      page("https://shop.test/next",
           "<link rel=next href=/2><link rel=NEXT href=/3><link rel=prev href=/0>"),
      page("https://shop.test/rating", "<meta name=Rating content=adult>"),
      {"https://shop.test/gate",
       "<html><body><p>Are you 18 or older?</p><a href=/in>Enter</a>"
       "</body></html>"},
      {"https://shop.test/gate-ref", "<html><body><p>Are you 1&#56; or older?</p></body></html>"},
      page("https://shop.test/adults", "<meta name=rating content=\"adults only\">"),
  };
  auto got = testing::audit(testing::write_site("directives", site));
  struct Row {
    const char* id;
    const char* url;
    const char* evidence;
  } rows[] = {
      {"IN-097", "https://shop.test/meta", "noindex in meta robots"},
      {"IN-097", "https://shop.test/header", "noindex in X-Robots-Tag"},
      // Directives are read without regard to case.
      {"IN-097", "https://shop.test/upper", "noindex in meta robots"},
      {"IN-097", "https://shop.test/upper-header", "noindex in X-Robots-Tag"},
      {"IN-036", "https://shop.test/upper", "noindex and nofollow"},
      {"IN-095", "https://shop.test/header", "nofollow in X-Robots-Tag"},
      {"IN-095", "https://shop.test/both", "nofollow in meta robots"},
      {"IN-100", "https://shop.test/none", "the robots rule none in meta robots"},
      {"IN-097", "https://shop.test/none", ""},
      {"IN-101", "https://shop.test/snippets", "nosnippet in meta robots"},
      {"IN-102", "https://shop.test/snippets", "notranslate in meta robots"},
      // A header's rules for one crawler are that crawler's rules.
      {"IN-097", "https://shop.test/prefixed", "noindex in X-Robots-Tag for googlebot"},
      {"IN-097", "https://shop.test/for-bing", "noindex in X-Robots-Tag for bingbot"},
      {"IN-095", "https://shop.test/for-bing", "nofollow in X-Robots-Tag for bingbot"},
      {"IN-097", "https://shop.test/for-google-snippet", ""},
      {"IN-101", "https://shop.test/for-google-snippet", "nosnippet in X-Robots-Tag for googlebot"},
      {"IN-065", "https://shop.test/both", "nofollow in meta robots and in X-Robots-Tag"},
      {"IN-061", "https://shop.test/both", "nofollow declared 2 times (meta and X-Robots-Tag)"},
      {"IN-062", "https://shop.test/twice", "noindex declared 2 times (meta and X-Robots-Tag)"},
      {"IN-061", "https://shop.test/none", ""},
      {"IN-049", "https://shop.test/mixed",
       "noindex in the X-Robots-Tag (noindex), not in the meta robots (index, follow)"},
      {"IN-036", "https://shop.test/header", "noindex and nofollow"},
      // "none" is noindex and nofollow both.
      {"IN-036", "https://shop.test/none", "noindex and nofollow"},
      {"IN-094", "https://shop.test/next", "2 rel=next"},
      {"IN-123", "https://shop.test/rating",
       "labeled explicit (SafeSearch filters it): <meta name=\"rating\" content=\"adult\">"},
      // The shown text runs adjacent elements together: "older?Enter" is one word.
      {"IN-123", "https://shop.test/gate",
       "answers with an age gate in place of the page (\"Are you 18 or older\", 5 words of text): "
       "Google sees the gate, not the content, and cannot tell the page from an explicit one"},
      {"IN-123", "https://shop.test/gate-ref",
       "answers with an age gate in place of the page (\"Are you 18 or older\", 5 words of text): "
       "Google sees the gate, not the content, and cannot tell the page from an explicit one"},
      {"IN-123", "https://shop.test/adults", ""},
  };
  // got.at throws on an id the audit did not return, so a mistyped or dropped check fails the test
  // and does not pass for an empty finding.
  for (const auto& r : rows) {
    EXPECT_EQ(evidence_of(got.at(r.id), r.url), r.evidence) << r.id << " " << r.url;
  }
  EXPECT_EQ(got.at("IN-097").needs, "raw HTML + headers");
}

// Without response headers every header-reading check also counts its judged
// pages as not checkable; without robots.txt the disallowed URLs are not
// checkable at all.
TEST(Group, CrawlsWithoutHeadersOrRobotsTxtAreRewritten) {
  // Neither page has response headers, and one declares noindex in its meta, so IN-097 still has
  // something to find in the HTML.
  Site site;
  site.pages = {{"https://shop.test/",
                 "<html><head><meta name=robots content=noindex>"
                 "</head><body>x</body></html>"},
                {"https://shop.test/b", "<p>b</p>"}};
  // The settings hold an explicit null for robots.txt and its status: nothing was kept about the
  // file, which is a different case from a file that is empty.
  site.settings["robots_txt"] = std::nullopt;
  site.settings["robots_status"] = std::nullopt;
  auto got = testing::audit(testing::write_site("bare", site));
  const Final& dir = got.at("IN-097");
  EXPECT_EQ(dir.findings.size(), 1u);
  // The same two pages count twice, once as judged from their HTML and once as not checkable for
  // the header that was not seen. The two numbers therefore need not add up to the number of
  // pages.
  EXPECT_EQ(dir.judged, 2);
  EXPECT_EQ(dir.not_checkable, 2);
  EXPECT_EQ(dir.needs,
            "raw HTML + headers (this crawl kept no response headers: the HTML was judged, the "
            "X-Robots-Tag and Link header were not seen)");
  EXPECT_EQ(got.at("IN-049").judged, 0);  // needs headers at all
  // IN-040 has 2 not checkable because it answers for each of the two addresses; RO-001 has 1
  // because it answers for the one robots.txt file.
  const Final& dis = got.at("IN-040");
  EXPECT_EQ(dis, (Final{{}, 0, 2, "robots.txt (robots.txt not kept by this crawl)"}));
  EXPECT_EQ(got.at("RO-001"), (Final{{}, 0, 1, "robots.txt status (not kept by this crawl)"}));

  // From here the same site is an import. The mode changes the wording from "this crawl" to "this
  // import" and brings in the rule about fields an import lacks.
  site.settings["mode"] = "import";
  // One page with headers is enough: pages[0] still has none, yet IN-097's not-checkable count
  // drops from 2 to 0. Whether headers were kept is thus a property of the whole site.
  site.pages[1].headers = {{"Server", "x"}};  // headers kept
  auto imported = testing::audit(testing::write_site("imported", site));
  EXPECT_EQ(imported.at("IN-040").needs, "robots.txt (robots.txt not kept by this import)");
  EXPECT_EQ(imported.at("IN-097").not_checkable, 0);
  // An import without meta robots among its fields cannot judge noindex.
  EXPECT_EQ(imported.at("IN-036"), (Final{{}, 0, 2, "meta robots (not in this import)"}));
}

// Each target has a single way in. No link leads to /orig, which /dup names as canonical, or to
// /landing, which /old redirects to. /nf has one nofollow link, and /behind is linked just from
// /hidden, a noindex page. The links are listed by hand, as the pages' HTML holds no anchors.
TEST(Reach, PagesOnlyACanonicalRedirectOrNofollowLinkReaches) {
  Site site;
  site.pages = {
      {"https://shop.test/", "<p>home</p>"},
      {"https://shop.test/dup", "<html><head><link rel=canonical href=/orig></head></html>"},
      {"https://shop.test/landing", "<p>l</p>"},
      {"https://shop.test/old", "", 301, {}, "https://shop.test/landing"},
      {"https://shop.test/nf", "<p>nf</p>"},
      {"https://shop.test/hidden",
       "<html><head><meta name=robots content=noindex></head><body>h</body></html>"},
      {"https://shop.test/behind", "<p>b</p>"},
  };
  site.links = {{"https://shop.test/", "https://shop.test/dup", ""},
                {"https://shop.test/", "https://shop.test/nf", "nofollow"},
                {"https://shop.test/", "https://shop.test/uncrawled", "nofollow"},
                // Sphinx's "Show Source" link: a text file, never fetched.
                {"https://shop.test/", "https://shop.test/_sources/nf.rst.txt", "nofollow"},
                {"https://shop.test/", "https://shop.test/manual.pdf?v=2", "nofollow"},
                {"https://shop.test/", "https://shop.test/hidden", ""},
                {"https://shop.test/hidden", "https://shop.test/behind", ""},
                {"https://shop.test/", "https://shop.test/old", ""}};
  auto got = testing::audit(testing::write_site("reach", site));
  // /orig is not among the site's pages; the finding is on an address known from a canonical
  // alone.
  EXPECT_EQ(evidence_of(got.at("IN-043"), "https://shop.test/orig"),
            "reached only through a canonical: no internal <a href> links to it");
  EXPECT_EQ(evidence_of(got.at("IN-045B"), "https://shop.test/landing"),
            "no internal link, reached through the redirect from https://shop.test/old");
  EXPECT_EQ(evidence_of(got.at("IN-073B"), "https://shop.test/nf"),
            "1 nofollow internal inlinks and no followed one");
  // The address was linked with nofollow but has no page, so its evidence must say that it was not
  // crawled. Just that part of the wording is held here.
  EXPECT_NE(evidence_of(got.at("IN-073B"), "https://shop.test/uncrawled").find("not crawled"),
            std::string::npos);
  // A nofollowed link to a file that is no page is no finding.
  EXPECT_EQ(evidence_of(got.at("IN-073B"), "https://shop.test/_sources/nf.rst.txt"), "");
  // The query string must not hide the file extension: "manual.pdf?v=2" is still a PDF and no
  // page.
  EXPECT_EQ(evidence_of(got.at("IN-073B"), "https://shop.test/manual.pdf?v=2"), "");
  // The link to /behind is a followed one, so this is a matter of the linking page's noindex, and
  // IN-046B must not report the same address as well.
  EXPECT_EQ(evidence_of(got.at("IN-044B"), "https://shop.test/behind"),
            "every internal link to it is on a noindex page (1 links)");
  EXPECT_EQ(evidence_of(got.at("IN-046B"), "https://shop.test/behind"), "");

  // A crawl stopped before its end has no full link graph.
  site.settings["stopped"] = "user";
  auto partial = testing::audit(testing::write_site("stopped", site));
  for (const char* id : {"IN-043", "IN-044B", "IN-045B", "IN-046B", "IN-073B"}) {
    const Final& f = partial.at(id);
    EXPECT_TRUE(f.findings.empty()) << id;
    EXPECT_EQ(f.judged, 0) << id;
    EXPECT_NE(f.needs.find("(the crawl was stopped before it ended)"), std::string::npos) << id;
  }
}

}  // namespace
}  // namespace zelto::checks::indexation
