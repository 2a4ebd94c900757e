// Canonical and base links over small stored crawls: their form, count,
// targets and attributes, and RFC 3986 references resolved through them.
#include <gtest/gtest.h>

#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

// Pastes both parts in unescaped, so callers hand over finished markup. The default body gives a
// page that is only about its head a little text.
std::string html(const std::string& head, const std::string& body = "x") {
  return "<html><head>" + head + "</head><body>" + body + "</body></html>";
}

// The href goes in exactly as given, between double quotes. An empty value, a blank or a pair of
// braces therefore reaches the page unchanged, while a double quote inside href would end the
// attribute early.
std::string canon(const std::string& href) {
  return "<link rel=canonical href=\"" + href + "\">";
}

// RFC 3986 section 5.4.1: each reference against http://a/b/c/d;p?q. The
// base reaches the canonical once as the page URL and once as a <base href>
// on a page elsewhere; a second canonical to http://x.test/ makes IN-064
// name the resolved one.
TEST(Canonicals, Rfc3986ReferencesResolveAgainstThePageAndItsBase) {
  const std::pair<const char*, const char*> refs[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g/"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q"},
      {"g#s", "http://a/b/c/g"},
      {"g?y#s", "http://a/b/c/g?y"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
  };
  const std::string base = "http://a/b/c/d;p?q";
  for (const auto& [ref, want] : refs) {
    Site site;
    std::string other = "http://a/elsewhere/page";
    site.pages = {
        {base, html(canon(ref) + canon("http://x.test/"))},
        {other, html("<base href=\"" + base + "\">" + canon(ref) + canon("http://x.test/"))}};
    auto got = testing::audit(testing::write_site("rfc3986", site));
    std::string expected =
        std::string("canonicals name different URLs: ") + want + ", http://x.test/";
    // ref is a const char*, so it is turned into a string first; comparing it with "" directly
    // would compare pointers, not text.
    if (std::string(ref).empty()) {
      // An empty href names no canonical in the HTML's resolved list: the
      // page keeps it as written.
      EXPECT_EQ(evidence_of(got.at("IN-010"), base), "canonical with empty href (HTML)");
      continue;
    }
    EXPECT_EQ(evidence_of(got.at("IN-064"), base), expected) << ref;
    EXPECT_EQ(evidence_of(got.at("IN-064"), other), expected) << "base + " << ref;
  }
}

