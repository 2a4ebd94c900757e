// The checks that compare pages with one another after the page pass:
// pagination series, robots-blocked page resources, analytics ids and GET
// search forms, each over a small stored crawl audited by the driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "audit/groups/indexation/frame.h"
#include "audit/groups/indexation/tables.h"
#include "core/robots_dates.h"
#include "core/text.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::Page;
using testing::Site;

// The origin has no trailing slash, so tests write S + "/path". Markup mostly uses root-relative
// hrefs, which the checks resolve against the page URL, and that is why the expected evidence
// spells out the absolute form.
const std::string S = "https://s.test";

// The result is never empty, not even for page(""), so write_site stores a body for such a page.
// With the default body it carries no link, form, image or id, which makes it the neutral page of
// these tests. The fixed title means that a test counting titles starts from one.
std::string page(const std::string& head, const std::string& body = "<p>x</p>") {
  return "<!DOCTYPE html><html lang=en><head><title>t</title>" + head + "</head><body>" + body +
         "</body></html>";
}

// (url, evidence) of every finding, in order.
std::vector<std::pair<std::string, std::string>> pairs(const Final& f) {
  // The order of the findings is kept, so a comparison with a Pairs literal also pins the order in
  // which a check reports its pages.
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& x : f.findings) out.emplace_back(x.url, x.evidence);
  return out;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The one walk that gathers a page's marks agrees with the XPath queries
// it stands for, on pages nested deep, with stray elements and odd case.
TEST(Marks, OneWalkAgreesWithTheQueries) {
  // The 300 divs are left open on purpose: the parser has to close them itself, and the one link
  // ends up 300 levels down, where a walk that limits its depth would lose it.
  const std::string deep = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "<div>";
    return s + "<a href=/deep id=bottom>d</a>";
  }();
  // The first page packs the odd cases together: rel values in mixed case or with a trailing
  // space, attributes that are missing or blank, a link and a title inside svg, and meta and link
  // elements in the body. The second has no html or body tag at all, and the third holds the deep
  // nesting.
  const std::vector<std::string> pages = {
      page(
          "<link rel=NEXT href=/2><link rel='next ' href=/x><link rel=Prev href=/0>"
          "<link rel=next><base href=' '><base href=' /b/ '><base href=/c/>"
          "<link rel='alternate STYLESHEET' href=/s.css><link rel=preload href=/p.css>",
          "<a href=#top name=top>t</a><a>no href</a><p id=p1><img src=/i.png><img>"
          "<script src=/j.js></script><script>x()</script><form><input name=q></form>"
          "<svg id=s><a href=/svg>in svg</a><title>t</title></svg>"
          "<meta name=Viewport content='width=device-width'><meta name=RATING content=adult>"
          "<meta name=rating><meta name=fragment content=!>"
          "<link rel=alternate hreflang=de href=/de/><link hreflang=fr><link href=/x hreflang=''>"),
      "<p id=x>text only<a href='a b' name=n id=y>",
      "<html><body>" + deep + "</body></html>",
  };
  for (const auto& html : pages) {
    Doc d = crawl::parse_decoded_html(html);
    Marks m = marks_of(d);
    // Ids and anchor names come from two attributes, and the walk need not meet them in the order
    // the union query returns. Sorting both sides compares them as multisets, so a value lost or
    // listed twice still fails.
    auto sorted = [](std::vector<std::string> v) {
      std::sort(v.begin(), v.end());
      return v;
    };
    // No sorting here: hrefs, next and prev have to come out in the same order as the queries give
    // them, because later checks treat the first rel=next as special.
    EXPECT_EQ(m.hrefs, d.root().xpath_strings("//a/@href")) << html;
    EXPECT_EQ(m.next, relnp(d, "next")) << html;
    EXPECT_EQ(m.prev, relnp(d, "prev")) << html;
    EXPECT_EQ(sorted(m.ids), sorted(d.root().xpath_strings("//@id | //a/@name"))) << html;
    // The walk files resources by position: m.res[i] belongs to RES[i]. A reordered table without
    // a matching walk would show up here as one kind holding another's URLs.
    for (std::size_t i = 0; i < RES.size(); ++i) {
      EXPECT_EQ(m.res[i], d.root().xpath_strings(RES[i].xpath)) << html << " " << RES[i].kind;
    }
    EXPECT_EQ(m.forms.size(), d.root().xpath("//form").size()) << html;
    EXPECT_EQ(m.titles, d.root().xpath(TITLE).size()) << html;
    // The spaces put around @rel make the test match a whole token: "x canonical" becomes " x
    // canonical " and matches, while "canonicals" does not. The translate call lowers only the
    // letters of the word, which is all the comparison needs.
    EXPECT_EQ(m.canonicals, d.root().xpath("//link[contains(concat(' ',translate(@rel,'CANONICAL',"
                                           "'canonical'),' '),' canonical ')]"))
        << html;
    // A meta without a content attribute is skipped on the walk's side, since the query for
    // @content returns nothing for it. On the first page "rating" therefore gives just "adult",
    // although two metas bear that name.
    for (std::string name : {"viewport", "rating", "fragment"}) {
      std::vector<std::string> contents;
      for (const auto& [n, c] : m.metas) {
        if (n == name && c) contents.push_back(*c);
      }
      // XPath 1.0 has no lower-case function, so the query is built from the name in both cases:
      // translate(@name,'VIEWPORT','viewport')='viewport' matches name=Viewport.
      std::string upper = name;
      for (auto& ch : upper) ch = static_cast<char>(std::toupper(ch));
      EXPECT_EQ(contents, d.root().xpath_strings("//meta[translate(@name,'" + upper + "','" + name +
                                                 "')='" + name + "']/@content"))
          << html << " " << name;
    }
    // An alternate needs both attributes to be present, but hreflang may be empty. Of the three
    // candidates on the first page, the one for /de/ and the one with hreflang='' are kept, and
    // the one without an href is dropped.
    std::vector<std::string> alternates;
    for (const auto& a : m.hreflangs) alternates.push_back(a.href + " " + a.hreflang + " " + a.rel);
    std::vector<std::string> want;
    for (const Node& l : d.root().xpath("//link[@hreflang][@href]")) {
      want.push_back(l.get("href") + " " + l.get("hreflang") + " " + l.get("rel"));
    }
    EXPECT_EQ(alternates, want) << html;
    // The base in force is the first one whose href is not blank, trimmed. From ' ', ' /b/ ' and
    // /c/ the first page gets /b/; on a page without a base both sides stay empty.
    std::string base;
    for (const auto& h : d.root().xpath_strings("//base/@href")) {
      if (!strip(h).empty()) {
        base = strip(h);
        break;
      }
    }
    EXPECT_EQ(m.base, base) << html;
  }
}

