// The page record: head facts, heading, links, alternates, resources, and
// the record of pages that are not HTML or cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crawl/crawler/html/extract.h"
#include "crawl/crawler/html/page_limit.h"
#include "pages.h"

namespace zelto::crawl {
namespace {

using testing::read_page;
using testing::words;
using namespace std::string_literals;

const std::string kPage = "http://example.com/x/y.html";

PageRecord html(const std::string& body, const std::string& url = kPage) {
  return extract(url, body, "text/html", "text/html; charset=utf-8");
}

std::vector<std::string> targets(const PageRecord& page) {
  std::vector<std::string> out;
  for (const LinkRecord& link : page.links) out.push_back(link.target);
  return out;
}

bool all_empty(const PageRecord& p) {
  return p.links.empty() && p.resources.empty() && p.alternates.empty() && p.title.empty() &&
         p.description.empty() && p.canonical.empty() && p.robots.empty() && p.h1.empty() &&
         p.render_need.empty() && p.render_why.empty();
}

TEST(Extract, HeadFactsOfTheFixturePage) {
  PageRecord page = html(read_page("head.html"));
  EXPECT_EQ(page.title, "Shop & Save");  // not the svg's title
  EXPECT_EQ(page.description, "First description");
  EXPECT_EQ(page.canonical, "http://example.com/canon.html");  // relative to <base>, no fragment
  EXPECT_EQ(page.robots, "noindex, nofollow");
  EXPECT_EQ(page.h1, "");  // the first h1 is empty; the second is not consulted
  // rel tokens part at any white space, a tab too.
  EXPECT_EQ(
      page.alternates,
      (std::vector<std::string>{"http://example.com/amp/page", "http://example.com/de/page",
                                "http://example.com/tab-separated", "http://example.com/es/page"}));
  EXPECT_EQ(page.resources, (std::vector<std::string>{
                                "http://example.com/site.css",
                                "http://example.com/font.woff2",
                                "http://example.com/app.js",
                                "http://example.com/sub/",  // <img src="">: the base itself
                                "http://example.com/a.png",
                                "http://example.com/s.webp",
                                "http://example.com/frame.html",
                                "http://example.com/v.mp4",
                                "http://example.com/hero-1.jpg",
                                "http://example.com/hero-2.jpg",
                                "http://example.com/sub/a.jpg",
                                "http://example.com/sub/b.jpg",
                                "http://example.com/sub/c.jpg?w=1",  // a comma splits an address
                                "http://example.com/sub/2",
                            }));
  EXPECT_FALSE(page.render_need.empty());
}

// The resources every browser loads with the page: a link's rel read as a
// set of tokens in any case and spacing ("preload stylesheet" is a
// stylesheet, "modulepreload" a script), and the url() values and @import
// rules of inline style sheets; relations the browser fetches nothing for
// stay out.
TEST(Extract, ResourcesByRelTokensAndInlineStyles) {
  struct Row {
    const char* why;
    std::string html;
    std::vector<std::string> resources;
  } rows[] = {
      {"a stylesheet preloaded",
       "<link rel='preload stylesheet' href='/a.css' as=style>",
       {"http://example.com/a.css"}},
      {"tokens in any case and spacing",
       "<link rel=' Stylesheet\tPRELOAD ' href='/b.css'>",
       {"http://example.com/b.css"}},
      {"a module chunk",
       "<link rel=modulepreload href='/assets/index-4f2a.js'>",
       {"http://example.com/assets/index-4f2a.js"}},
      {"an alternate stylesheet, which the visitor may choose",
       "<link rel='alternate stylesheet' href='dark.css'><link rel='Alternate  Stylesheet' "
       "href=/d2.css>",
       {}},
      {"relations that load nothing now",
       "<link rel=prefetch href=/n.js><link rel=preconnect href=//cdn.example>"
       "<link rel=stylesheets href=/no.css><link rel=iconic href=/i.png>",
       {}},
      {"icons, which the browser fetches for the tab and bookmarks",
       "<link rel='shortcut ICON' href=/favicon.ico><link rel=apple-touch-icon href=/t.png>"
       "<link rel=apple-touch-icon-precomposed href=/p.png>",
       {"http://example.com/favicon.ico", "http://example.com/t.png", "http://example.com/p.png"}},
      {"an inline style's url() values, then its imports, resolved against the base",
       "<base href='http://example.com/theme/'><style>@import url(\"fonts.css\");\n"
       "@import 'print.css' print; body{background:url(bg.png)}</style>",
       {"http://example.com/theme/bg.png", "http://example.com/theme/fonts.css",
        "http://example.com/theme/print.css"}},
      {"an inline style's url() values that name no file, or in a comment, stay out",
       "<style>a{background:url(data:image/png;base64,AAAA)} b{filter:url(#blur)}"
       " /* c{background:url(/commented.png)} */ @media print{d{background:url(/print.png)}}"
       "</style>",
       {"http://example.com/print.png"}},
      {"an import written in the body's style",
       "<body><style>@IMPORT \"/late.css\";</style>",
       {"http://example.com/late.css"}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(html(r.html).resources, r.resources) << r.why;
  }
}

// A page that names no icon has the browser ask for /favicon.ico; the crawl
// asks for it from this.
TEST(Extract, WhetherThePageNamesAnIcon) {
  const std::pair<std::string, bool> rows[] = {
      {"<link rel=icon href=/i.png>", true},
      {"<link rel='Apple-Touch-Icon' href=/t.png>", true},
      {"<body><link rel=icon href=/late.png></body>", true},
      {"<link rel=stylesheet href=/a.css><link rel=iconic href=/i.png>", false},
      {"<link rel=icon>", false},
      {"", false},
  };
  for (const auto& [page, names] : rows) EXPECT_EQ(html(page).names_icon, names) << page;
}

TEST(Extract, LinksOfTheFixturePage) {
  PageRecord page = html(read_page("head.html"));
  struct Expected {
    std::string target, anchor, rel;
  };
  const std::vector<Expected> expected{
      {"http://example.com/sub/p.html", "Plain", ""},
      {"https://other.example/x", "Other", "nofollow"},   // rel NoFollow noopener
      {"https://other.example/x", "Other", ""},           // rel external; not merged
      {"http://example.com/sub/q.html", "Big Sale", ""},  // <br> reads as a space
      {"http://example.com/sub/r.html", "", ""},          // white-space text still a link
  };
  ASSERT_EQ(page.links.size(), expected.size()) << ::testing::PrintToString(targets(page));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(page.links[i].target, expected[i].target) << i;
    EXPECT_EQ(page.links[i].anchor, expected[i].anchor) << i;
    EXPECT_EQ(page.links[i].rel, expected[i].rel) << i;
    EXPECT_EQ(page.links[i].pos, "body") << i;
  }
}

// The crawl reads a page as far as Googlebot does, its first 2 MB: a page
// of just that size is read whole, a link that starts at the limit or
// later is not read. (Parsing a 45 MB page whole took
// several hundred megabytes.)
TEST(Extract, APageIsReadToItsFirstTwoMegabytes) {
  const std::string open = "<!doctype html><html><head><title>Big</title></head><body>";
  const std::string before = "<a href=\"/before\">before</a>";
  const std::string after = "<a href=\"/after\">after</a>";
  struct Case {
    std::size_t pad;  // bytes of text between the first link and the second
    std::vector<std::string> links;
  };
  const std::size_t used = open.size() + before.size() + after.size();
  const std::vector<Case> cases = {
      {kPageLimit - used, {"http://site.test/before", "http://site.test/after"}},
      {kPageLimit - open.size() - before.size(), {"http://site.test/before"}},
      {5 * kPageLimit, {"http://site.test/before"}}};
  for (const auto& c : cases) {
    const std::string body = open + before + std::string(c.pad, 'x') + after;
    std::vector<std::string> got;
    for (const auto& l : extract("http://site.test/", body, "text/html").links) {
      got.push_back(l.target);
    }
    EXPECT_EQ(got, c.links) << body.size() << " bytes";
  }
  // A cut inside a character steps back to its first byte.
  const std::string e_acute = "\xC3\xA9";
  std::string body(kPageLimit - 1, 'a');
  body += e_acute;
  EXPECT_EQ(page_head(body, "utf-8").size(), kPageLimit - 1);
  EXPECT_EQ(page_head(body.substr(0, kPageLimit), "utf-8").size(), kPageLimit);
}

TEST(Extract, AnchorTextIsCutAt200Characters) {
  PageRecord page = html(read_page("long_anchor.html"));
  ASSERT_EQ(page.links.size(), 1u);
  std::string expected = std::string(150, 'x');
  for (int i = 0; i < 50; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(page.links[0].anchor, expected);
  EXPECT_EQ(page.title, "Later title");  // the first title has no text node
}

struct FactCase {
  const char* why;
  std::string body;
  std::string PageRecord::*field;
  std::string expected;
};

TEST(Extract, HeadFactEdgeCases) {
  const FactCase cases[] = {
      {"white-space title is empty and ends the search", "<title>   </title><title>Later</title>",
       &PageRecord::title, ""},
      {"title is not shortened", "<title>" + std::string(500, 't') + "</title>", &PageRecord::title,
       std::string(500, 't')},
      {"first description empty wins",
       "<meta name=description content=''><meta name=description content='Later'>",
       &PageRecord::description, ""},
      {"description without content is passed over",
       "<meta name=description><meta name=description content='Second'>", &PageRecord::description,
       "Second"},
      {"first canonical gives nothing: empty",
       "<link rel=canonical href='javascript:void(0)'><link rel=canonical href='/good'>",
       &PageRecord::canonical, ""},
      {"empty canonical href is the base", "<link rel=canonical href=''>", &PageRecord::canonical,
       "http://example.com/x/y.html"},
      {"canonical with a default port and upper-case host",
       "<link rel=canonical href='HTTP://Example.COM:80/a'>", &PageRecord::canonical,
       "http://example.com/a"},
      // A rel is read as its tokens: white space around the one word and
      // its letter case aside, it names a canonical; beside a second word
      // it names none.
      {"canonical rel padded with spaces", "<link rel=' canonical ' href='/padded'>",
       &PageRecord::canonical, "http://example.com/padded"},
      {"canonical rel padded with a tab and a line break",
       "<link rel='\tCanonical\n' href='/tabbed'>", &PageRecord::canonical,
       "http://example.com/tabbed"},
      {"canonical beside a second word", "<link rel='canonical alternate' href='/two'>",
       &PageRecord::canonical, ""},
      {"padded canonical beside a second word", "<link rel=' canonical  alternate ' href='/two'>",
       &PageRecord::canonical, ""},
      {"h1 with a line break", "<h1>Big<br>Sale</h1>", &PageRecord::h1, "Big Sale"},
      {"h1 with a line break and nothing after", "<h1>Big<br></h1>", &PageRecord::h1, "Big"},
      {"h1 is the whole text below it", "<h1> A <em>b</em> c </h1>", &PageRecord::h1, "A b c"},
      {"no robots metas", "<p>x</p>", &PageRecord::robots, ""},
      // What a <noscript> holds is text to a browser with scripts on: no
      // page fact comes from it.
      {"h1 inside noscript before the page's own",
       "<noscript><h1>Cannot search: JavaScript is not supported</h1></noscript><h1>Real</h1>",
       &PageRecord::h1, "Real"},
      {"h1 only inside noscript", "<noscript><div><h1>Enable scripts</h1></div></noscript>",
       &PageRecord::h1, ""},
      {"h1 after a noscript", "<noscript>Enable scripts</noscript><h1>Shown</h1>", &PageRecord::h1,
       "Shown"},
      {"title inside noscript", "<noscript><title>No</title></noscript><title>Yes</title>",
       &PageRecord::title, "Yes"},
      {"robots meta inside noscript",
       "<head><noscript><meta name=robots content=noindex></noscript></head>", &PageRecord::robots,
       ""},
      {"description inside noscript in the body",
       "<body><noscript><meta name=description content=No></noscript>"
       "<meta name=description content=Yes></body>",
       &PageRecord::description, "Yes"},
  };
  for (const auto& c : cases) EXPECT_EQ(html(c.body).*c.field, c.expected) << c.why;
}

TEST(Extract, LinksInsideNoscriptAreText) {
  PageRecord p = html(
      "<body><noscript><a href='/without-scripts'>Plain page</a><img src='/pixel.gif'></noscript>"
      "<a href='/shown'>Shown</a></body>");
  EXPECT_EQ(targets(p), (std::vector<std::string>{"http://example.com/shown"}));
  for (const auto& r : p.resources) EXPECT_EQ(r.find("pixel"), std::string::npos) << r;
}

TEST(Extract, BaseElementRules) {
  struct Case {
    const char* why;
    std::string body;
    std::vector<std::string> links;
    std::string canonical;
  };
  const std::string links =
      "<a href='p.html'>r</a><a href='https://abs.example/a'>a</a>"
      "<a href='//proto.example/p'>s</a><link rel=canonical href='c.html'>";
  const Case cases[] = {
      {"no base: the page address",
       links,
       {"http://example.com/x/p.html", "https://abs.example/a", "http://proto.example/p"},
       "http://example.com/x/c.html"},
      {"base anywhere in the page, even at the end",
       links + "<base href='/sub/'>",
       {"http://example.com/sub/p.html", "https://abs.example/a", "http://proto.example/p"},
       "http://example.com/sub/c.html"},
      {"absolute https base",
       "<base href='https://cdn.example/d/'>" + links,
       {"https://cdn.example/d/p.html", "https://abs.example/a", "https://proto.example/p"},
       "https://cdn.example/d/c.html"},
      {"a base that is not http drops every relative reference",
       "<base href='ftp://files.example/'>" + links,
       {"https://abs.example/a"},
       ""},
      {"a javascript base likewise",
       "<base href='javascript:void(0)'>" + links,
       {"https://abs.example/a"},
       ""},
      {"a base with a broken bracketed host is passed over",
       "<base href='http://[::1/'>" + links,
       {"http://example.com/x/p.html", "https://abs.example/a", "http://proto.example/p"},
       "http://example.com/x/c.html"},
  };
  for (const auto& c : cases) {
    PageRecord page = html(c.body);
    EXPECT_EQ(targets(page), c.links) << c.why;
    EXPECT_EQ(page.canonical, c.canonical) << c.why;
  }
}

TEST(Extract, ResponsesThatAreNotReadGiveAnEmptyRecord) {
  EXPECT_TRUE(all_empty(extract(kPage, "<title>t</title>", "image/png")));
  EXPECT_TRUE(all_empty(extract(kPage, "", "text/html")));
  EXPECT_TRUE(all_empty(extract(kPage, "   ", "text/html")));  // no document
  EXPECT_TRUE(all_empty(extract(kPage, "<title>t</title>", "text/plain")));
  EXPECT_TRUE(all_empty(extract(kPage, "<title>t</title>", "")));
}

TEST(Extract, XhtmlAndHtmlVariantsAreHtml) {
  EXPECT_EQ(extract(kPage, "<title>t</title>", "application/xhtml+xml").title, "t");
  EXPECT_EQ(extract(kPage, "<title>t</title>", "text/html-sandboxed").title, "t");
  EXPECT_NE(extract(kPage, "<title>t</title>", "text/html").render_why, "");
}

// Hostile and huge pages: the call returns with what it could read.
// Of a 5 MB page, the links whose start tag ends within the first 2 MB.
TEST(ExtractLimits, AFiveMegabytePage) {
  std::string body = "<html><head><title>Big</title></head><body>";
  std::size_t links = 0, read = 0;
  while (body.size() < 5 * 1024 * 1024) {
    body += "<div class='item'><p>" + words(40, "lorem") + "</p><a href='/item/" +
            std::to_string(links++) + "'>";
    if (body.size() <= kPageLimit) ++read;
    body += "Item</a></div>\n";
  }
  body += "</body></html>";
  PageRecord page = html(body);
  EXPECT_EQ(page.title, "Big");
  EXPECT_EQ(page.links.size(), read);
  EXPECT_GT(links, 2 * read);
  EXPECT_EQ(page.render_need, "server");
}

TEST(ExtractLimits, FiftyThousandLinks) {
  std::string body = "<html><body><nav><ul>";
  for (int i = 0; i < 50000; ++i) body += "<li><a href='/p" + std::to_string(i) + "'>p</a></li>";
  body += "</ul></nav></body></html>";
  PageRecord page = html(body);
  ASSERT_EQ(page.links.size(), 50000u);
  EXPECT_EQ(page.links.back().target, "http://example.com/p49999");
  EXPECT_EQ(page.links.back().pos, "menu");
}

TEST(ExtractLimits, InvalidUtf8KeepsWhatFollows) {
  std::string body =
      "<html><head><title>caf\xE9 \xFF\xFE\xC0\xAF</title></head><body>"
      "\xED\xA0\x80<p>\xF8\x88\x80\x80\x80</p><a href='/after'>after</a></body></html>";
  for (const std::string content_type : {"text/html; charset=utf-8", ""}) {
    PageRecord page = extract(kPage, body, "text/html", content_type);
    EXPECT_EQ(targets(page), std::vector<std::string>{"http://example.com/after"}) << content_type;
    EXPECT_FALSE(page.title.empty()) << content_type;
  }
}

TEST(ExtractLimits, DeeplyNestedMarkup) {
  for (const std::string tag : {"div", "b", "table"}) {
    std::string body = "<html><head><title>Deep</title></head><body><a href='/top'>top</a>";
    for (int i = 0; i < 100000; ++i) body += "<" + tag + ">";
    body += "<a href='/deep'>deep</a>";
    PageRecord page = html(body);
    EXPECT_EQ(page.title, "Deep") << tag;
    ASSERT_FALSE(page.links.empty()) << tag;
    EXPECT_EQ(page.links.front().target, "http://example.com/top") << tag;
  }
}

// The stored H1 is the heading's words: without the permalink a
// documentation generator puts in it, without invisible characters.
TEST(Extract, HeadingWithoutItsPermalink) {
  struct Row {
    const char* why;
    std::string h1, stored;
  } rows[] = {
      {"VitePress: a zero-width space linking to the heading's id",
       "<h1 id=\"bc-notes\" tabindex=\"-1\">Bc notes <a class=\"header-anchor\" "
       "href=\"#bc-notes\" aria-label=\"Permalink to &quot;Bc notes&quot;\">&#8203;</a></h1>",
       "Bc notes"},
      {"Sphinx's headerlink",
       "<h1>Harbor tea<a class=headerlink href='#harbor-tea'>\u00b6</a></h1>", "Harbor tea"},
      {"a plain link to the heading's own id, no class, words not a sign",
       "<h1 id=\" steep \">Steep time <a href=\" #steep\">link</a></h1>", "Steep time"},
      {"a link to \"#\" in a heading without an id stays", "<h1>Back <a href='#'>up</a></h1>",
       "Back up"},
      {"a link to another place stays", "<h1 id=a>See <a href='#b'>part b</a></h1>", "See part b"},
      {"invisible characters and broken lines", "<h1>Tea\u200b\n  \u2060time\uFEFF</h1>",
       "Tea time"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(html("<html><body>" + r.h1 + "</body></html>").h1, r.stored) << r.why;
  }
}

// A page longer than the part that is parsed, whose last start tag the
// cut splits: the link or resource it names ends where the reading
// stopped ("src/Nu"), an address the page does not have, and is left out.
TEST(ExtractLimits, TheElementTheCutSplitsNamesNothing) {
  struct Row {
    const char* tag;
    std::size_t before;  // bytes of the tag left of the cut
  } rows[] = {{"<a href=\"src/Num.html#%2A\">Num</a>", 15},
              {"<img src=\"images/help-about.png\" alt=\"\">", 20},
              {"<a href=\"src/Num.html\">Num</a>", 4}};
  for (const auto& r : rows) {
    std::string body = "<html><body><p><a href=\"src/Int.html\">Int</a> ";
    body += std::string(kPageLimit - r.before - body.size(), 'x');
    body += std::string(r.tag) + "<a href=\"src/Past.html\">past</a></p></body></html>";
    ASSERT_EQ(body.find('<', kPageLimit - r.before), kPageLimit - r.before);
    PageRecord page = html(body);
    EXPECT_EQ(targets(page), (std::vector<std::string>{"http://example.com/x/src/Int.html"}))
        << r.tag;
    EXPECT_TRUE(page.resources.empty()) << r.tag << ": " << page.resources.front();
  }
}

TEST(ExtractLimits, ManyLineBreaksAndHugeAttributes) {
  std::string body = "<html><body><h1>";
  for (int i = 0; i < 100000; ++i) body += "w<br>";
  body += "</h1><a href='/" + std::string(1000000, 'a') + "' rel='" + std::string(100000, 'n') +
          "nofollow'>x</a></body></html>";
  PageRecord page = html(body);
  EXPECT_EQ(page.h1.size(), 100000u * 2 - 1);  // "w w w … w"
  ASSERT_EQ(page.links.size(), 1u);
  EXPECT_EQ(page.links[0].rel, "nofollow");
}

}  // namespace
}  // namespace zelto::crawl