// One crawl holds a page for each variation, and the rows below then ask several rules about the
// same page. A new variation needs its own URL, so that it does not change what an existing row
// expects.
TEST(Canonicals, FormCountAndAttributes) {
  Site site;
  // In the last page's Link header, type belongs to the canonical entry and hreflang to the
  // alternate one. The rows expect "carries type" alone, so attributes must not leak from one
  // entry to the next, and the alternate must not raise the canonical count above 2.
  site.pages = {
      {"https://shop.test/", html(canon("https://shop.test/"))},
      {"https://shop.test/rel", html(canon("/rel"))},
      {"https://shop.test/schemeless", html(canon("//shop.test/schemeless"))},
      {"https://shop.test/empty", html(canon(""))},
      {"https://shop.test/space", html(canon("https://shop.test/a b"))},
      {"https://shop.test/single", html(canon("http:/single"))},
      {"https://shop.test/mail", html(canon("mailto:x@shop.test"))},
      {"https://shop.test/braces", html(canon("https://shop.test/{{slug}}"))},
      {"https://shop.test/two", html(canon("https://shop.test/two") + canon("https://shop.test/"))},
      {"https://shop.test/attrs",
       html("<link rel=canonical href=\"https://shop.test/attrs\" hreflang=de media=print id=c>")},
      {"https://shop.test/frag", html(canon("https://shop.test/frag#top"))},
      {"https://shop.test/hdr",
       html(canon("https://shop.test/hdr")),
       200,
       {{"Link",
         "<https://shop.test/other>; rel=\"canonical\"; type=\"text/html\", "
         "<https://shop.test/de>; rel=alternate; hreflang=de"}}},
  };
  auto got = testing::audit(testing::write_site("form", site));
  // A row is a rule, a page and the full evidence text, where "" means the rule reports nothing
  // there. The IN-009 row for /space is such a case: a URL with a blank in it is malformed, which
  // IN-010 reports, but it is not relative. Lists inside the evidence are sorted, not in page
  // order: the tag has hreflang, media, id and IN-077 names hreflang, id, media.
  struct Row {
    const char* id;
    const char* url;
    const char* evidence;
  } rows[] = {
      {"IN-009", "https://shop.test/rel", "relative canonical in the HTML: /rel"},
      {"IN-009", "https://shop.test/schemeless",
       "relative canonical in the HTML: //shop.test/schemeless"},
      {"IN-009", "https://shop.test/space", ""},
      {"IN-010", "https://shop.test/empty", "canonical with empty href (HTML)"},
      {"IN-010", "https://shop.test/space",
       "canonical not a well-formed absolute URL (HTML): https://shop.test/a b"},
      {"IN-010", "https://shop.test/single",
       "canonical not a well-formed absolute URL (HTML): http:/single"},
      {"IN-010", "https://shop.test/mail",
       "canonical not a well-formed absolute URL (HTML): mailto:x@shop.test"},
      {"IN-010", "https://shop.test/braces",
       "canonical not a well-formed absolute URL (HTML): https://shop.test/{{slug}}"},
      {"IN-060", "https://shop.test/two", "2 canonical declarations (HTML and Link header)"},
      {"IN-064", "https://shop.test/two",
       "canonicals name different URLs: https://shop.test/, https://shop.test/two"},
      {"IN-060", "https://shop.test/hdr", "2 canonical declarations (HTML and Link header)"},
      {"IN-048", "https://shop.test/hdr",
       "HTML canonical https://shop.test/hdr, Link header https://shop.test/other"},
      {"IN-027", "https://shop.test/hdr",
       "canonical in HTML (https://shop.test/hdr) and in the Link header "
       "(https://shop.test/other)"},
      {"IN-076", "https://shop.test/attrs", "canonical carries hreflang, media"},
      {"IN-076", "https://shop.test/hdr", "Link header canonical carries type"},
      {"IN-082", "https://shop.test/hdr", "Link header canonical carries type"},
      {"IN-077", "https://shop.test/attrs", "canonical carries hreflang, id, media"},
      {"IN-081", "https://shop.test/frag",
       "canonical with a #fragment: https://shop.test/frag#top"},
      {"IN-052", "https://shop.test/", ""},
  };
  for (const auto& r : rows) {
    // The rule and URL are printed on failure because all rows share this one line, and a failing
    // row does not stop those after it.
    EXPECT_EQ(evidence_of(got.at(r.id), r.url), r.evidence) << r.id << " " << r.url;
  }
}