// One stored crawl feeds six checks, so a page added for one of them may also change the findings
// or judged counts of the others. The same site is then audited again as a stopped crawl.
TEST(Pagination, TargetsChainsReciprocityAndOrphans) {
  Site site;
  site.settings["robots_txt"] = "User-agent: *\nDisallow: /private/\n";
  site.pages = {
      {S + "/", page("")},
      // A series: page 2 canonicalises to page 1, names page 3 (a 404)
      // only in markup and its rel=prev is answered by page 1's rel=next.
      {S + "/blog/", page("<link rel=next href=/blog/page/2/>", "<a href=/blog/page/2/>older</a>")},
      {S + "/blog/page/2/",
       page("<link rel=canonical href=" + S +
                "/blog/><link rel=PREV href=/blog/><link rel=Next href=/blog/page/3/>",
            "<a href=/blog/>newer</a>")},
      {S + "/blog/page/3/", page("<link rel=canonical href=/blog/page/1/>"), 404},
      // Two pages naming each other as next, neither answering with prev.
      {S + "/a/", page("<link rel=next href=/b/>", "<a href=/b/>b</a>")},
      {S + "/b/", page("<link rel=next href=/a/>", "<a href=/a/>a</a>")},
      {S + "/self/", page("<link rel=next href=/self/>", "<a href=/self/>me</a>")},
      // Targets that are disallowed, or known only from markup or a sitemap.
      {S + "/x/", page("<link rel=next href=/private/page/2><link rel=next href=/x/page/5/>",
                       "<a href=/private/page/2>2</a><a href='/list?page=4'>4</a>")},
      {S + "/list?page=4", page(""), 500},
      // A rel of several tokens names each of them; rel=next on an <a> is
      // no pagination link.
      {S + "/tokens/",
       page("<link rel='next nofollow' href=/nowhere/page/2/>", "<a rel=next href=/n/>n</a>")},
  };
  // The link graph is written by hand and write_site does not derive it from the markup, so the
  // two have to be kept in step. The inlink counts of IN-107 rest on these rows: /blog/page/2/ and
  // /list?page=4 have an internal inlink, /blog/page/3/ has none.
  site.links = {{S + "/", S + "/blog/", ""},
                {S + "/blog/", S + "/blog/page/2/", ""},
                {S + "/blog/page/2/", S + "/blog/", ""},
                {S + "/", S + "/a/", ""},
                {S + "/a/", S + "/b/", ""},
                {S + "/b/", S + "/a/", ""},
                {S + "/", S + "/x/", ""},
                {S + "/x/", S + "/list?page=4", ""},
                // A link from another site is no internal inlink.
                {"https://elsewhere.example/", S + "/news/page/7/", ""}};
  // Each pair is the listed URL, then the sitemap that lists it. Neither URL is a stored page.
  // Only /news/page/7/ looks paginated, so /news/ leads to no finding although nothing links to
  // it.
  site.sitemap = {{S + "/news/page/7/", S + "/sitemap.xml"}, {S + "/news/", S + "/sitemap.xml"}};
  auto got = testing::audit(testing::write_site("pagination", site));

  // Several bad targets of one page are joined in one finding. The list covers plain <a href>
  // targets too, such as /list?page=4. /x/page/5/ is left out because the crawl has no answer for
  // it; it surfaces under IN-107 instead.
  EXPECT_EQ(
      pairs(got.at("IN-098")),
      (Pairs{{S + "/blog/page/2/", S + "/blog/page/3/ returns 404"},
             {S + "/x/", S + "/private/page/2 is disallowed; " + S + "/list?page=4 returns 500"}}));
  EXPECT_EQ(got.at("IN-098").needs, "raw HTML + responses");
  // Only paginated pages are judged; page 3's 404 and page 4's 500 answers
  // are no pages.
  EXPECT_EQ(got.at("IN-099"),
            (Final{{{S + "/blog/page/2/", "page 2 canonicalizes to page 1 (" + S + "/blog/)", {}}},
                   1,
                   0,
                   "responses"}));
  // Steps are counted in links followed: /a/ to /b/ to /a/ is 2, and a page naming itself is 1.
  // The walk from /blog/ passes page 2 and ends at page 3, which names no next page, so it closes
  // no loop.
  EXPECT_EQ(pairs(got.at("IN-103")),
            (Pairs{{S + "/a/", "rel=next chain returns to " + S + "/a/ after 2 steps"},
                   {S + "/b/", "rel=next chain returns to " + S + "/b/ after 2 steps"},
                   {S + "/self/", "rel=next chain returns to " + S + "/self/ after 1 steps"}}));
  // They are /blog/, /blog/page/2/, /a/, /b/, /self/, /x/ and /tokens/. The last counts because of
  // its link element with rel='next nofollow', not because of its <a rel=next>.
  EXPECT_EQ(got.at("IN-103").judged, 7);  // the pages with a first rel=next
  // Page 3 answers 404 (IN-098): its error page is not asked for a rel=prev.
  EXPECT_EQ(pairs(got.at("IN-105")),
            (Pairs{{S + "/a/", "rel=next " + S + "/b/ has no rel=prev back"},
                   {S + "/b/", "rel=next " + S + "/a/ has no rel=prev back"},
                   {S + "/self/", "rel=next " + S + "/self/ has no rel=prev back"}}));
  // Only a page's first rel=next is compared with its own <a href> links. /x/ passes because its
  // first one, /private/page/2, is linked in the body; its second, /x/page/5/, has no link and is
  // still not reported.
  EXPECT_EQ(pairs(got.at("IN-104")),
            (Pairs{{S + "/blog/page/2/", "rel=next " + S + "/blog/page/3/ with no <a href> to it"},
                   {S + "/tokens/", "rel=next " + S + "/nowhere/page/2/ with no <a href> to it"}}));
  // Page 3 was fetched, so its evidence stops at the inlink count, while the four URLs without a
  // stored response get the longer text. /news/page/7/ stays at 0 inlinks despite the row from
  // elsewhere.example.
  EXPECT_EQ(pairs(got.at("IN-107")),
            (Pairs{{S + "/blog/page/3/", "paginated URL with 0 internal <a href> inlinks"},
                   {S + "/news/page/7/",
                    "paginated URL with 0 internal <a href> inlinks; known only from rel=next/prev "
                    "or the sitemap, so the crawl never fetched it"},
                   {S + "/nowhere/page/2/",
                    "paginated URL with 0 internal <a href> inlinks; known only from rel=next/prev "
                    "or the sitemap, so the crawl never fetched it"},
                   {S + "/private/page/2",
                    "paginated URL with 0 internal <a href> inlinks; known only from rel=next/prev "
                    "or the sitemap, so the crawl never fetched it"},
                   {S + "/x/page/5/",
                    "paginated URL with 0 internal <a href> inlinks; known only from rel=next/prev "
                    "or the sitemap, so the crawl never fetched it"}}));

  // A stopped crawl has no full link graph: IN-107 judges nothing.
  site.settings["stopped"] = "user";
  // write_site makes a new folder for each call, so this second crawl shares nothing on disk with
  // the first. The only change to the site is the "stopped" setting.
  auto stopped = testing::audit(testing::write_site("pagination-stopped", site));
  const Final& partial = stopped.at("IN-107");
  EXPECT_TRUE(partial.findings.empty());
  EXPECT_EQ(partial.judged, 0);
  // URLs that cannot be judged are counted apart from judged ones rather than passed as sound, and
  // the needs text gives the reason.
  EXPECT_EQ(partial.not_checkable, 6);
  EXPECT_EQ(partial.needs, "links + raw HTML + sitemaps (the crawl was stopped before it ended)");
}

// A rel is a set of tokens in any letter case, and HTML names "previous"
// a synonym of "prev": a documentation generator that links back with
// rel="previous" writes a sound series.
TEST(Pagination, BackLinksAreReadAsRelTokens) {
  // "preview" and "previously" begin with "prev", so a check that compared prefixes or searched
  // for a substring would wrongly accept them. "index prev" and "next start" fail a check that
  // compares the whole attribute.
  struct Row {
    const char* next_rel;  // page 1's rel to page 2
    const char* back_rel;  // page 2's rel back to page 1
    bool flagged;          // IN-105 on page 1
  } rows[] = {
      {"next", "prev", false},       {"next", "previous", false},   {"next", "Previous", false},
      {"next", " prev ", false},     {"next", "index prev", false}, {"next", "preview", true},
      {"next", "previously", true},  {" Next ", "previous", false}, {" Next ", "author", true},
      {"next start", "PREV", false},
  };
  for (const auto& r : rows) {
    // A new site per row keeps the rows independent. The folder name is the same for all of them,
    // and the counter inside write_site keeps the folders apart.
    Site site;
    site.pages = {
        {S + "/1/", page(std::string("<link rel=\"") + r.next_rel + "\" href=/2/>")},
        {S + "/2/", page(std::string("<link rel=\"") + r.back_rel + "\" href=/1/>")},
    };
    auto got = testing::audit(testing::write_site("rel-tokens", site));
    const std::string why = std::string(r.next_rel) + " / " + r.back_rel;
    // Page 2 is expected to have no finding in any row. Where its rel is a back link, page 1's
    // next answers it, and where it is not, page 2 has no pagination link to be answered.
    const Pairs expected =
        r.flagged ? Pairs{{S + "/1/", "rel=next " + S + "/2/ has no rel=prev back"}} : Pairs{};
    EXPECT_EQ(pairs(got.at("IN-105")), expected) << why;
    // Both pages are judged even in the rows where page 2 names no neighbour at all, so the count
    // does not depend on the rel values.
    EXPECT_EQ(got.at("IN-105").judged, 2) << why;
  }
}