TEST(Canonicals, TargetsLoopsAndBrokenInternalUrls) {
  Site site;
  site.pages = {
      {"https://shop.test/", html(canon("https://shop.test/"), "<a href=/a>a</a>")},
      {"https://shop.test/a", html(canon("https://shop.test/b"))},
      {"https://shop.test/b", html(canon("https://shop.test/a"))},
      {"https://shop.test/to-404", html(canon("https://shop.test/gone"))},
      {"https://shop.test/gone", html("", "missing"), 404},
      {"https://shop.test/to-redirect", html(canon("https://shop.test/moved"))},
      {"https://shop.test/moved", "", 302, {}, "https://shop.test/"},
      {"https://shop.test/to-noindex", html(canon("https://shop.test/hidden"))},
      {"https://shop.test/hidden", html("<meta name=robots content=noindex>")},
      {"https://shop.test/to-elsewhere", html(canon("https://other.test/x"))},
      {"https://shop.test/to-uncrawled", html(canon("https://shop.test/never"))},
      {"https://shop.test/error", html("", "oops"), 503},
  };
  // The inlink counts expected below come from these rows, not from anchors in the pages: no
  // stored body links to /gone, /error or /down.
  site.links = {{"https://shop.test/", "https://shop.test/gone", ""},
                {"https://shop.test/a", "https://shop.test/error", ""},
                {"https://shop.test/a", "https://shop.test/error", ""},
                {"https://shop.test/", "https://shop.test/down", ""},
                // A link from another site is no internal inlink.
                {"https://other.test/x", "https://shop.test/gone", ""},
                {"https://other.test/x", "https://shop.test/down", ""}};
  // /down has no page, so its failure is known from this ledger entry alone. The stored reason
  // ends in a colon, which the evidence leaves out.
  site.ledger = {{"https://shop.test/down", "failed", "timed out:"}};
  // Appends to the ledger, so it has to follow the assignment above, which would otherwise replace
  // these entries.
  for (const auto& p : site.pages) site.ledger.emplace_back(p.url, "fetched", "");
  auto got = testing::audit(testing::write_site("targets", site));
  // The cycle is written from the page it is reported on, with that page's URL repeated at the
  // end.
  EXPECT_EQ(evidence_of(got.at("IN-011"), "https://shop.test/a"),
            "canonical cycle: https://shop.test/a -> https://shop.test/b -> https://shop.test/a");
  EXPECT_EQ(evidence_of(got.at("IN-021"), "https://shop.test/to-404"),
            "canonical target https://shop.test/gone returns 404");
  EXPECT_EQ(evidence_of(got.at("IN-019"), "https://shop.test/to-redirect"),
            "canonical target https://shop.test/moved returns 302 (a temporary redirect: RFC 6596 "
            "allows its source as a target; the list follows the tools, which flag every 3xx)");
  EXPECT_EQ(evidence_of(got.at("IN-018"), "https://shop.test/to-noindex"),
            "canonical target https://shop.test/hidden is noindex");
  EXPECT_EQ(evidence_of(got.at("IN-023"), "https://shop.test/to-elsewhere"),
            "canonical to another site: https://other.test/x");
  // The same loop seen one step at a time: the target /b has a canonical of its own that names
  // another URL, here /a itself.
  EXPECT_EQ(evidence_of(got.at("IN-022"), "https://shop.test/a"),
            "canonical to https://shop.test/b, which canonicalizes to https://shop.test/a");
  // The uncrawled target and the one on another site are not checkable.
  EXPECT_EQ(got.at("IN-021").not_checkable, 2);
  EXPECT_EQ(evidence_of(got.at("IN-001B"), "https://shop.test/gone"), "status 404, 1 inlink");
  // Both inlinks are the same pair, /a to /error, stored twice: links are counted, not distinct
  // linking pages.
  EXPECT_EQ(evidence_of(got.at("IN-001B"), "https://shop.test/error"),
            "status 503 (the server's slow-down answer, still given after the crawl asked again), "
            "2 inlinks");
  // No try count is set in this test, so 3 is what a stored failure shows by itself; the next test
  // stores 5 and expects 5.
  EXPECT_EQ(evidence_of(got.at("IN-001B"), "https://shop.test/down"),
            "no answer: timed out (3 tries), 1 inlink");
  // The 503 is listed alone: the 404, the 302 and the URL that gave no answer do not belong to
  // this rule.
  EXPECT_EQ(testing::urls(got.at("IN-120")), (std::vector<std::string>{"https://shop.test/error"}));
}

TEST(Canonicals, FailedUrlsNameTheTriesTheCrawlStored) {
  Site site;
  site.pages = {{"https://shop.test/", html("", "<a href=/down>d</a>")}};
  site.links = {{"https://shop.test/", "https://shop.test/down", ""}};
  // The failure is stored with an empty reason, so the evidence falls back to the word "failed".
  site.ledger = {{"https://shop.test/", "fetched", ""}, {"https://shop.test/down", "failed", ""}};
  // The run is written first and its path kept, because the try count has to be changed in the
  // stored database before the audit reads it.
  auto run = testing::write_site("tries", site);
  {
    sql::Db db(run / "crawl.sqlite");
    db.execute("UPDATE urls SET tries=5 WHERE url='https://shop.test/down'");
    // Without the commit, the audit, which is given just the run's path, could miss the new count.
    db.commit();
  }
  auto got = testing::audit(run);
  EXPECT_EQ(evidence_of(got.at("IN-001B"), "https://shop.test/down"),
            "no answer: failed (5 tries), 1 inlink");
}