// A page may name its neighbours in its Link response header instead of
// link elements: a back link there answers a link element's, both ways;
// one to another page, or of the wrong rel, answers nothing.
TEST(Pagination, BackLinksAreReadFromTheLinkHeaderToo) {
  const std::string no_prev = "rel=next " + S + "/2/ has no rel=prev back";
  // Reciprocity runs in both directions: a rel=prev on page 2 wants a rel=next on page 1, just as
  // a rel=next wants a rel=prev.
  const std::string no_next = "rel=prev " + S + "/1/ has no rel=next back";
  // An empty evidence string means that no finding is expected, which is what evidence_of returns
  // for a URL without one. The headers are stored as name and value pairs beside the page's
  // markup.
  struct Row {
    const char* why;
    std::string head1, head2;  // link elements of pages 1 and 2
    std::vector<std::pair<std::string, std::string>> headers1, headers2;
    std::string evidence1, evidence2;  // IN-105 on pages 1 and 2
  } rows[] = {
      {"a back link in page 2's header",
       "<link rel=next href=/2/>",
       "",
       {},
       {{"Link", "</1/>; rel=\"prev\""}},
       "",
       ""},
      {"a forward link in page 1's header",
       "",
       "<link rel=prev href=/1/>",
       {{"Link", "<https://s.test/2/>; rel=next"}},
       {},
       "",
       ""},
      {"a back link written previous among other entries",
       "<link rel=next href=/2/>",
       "",
       {},
       {{"Link", "</style.css>; rel=preload, </1/>; rel=\"previous\""}},
       "",
       ""},
      {"a back link in page 2's header to another page",
       "<link rel=next href=/2/>",
       "",
       {},
       {{"Link", "</3/>; rel=\"prev\""}},
       no_prev,
       ""},
      {"no back link at all", "", "<link rel=prev href=/1/>", {}, {}, "", no_next},
      {"page 2's header naming page 1 as its next",
       "<link rel=next href=/2/>",
       "",
       {},
       {{"Link", "</1/>; rel=\"next\""}},
       no_prev,
       "rel=next " + S + "/1/ has no rel=prev back"},
  };
  // In the last row the header does two things: it fails to answer page 1, and it is itself a link
  // to be answered. Page 1 names page 2 as next, not as prev, so both pages are flagged.
  for (const auto& r : rows) {
    Site site;
    site.pages = {
        {S + "/1/", page(r.head1), 200, r.headers1},
        {S + "/2/", page(r.head2), 200, r.headers2},
    };
    auto got = testing::audit(testing::write_site("rel-header", site));
    EXPECT_EQ(testing::evidence_of(got.at("IN-105"), S + "/1/"), r.evidence1) << r.why;
    EXPECT_EQ(testing::evidence_of(got.at("IN-105"), S + "/2/"), r.evidence2) << r.why;
  }
}

// The home page names /2/, /3/ and /2/ again. /3/ answers, so the evidence names /2/ twice:
// repeated links are not merged. /4/ and /5/ answer each other, and /gone/ is not stored, so it is
// not blamed for a missing back link.
TEST(Pagination, ReciprocityJudgesEveryLinkAndNamesTwo) {
  Site site;
  site.pages = {
      {S + "/", page("<link rel=next href=/2/><link rel=next href=/3/><link rel=next href=/2/>")},
      {S + "/2/", page("")},
      {S + "/3/", page("<link rel=prev href=/>")},
      {S + "/4/", page("<link rel=prev href=/5/><link rel=next href=/gone/>")},
      {S + "/5/", page("<link rel=next href=/4/>")},
  };
  auto got = testing::audit(testing::write_site("reciprocity", site));
  EXPECT_EQ(pairs(got.at("IN-105")),
            (Pairs{{S + "/", "rel=next " + S + "/2/ has no rel=prev back; rel=next " + S +
                                 "/2/ has no rel=prev back"}}));
  // All five pages count, including /2/, which has no pagination link of its own.
  EXPECT_EQ(got.at("IN-105").judged, 5);
  // Only the first rel=next is walked and judged for its <a href>.
  EXPECT_EQ(pairs(got.at("IN-104")),
            (Pairs{{S + "/", "rel=next " + S + "/2/ with no <a href> to it"},
                   {S + "/4/", "rel=next " + S + "/gone/ with no <a href> to it"},
                   {S + "/5/", "rel=next " + S + "/4/ with no <a href> to it"}}));
  // The judged pages are the home page, /4/ and /5/. /2/ names no neighbour and /3/ has only a
  // rel=prev.
  EXPECT_EQ(got.at("IN-104").judged, 3);
}

// A walk closes on the first URL it passes twice and gives up after 199
// steps: a ring of 199 pages closes on its last step, one of 200 never.
TEST(Pagination, LoopsAreFoundWithinTheWalksCap) {
  // A loop need not lead back to the page where the walk began: /c1/ goes to /c2/, /c3/ and /c2/
  // again, so it closes after 3 steps on /c2/ and never sees /c1/ a second time.
  Site site;
  site.pages = {{S + "/", page("")},
                {S + "/c1/", page("<link rel=next href=/c2/>")},
                {S + "/c2/", page("<link rel=next href=/c3/>")},
                {S + "/c3/", page("<link rel=next href=/c2/>")}};
  // Page i names page i + 1 as next, and the remainder sends the last one back to page 0. With n =
  // 199, r198 names r0. The pages are appended to the captured site, so both rings share one crawl
  // with the /c pages.
  auto ring = [&](const std::string& name, int n) {
    for (int i = 0; i < n; ++i) {
      site.pages.push_back(
          {S + "/" + name + std::to_string(i),
           page("<link rel=next href=/" + name + std::to_string((i + 1) % n) + ">")});
    }
  };
  ring("r", 199);
  ring("z", 200);
  auto got = testing::audit(testing::write_site("loops", site));
  const Final& f = got.at("IN-103");
  // Judged are the three /c pages and both rings, 402 in all. The home page has no rel=next and is
  // left out, while the pages of the longer ring count as judged although their walks give up.
  EXPECT_EQ(f.judged, 3 + 199 + 200);
  // This has to be an ASSERT: the lines below index the findings directly and would read past the
  // end of a shorter list.
  ASSERT_EQ(f.findings.size(), 3u + 199u);
  EXPECT_EQ(pairs(f)[0],
            std::make_pair(S + "/c1/", "rel=next chain returns to " + S + "/c2/ after 3 steps"));
  EXPECT_EQ(pairs(f)[1],
            std::make_pair(S + "/c2/", "rel=next chain returns to " + S + "/c2/ after 2 steps"));
  EXPECT_EQ(pairs(f)[2],
            std::make_pair(S + "/c3/", "rel=next chain returns to " + S + "/c3/ after 2 steps"));
  EXPECT_EQ(pairs(f)[3],
            std::make_pair(S + "/r0", "rel=next chain returns to " + S + "/r0 after 199 steps"));
  // A walk from a page of the 200 ring would need its 200th step to come back to the start, one
  // more than the cap allows, so none of that ring may appear.
  for (const auto& x : f.findings) EXPECT_EQ(x.url.find(S + "/z"), std::string::npos) << x.url;
}