// A page's use of a resource is an inlink of it: a broken image,
// stylesheet, @import or script is reported with the page (or stylesheet)
// that loads it and how, as gtk-doc's missing figures and a theme's missing
// print stylesheet are.
TEST(Canonicals, BrokenResourcesNameThePagesThatLoadThem) {
  const std::string S = "https://shop.test";
  Site site;
  // /images/nope.png is used in two ways, by an img on the home page and by a srcset on /guide.
  // /x.png and /site.css answer 200, so they must stay out of the findings although pages load
  // them.
  site.pages = {
      {S + "/", html("<link rel=\"stylesheet\" href=\"site.css\"><script src=\"app.js\"></script>",
                     "<img src=\"images/nope.png\" alt=\"\"><a href=\"/guide\">guide</a>")},
      {S + "/guide", html("",
                          "<picture><source srcset=\"images/nope.png 1x, x.png 2x\">"
                          "<img src=x.png alt=\"\"></picture>")},
      {S + "/site.css", "@import url(\"print.css\");\nbody{color:#222}", 200, {}, "", "text/css"},
      {S + "/images/nope.png", "", 404, {}, "", "text/html"},
      {S + "/print.css", "", 404, {}, "", "text/html"},
      {S + "/app.js", "", 404, {}, "", "text/html"},
      {S + "/x.png", "", 200, {}, "", "image/png"},
  };
  site.links = {{S + "/", S + "/guide", ""}};
  for (const auto& p : site.pages) site.ledger.emplace_back(p.url, "fetched", "");
  auto run = testing::write_site("resources-broken", site);
  {
    sql::Db db(run / "crawl.sqlite");
    // Each pair is the loader and what it loads, as paths under S. The loader may be a stylesheet,
    // as in the last pair.
    for (const auto& [page, url] :
         std::vector<std::pair<std::string, std::string>>{{"/", "/site.css"},
                                                          {"/", "/app.js"},
                                                          {"/", "/images/nope.png"},
                                                          {"/guide", "/images/nope.png"},
                                                          {"/guide", "/x.png"},
                                                          {"/site.css", "/print.css"}}) {
      // The row says who loads what but not how, so the bodies above carry the matching img,
      // script and @import.
      db.execute("INSERT INTO resources(page, url) VALUES(?, ?)", {S + page, S + url});
    }
    db.commit();
  }
  auto got = testing::audit(run);
  const Final& f = got.at("IN-001B");
  // The findings come sorted by URL, not in the order the pages were stored.
  EXPECT_EQ(testing::urls(f),
            (std::vector<std::string>{S + "/app.js", S + "/images/nope.png", S + "/print.css"}));
  EXPECT_EQ(evidence_of(f, S + "/images/nope.png"),
            "status 404, loaded as an image by 2 pages, first " + S + "/");
  EXPECT_EQ(evidence_of(f, S + "/app.js"),
            "status 404, loaded as a script by 1 page, first " + S + "/");
  // The loader is counted as a stylesheet rather than a page, and it is /site.css that is named,
  // not the home page that uses it.
  EXPECT_EQ(evidence_of(f, S + "/print.css"),
            "status 404, loaded as an @import by 1 stylesheet, first " + S + "/site.css");
}

TEST(BaseElement, MalformedRepeatedDisagreeingAndElsewhere) {
  Site site;
  // The home page is the control: its base is its own address, so it changes nothing. The base of
  // /blank is two spaces, which counts as empty, and that of /nohost has one slash after the
  // scheme and so no host.
  site.pages = {
      {"https://shop.test/", html("<base href=\"https://shop.test/\">")},
      {"https://shop.test/blank", html("<base href=\"  \">")},
      {"https://shop.test/js", html("<base href=\"javascript:void(0)\">")},
      {"https://shop.test/nohost", html("<base href=\"http:/x/\">")},
      {"https://shop.test/two", html("<base href=\"/a/\"><base href=\"/b/\">")},
      {"https://shop.test/dir/page", html("<base href=\"https://cdn.test/dir/\">")},
      {"https://shop.test/dir/frag",
       html("<base href=\"https://shop.test/dir/\">", "<a href=#top>t</a><a href=#!x>x</a>")},
  };
  auto got = testing::audit(testing::write_site("base", site));
  EXPECT_EQ(evidence_of(got.at("IN-090"), "https://shop.test/blank"), "base href is empty");
  EXPECT_EQ(evidence_of(got.at("IN-090"), "https://shop.test/js"),
            "base href with scheme javascript: javascript:void(0)");
  EXPECT_EQ(evidence_of(got.at("IN-090"), "https://shop.test/nohost"),
            "base href is not a URL: http:/x/");
  EXPECT_EQ(evidence_of(got.at("IN-059"), "https://shop.test/two"), "2 base elements");
  // The hrefs are quoted as written, not resolved against the page.
  EXPECT_EQ(evidence_of(got.at("IN-063"), "https://shop.test/two"),
            "base elements with different hrefs: /a/, /b/");
  // The folder path is /dir/ on both sides; the host alone makes this base send relative links
  // elsewhere.
  EXPECT_EQ(evidence_of(got.at("IN-109"), "https://shop.test/dir/page"),
            "base href https://cdn.test/dir/ sends relative links to https://cdn.test/dir/, not "
            "the page's own folder /dir/");
  EXPECT_EQ(evidence_of(got.at("IN-109"), "https://shop.test/dir/frag"),
            "base href https://shop.test/dir/: the page's 1 #fragment links resolve to "
            "https://shop.test/dir/, not to this page");
  EXPECT_EQ(evidence_of(got.at("IN-109"), "https://shop.test/"), "");
}

}  // namespace
}  // namespace zelto::checks::indexation