TEST(BlockedResources, EachKindAskedOfItsOwnAgent) {
  Site site;
  // Googlebot-Image has a group of its own that lets images in.
  site.settings["robots_txt"] =
      "User-agent: Googlebot-Image\nAllow: /\n\nUser-agent: *\nDisallow: /private/\n";
  // Four local script tags name three distinct files, as b.js is included twice. The script on
  // cdn.example is on another host, to which this robots.txt does not apply. The preload link is
  // no stylesheet, whereas 'Preload Stylesheet' holds that token in mixed case, so one css file
  // remains.
  const std::string res =
      "<link rel='Preload Stylesheet' href=/private/a.css>"
      "<link rel=preload as=style href=/private/p.css>"
      "<script src=/private/z.js></script><script src=/private/b.js></script>"
      "<script src=/private/b.js></script><script src='/private/m.js'></script>"
      "<script src=https://cdn.example/private/x.js></script>";
  site.pages = {
      {S + "/", page("", "<img src=/private/a.png><img src=' '>")},
      {S + "/shop/", page(res)},
      {S + "/hidden/", page("<meta name=robots content=noindex>" + res)},
  };
  auto got = testing::audit(testing::write_site("resources", site));
  // /private/a.png would fall under the rule for *, but images are asked of Googlebot-Image, whose
  // own group replaces that one and allows everything. Hence two judged pages and no finding.
  EXPECT_EQ(got.at("IN-030"), (Final{{}, 2, 0, "raw HTML + robots.txt"}));
  // Googlebot has no group here and falls back to *. The file named first is first by URL, not by
  // place in the page: z.js comes earlier in the markup, yet b.js is reported.
  EXPECT_EQ(
      pairs(got.at("IN-031")),
      (Pairs{{S + "/shop/", "3 js files disallowed for Googlebot, first " + S + "/private/b.js"}}));
  EXPECT_EQ(pairs(got.at("IN-032")),
            (Pairs{{S + "/shop/",
                    "1 css files disallowed for Googlebot, first " + S + "/private/a.css"}}));
  EXPECT_EQ(got.at("IN-032").judged, 2);  // the noindex page is not judged

  // Without a kept robots.txt nothing can be judged.
  site.settings["robots_txt"] = std::nullopt;
  // Both settings are set to null rather than erased, because write_site starts from its own
  // defaults for these two keys and would put them back.
  site.settings["robots_status"] = std::nullopt;
  auto bare = testing::audit(testing::write_site("resources-bare", site));
  // The two indexable pages move from judged to not checkable; the noindex page is in neither
  // count.
  EXPECT_EQ(bare.at("IN-031"),
            (Final{{}, 0, 2, "raw HTML + robots.txt (robots.txt not kept by this crawl)"}));
}

TEST(Analytics, IdsAndLoadersPerPage) {
  // ga is the evidence expected from IN-016B and gtm that from IN-017B; an empty string expects no
  // finding. Two different ids on a page are listed, while one id is reported only when it is
  // loaded more than once. In the second case the config call is a third mention of the id but not
  // a load, so the count stays 2.
  struct Case {
    const char* why;
    std::string html;
    std::string ga, gtm;
  } cases[] = {
      {"a measurement and a property id",
       page("<script "
            "src='https://www.googletagmanager.com/gtag/js?id=G-ABCDEF1'></"
            "script>\n<script>gtag('config', 'UA-12345-1');</script>"),
       "2 Google Analytics IDs: G-ABCDEF1, UA-12345-1", ""},
      {"one id whose script is included twice",
       page("<script src='/gtag/js?id=G-ABCDEF1'></script>\n<script "
            "src='/gtag/js?id=G-ABCDEF1'></script>\n<script>gtag(\"config\", "
            "\"G-ABCDEF1\")</script>"),
       "Google Analytics G-ABCDEF1 loaded 2 times", ""},
      {"an id too short for GA_ID is still counted by its loader",
       page("<script src='/gtag/js?id=G-ABC12'></script><script "
            "src='/gtag/js?id=G-ABC12'></script>"),
       "Google Analytics G-ABC12 loaded 2 times", ""},
      {"two container snippets of one id",
       page("<script>(window,document,'script','dataLayer','GTM-K7QX2L');</"
            "script>\n<script>(window,document,'script','dataLayer','GTM-K7QX2L');</script>"),
       "", "Tag Manager GTM-K7QX2L loaded 2 times"},
      {"two containers on one minified line",
       page("<script>x('GTM-AAAA11');y('GTM-BBBB22')</script>"), "",
       "2 Tag Manager IDs: GTM-AAAA11, GTM-BBBB22"},
      {"lower case, glued and short ids are no ids",
       page("", "<p>g-abcdef1 XG-ABCDEF1 G-ABC12 GTM-ABC UA-123-1</p>"), "", ""},
      {"ids that no tag loads twice", page("<script>gtag('config','G-ABCDEF1')</script>"), "", ""},
  };
  // Pages that carry no id at all, whatever has the shape of one; and pages
  // that load or configure one.
  struct Tagged {
    const char* why;
    std::string html;
    bool tagged;
  } tagged[] = {
      {"gtk-doc's anchors and links to GLib's flags",
       page("<link rel=\"next\" href=\"glib-Simple-XML-Subset-Parser.html#G-MARKUP-ERROR:CAPS\">",
            "<table class=\"informaltable\"><tr><td class=\"function_name\"><a class=\"link\" "
            "href=\"gobject-Signals.html#G-SIGNAL-RUN-FIRST:CAPS\" title=\"G_SIGNAL_RUN_FIRST\">"
            "G_SIGNAL_RUN_FIRST</a></td></tr></table>\n<div class=\"refsect2\">"
            "<a name=\"G-VARIANT-TYPE-BOOLEAN:CAPS\"></a><h3>G_VARIANT_TYPE_BOOLEAN</h3>\n"
            "<p>See <a href=\"glib-Dynamic-Loading-of-Modules.html#G-MODULE-SUFFIX:CAPS\">"
            "G_MODULE_SUFFIX</a> and G-RESOURCE-ERROR.</p></div>"),
       false},
      {"an id named in the text", page("", "<p>Your measurement id looks like G-ABCDEF1.</p>"),
       false},
      {"a measurement-id field",
       page("<script>window.site = {\"measurementId\": \"G-ABCDEF1\"};</script>"), true},
      {"the container's noscript frame",
       page("",
            "<noscript><iframe src=\"https://www.googletagmanager.com/ns.html?id=GTM-K7QX2L\" "
            "height=\"0\" width=\"0\"></iframe></noscript>"),
       true},
  };
  // The home page carries no id and comes first. The rows follow as /p0 to /p6 and /t0 to /t3, so
  // a URL in a failure leads back to its row.
  Site site;
  site.pages.push_back({S + "/", page("")});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    site.pages.push_back({S + "/p" + std::to_string(i), cases[i].html});
  }
  for (std::size_t i = 0; i < std::size(tagged); ++i) {
    site.pages.push_back({S + "/t" + std::to_string(i), tagged[i].html});
  }
  auto got = testing::audit(testing::write_site("analytics", site));
  // Returns the evidence of the first finding on the page, or an empty string when the check has
  // nothing to say about it.
  auto evidence = [&](const char* id, const std::string& u) {
    for (const auto& f : got.at(id).findings) {
      if (f.url == u) return f.evidence;
    }
    return std::string();
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string u = S + "/p" + std::to_string(i);
    EXPECT_EQ(evidence("IN-016B", u), cases[i].ga) << cases[i].why;
    EXPECT_EQ(evidence("IN-017B", u), cases[i].gtm) << cases[i].why;
  }
  // Even the rows with a real id expect nothing here, since both checks report only several ids or
  // repeated loading. Whether a page counts as carrying an id shows in IN-018B below.
  for (std::size_t i = 0; i < std::size(tagged); ++i) {
    std::string u = S + "/t" + std::to_string(i);
    EXPECT_EQ(evidence("IN-016B", u), "") << tagged[i].why;
    EXPECT_EQ(evidence("IN-017B", u), "") << tagged[i].why;
  }
  // Twelve pages are judged: the home page, seven cases and four tagged rows. Seven of them carry
  // an id and five do not, which is the split IN-018B reports.
  EXPECT_EQ(got.at("IN-016B").judged, static_cast<std::int64_t>(site.pages.size()));
  // Pages p0, p1, p3, p4, p6, t2 and t3 carry an id; the home, p2, p5, t0
  // and t1 do not.
  const std::string none =
      "no Google Analytics or Tag Manager ID, while 7 other HTML pages carry one";
  // The paths contain row indexes, so inserting or moving a row means updating this list and the
  // number 7 in the evidence. /p2 is listed although IN-016B reports its loader: its id is too
  // short for the id pattern.
  EXPECT_EQ(pairs(got.at("IN-018B")), (Pairs{{S + "/", none},
                                             {S + "/p2", none},
                                             {S + "/p5", none},
                                             {S + "/t0", none},
                                             {S + "/t1", none}}));
}

TEST(Analytics, UntaggedPagesAgainstIndexableTaggedOnes) {
  Site site;
  site.pages = {
      {S + "/", page("<script>gtag('config','G-ABCDEF1')</script>")},
      {S + "/quiet/", page("")},
      {S + "/thanks/",
       page("<meta name=robots content=noindex><script>gtag('config','G-ZZZZZZ9')</script>")},
      {S + "/closed/", page("<meta name=robots content=noindex>")},
  };
  auto got = testing::audit(testing::write_site("tagged", site));
  // Noindex pages are left out on both sides: /thanks/ carries an id but is not counted among the
  // tagged pages, and /closed/ lacks one but is not reported. That leaves two judged pages and "1
  // other HTML page".
  EXPECT_EQ(got.at("IN-018B"),
            (Final{{{S + "/quiet/",
                     "no Google Analytics or Tag Manager ID, while 1 other HTML page carries one",
                     {}}},
                   2,
                   0,
                   "raw HTML",
                   {},
                   // It stands on its page and on the first page carrying an ID.
                   true,
                   {{S + "/quiet/", S + "/"}}}));
  // No indexable page carries an id: nothing to compare with.
  site.pages[0].html = page("");
  auto none = testing::audit(testing::write_site("untagged", site));
  // The id on /thanks/ does not help, because that page is noindex. Both indexable pages are still
  // judged, and neither is reported.
  EXPECT_EQ(none.at("IN-018B"), (Final{{}, 2, 0, "raw HTML"}));
}

TEST(GetForms, CrawlableResultUrlsOnly) {
  Site site;
  site.settings["robots_txt"] = "User-agent: *\nDisallow: /private/\nDisallow: /*?s=\n";
  const std::string find = "<form action=/find><label>Find <input name=q></label></form>";
  // The forms of /d/ each miss for their own reason: /private/ is disallowed, /blog/?s= matches
  // the wildcard rule, /hidden has a crawled result that says noindex, /typed has a second, hidden
  // input, and the last one goes to another host.
  site.pages = {
      {S + "/", page("", find + "<form method=POST action=/post><input name=q></form>")},
      {S + "/b/", page("", find + find)},
      {S + "/c/",
       page("", "<form action='/find?lang=en' method=Get><input type=search name=k></form>")},
      {S + "/d/",
       page("",
            "<form action=/private/search><input name=q></form>"
            "<form action=/blog/><input name=s></form>"
            "<form action=/hidden><input type=text name=q></form>"
            "<form action=/typed><input type=TEXT name=q><input type=hidden name=h></form>"
            "<form action=https://other.example/><input name=q></form>")},
      {S + "/hidden?page=2", page("<meta name=robots content=noindex>")},
      {S + "/self/", page("", "<form action=''><input><input name=term></form>")},
  };
  auto got = testing::audit(testing::write_site("forms", site));
  const std::string tail =
      " makes crawlable result URLs (not disallowed, and no crawled result says noindex), on ";
  // There is one finding per target, placed on the first page that has the form. /b/ holds the
  // /find form twice but counts as one page, which makes 2 with the home page. An action with a
  // query is a target of its own. On /self/ the empty action means the page itself, and the input
  // without a name is ignored, as it would submit nothing.
  EXPECT_EQ(got.at("IN-072B"),
            (Final{{{S + "/", "GET form to " + S + "/find" + tail + "2 HTML pages", {}},
                    {S + "/c/", "GET form to " + S + "/find?lang=en" + tail + "1 HTML page", {}},
                    {S + "/self/", "GET form to " + S + "/self/" + tail + "1 HTML page", {}}},
                   6,
                   0,
                   "raw HTML + robots.txt + responses"}));
}

}  // namespace
}  // namespace zelto::checks::indexation

namespace zelto::checks::indexation {
namespace {

// The module's patterns on the examples their table gives.
TEST(ModuleTables, PatternExamples) {
  // The pattern is held by reference, so the rows use the module's own tables. Several rows come
  // in pairs around a minimum length: G-ABC123 passes with six characters and G-ABC12 fails with
  // five, UA-1234-1 passes and UA-123-1 fails, GTM-ABCD passes and GTM-ABC fails. The weekday rows
  // show that blanks around the name are allowed but further text is not.
  struct Row {
    const Regex& pattern;
    const char* text;
    bool found;
  } rows[] = {
      {SOFT404, "This page doesn't exist", true},
      {SOFT404, "This page doesn’t exist", true},  // any one character for the apostrophe
      {SOFT404, "Error 404", true},
      {SOFT404, "404 page", true},
      {SOFT404, "404 Not Found", true},
      {SOFT404, "Room 404", false},
      {SOFT404, "PAGE NOT FOUND", true},
      {GA_ID, "G-ABC123", true},
      {GA_ID, "G-ABC12", false},
      {GA_ID, "g-abc1234", false},
      {GA_ID, "UA-1234-1", true},
      {GA_ID, "UA-123-1", false},
      {GA_ID, "XG-ABCDEF", false},
      {GTM_ID, "GTM-ABCD", true},
      {GTM_ID, "GTM-ABC", false},
      {GTM_ID, "gtm-abcd", false},
      {DIRECTIVE_WEEKDAY, "  Monday ", true},
      {DIRECTIVE_WEEKDAY, "tue", true},
      {DIRECTIVE_WEEKDAY, "THURSDAY", true},
      {DIRECTIVE_WEEKDAY, "Mon 25", false},
      {DIRECTIVE_WEEKDAY, "weekday", false},
  };
  for (const auto& r : rows) EXPECT_EQ(r.pattern.test(r.text), r.found) << r.text;
}

}  // namespace
}  // namespace zelto::checks::indexation
