// The document structure checks over stored crawls: a page per case, each
// row naming a check, a page and the evidence expected ("" = passes).
#include <gtest/gtest.h>

#include <map>

#include "audit/base/checks_base.h"
#include "audit/groups/markup_outline/markup_outline.h"
#include "group_fixture.h"
#include "stored_crawl.h"

namespace zelto::checks {
namespace {

using testing::evidence;
using testing::judge;
using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;

// Runs the document structure group over stored crawls and compares the evidence it gives by check
// id and page. The large table test puts its pages into one crawl, judges that once and then looks
// up each row, so one page can serve several rows. The favicon test saves a new crawl for each
// case, because its check reads the home page only. Two counts then pin the size of the group, and
// the last test calls single checks directly on hand-built scan records, with no crawl or parser
// in between.
const std::string O = "https://s.test";

// The frame has a doctype, a language, a title and both section tags, so that a case shows little
// but its own flaw. html_attrs goes straight after "<html" and must bring its own leading space;
// passing "" gives a page with no lang.
std::string page(const std::string& head, const std::string& body,
                 const std::string& html_attrs = " lang=en") {
  return "<!DOCTYPE html><html" + html_attrs + "><head><title>t</title>" + head + "</head><body>" +
         body + "</body></html>";
}

TEST(MarkupOutline, EvidenceTable) {
  StoredCrawl s(O + "/");
  // extra carries what is not in the markup, such as the robots value and the response headers.
  // Its url and html are overwritten here, so setting them in a call has no effect.
  auto add = [&](const std::string& path, std::string html, StoredPage extra = {}) {
    extra.url = O + path;
    extra.html = std::move(html);
    s.page(std::move(extra));
  };
  add("/", page("<link rel=icon href=/favicon.ico>", "<p>Home</p>"));
  // The icon must have an answer in the crawl; without it HT-041 could not judge the home page,
  // and the judged count of 1 at the end of this test would fail.
  s.other(O + "/favicon.ico", 200, "image/x-icon");
  // The markup has no robots tag: the value compared with the header is the stored page's robots
  // field.
  add("/nf-meta", page("", "<p>x</p>"),
      {.robots = "noindex, nofollow", .headers = {{"X-Robots-Tag", "follow"}}});
  add("/nf-header", page("", "<p>x</p>"),
      {.robots = "follow", .headers = {{"X-Robots-Tag", "nofollow"}}});
  // The header is sent twice, once with each value. The nofollow in it agrees with the meta
  // robots, so the extra follow is no conflict.
  add("/nf-both", page("", "<p>x</p>"),
      {.robots = "nofollow",
       .headers = {{"X-Robots-Tag", "nofollow"}, {"X-Robots-Tag", "follow"}}});
  // The <div> ends the head, so the meta after it lands in the body. content=none stands for
  // noindex and nofollow together, which is why the evidence adds its remark; the noarchive page
  // below gets none.
  add("/robots-body", page("<div>x</div><meta name=robots content=none>", ""));
  add("/robots-body-soft", page("<div>x</div><meta name=robots content=noarchive>", ""));
  add("/noscript-img", page("<noscript><img src=x><iframe src=y></iframe></noscript>", ""));
  // <noframes> is one of the few elements the parser keeps inside a <noscript> in the head, so
  // unlike the <img> above it stays there and can be reported.
  add("/noscript-head-div",
      page("<noscript><link rel=stylesheet href=a.css><noframes>x</noframes></noscript>", ""));
  // Javadoc writes its notice after <body> and a script; Sphinx's search
  // page asks for JavaScript the same way.
  add("/javadoc",
      "<!DOCTYPE HTML>\n<html lang=\"en\">\n<head>\n<title>Num (Calc API)</title>\n"
      "<script type=\"text/javascript\" src=\"../script.js\"></script>\n</head>\n"
      "<body class=\"class-declaration-page\">\n<script type=\"text/javascript\">var pathtoroot "
      "= \"../\";\nloadScripts(document, 'script');</script>\n<noscript>\n"
      "<div>JavaScript is disabled on your "
      "browser.</div>\n</noscript>\n<main></main></body></html>");
  add("/sphinx-search",
      page("<script src=\"_static/searchtools.js\"></script>",
           "<div class=\"body\" role=\"main\"><h1 id=\"search-documentation\">Search</h1>"
           "<noscript><div class=\"admonition warning\"><p>Please activate JavaScript to enable "
           "the search functionality.</p></div></noscript><form action=\"\" method=\"get\">"
           "<input type=\"text\" name=\"q\"></form></div>"));
  // From the <div> on, the parser is in the body, so the second title, the canonical link and the
  // meta are all misplaced. The evidence lists them in alphabetical order, not in page order.
  add("/head-div",
      "<!DOCTYPE html><html lang=en><head><title>t</title><div>x</div><title>u</title>"
      "<link rel=canonical href=/c><meta name=description content=d></head><body></body></html>");
  add("/no-head", "<!DOCTYPE html><html lang=en><p>x</p><title>t</title><body></body></html>");
  // The missing <head> is reported here because of the amp attribute, although nothing is
  // misplaced; the next page does the same with the lightning sign.
  add("/amp", "<!DOCTYPE html><html amp lang=en><body><p>x</p></body></html>");
  add("/bolt", "<!DOCTYPE html><html \xE2\x9A\xA1 lang=en><body><p>x</p></body></html>");
  // The parser builds a body for the <p> by itself; the check is about the tag missing from the
  // source.
  add("/no-body", "<!DOCTYPE html><html lang=en><head><title>t</title></head><p>x</p></html>");
  // One stray word before the doctype triggers two checks: HT-035 for the content, and HT-036
  // because the browser then ignores the doctype.
  add("/before",
      "hello<!DOCTYPE html><html lang=en><head><title>t</title></head><body></body></html>");
  add("/no-doctype", "<html lang=en><head><title>t</title></head><body><p>x</p></body></html>");
  add("/no-lang", page("", "<p>x</p>", ""));
  add("/blank-lang", page("", "<p>x</p>", " lang='  '"));
  add("/bad-lang", page("", "<p>x</p>", " lang=english"));
  // The spaces around de-CH are trimmed before the comparison. Only the base language counts: de
  // against fr conflicts, while en-US against en-GB on the next page does not.
  add("/xml-lang", page("", "<p>x</p>", " lang=' de-CH ' xml:lang=fr"));
  add("/xml-lang-same", page("", "<p>x</p>", " lang=en-US xml:lang=en-GB"));
  // Two items are counted, not three: the last one sits in an element with role=list, which counts
  // as a list.
  add("/stray-li", page("", "<div><li>a</li><li>b</li></div><div role=list><li>c</li></div>"));
  add("/list-div", page("", "<ul><div>x</div><span>y</span></ul>"));
  add("/list-text", page("", "<ol><li>a</li> words <li>b</li></ol>"));
  // Items, comments, scripts and white space are allowed directly in a list, and the two escaped
  // bytes are a no-break space, which is not taken for text.
  add("/list-ok", page("", "<ul>\n <li>a</li> <!-- c --> <script></script>\xC2\xA0</ul>"));
  // The role turns the list into a menu, so its children are not held to the list rule.
  add("/list-menu", page("", "<ul role=menu><div>x</div></ul>"));
  add("/hidden",
      "<!DOCTYPE html><html lang=en><head><title>t</title></head>"
      "<body aria-hidden=true><p>x</p></body></html>");
  // <blink> and <marquee> each have a check of their own and also appear in HT-040, which names
  // each element once however often it is used.
  add("/obsolete",
      page("",
           "<blink>a</blink><center>c</center><font>f</font><font>g</font><marquee>m</marquee>"));
  // The headers value is split at white space, so the double space yields no empty id. h1 is found
  // and only nope is named.
  add("/headers", page("",
                       "<table><tr><th id=h1>H</th></tr><tr><td headers='h1  nope'>1</td>"
                       "<td headers=H1>2</td></tr></table>"));
  add("/th-only", page("", "<table><tr><th>A</th><th>B</th></tr></table>"));
  add("/th-only-presentation", page("", "<table role=presentation><tr><th>A</th></tr></table>"));
  // Four cells to a row. Four such rows without a header cell are reported and three are not, so
  // the pages below are built around that limit.
  std::string row4 = "<tr><td>a</td><td>b</td><td>c</td><td>d</td></tr>";
  add("/big", page("", "<table>" + row4 + row4 + row4 + row4 + "</table>"));
  add("/big-3rows", page("", "<table>" + row4 + row4 + row4 + "</table>"));
  // Has four rows as well, so it is the cell with role=columnheader that lets it pass.
  add("/big-header",
      page("", "<table><tr><td role=columnheader>h</td><td>b</td><td>c</td><td>d</td></tr>" + row4 +
                   row4 + row4 + "</table>"));
  // Tables inside tables: each judged with what lies below it.
  const std::string big = "<table>" + row4 + row4 + row4 + row4 + "</table>";
  // Neither table is reported: the outer one holds another table, and the inner one, which would
  // be reported if it stood alone, is nested.
  add("/big-nested",
      page("", "<table><tr><td>" + big + "</td></tr>" + row4 + row4 + row4 + row4 + "</table>"));
  // The second copy of the table stands after the nested one, not inside it, and is reported. What
  // was found in one table must not carry over to the next.
  add("/big-after-nested", page("", "<table><tr><td>" + big + "</td></tr></table>" + big));
  // A form inside the table is enough to pass, although the other rows are the same as in the page
  // that is reported.
  add("/big-form",
      page("", "<table>" + row4 + row4 + row4 + row4 + "<tr><td><form></form></td></tr></table>"));
  // The outer table has only header cells of its own, but the data cell of the table inside it
  // counts for it too.
  add("/th-only-around-cells",
      page("",
           "<table><tr><th>A</th></tr><tr><th><table><tr><td>1</td></tr></table></th></tr>"
           "</table>"));
  // The other way round, the outer table's data cell does not help the inner one, which is
  // reported.
  add("/th-only-inside", page("",
                              "<table><tr><td><table><tr><th>A</th></tr></table></td></tr>"
                              "</table>"));
  // Ids are looked up downwards only. The outer cell may name a header of the table inside it, but
  // the inner cell's reference to "outer" is reported.
  add("/headers-nested",
      page("",
           "<table><tr><th id=outer>O</th><td headers='inner'>a</td></tr><tr><td>"
           "<table><tr><th id=inner>I</th><td headers=outer>b</td></tr></table>"
           "</td></tr></table>"));
  // "o i" names one header in the cell's own table and one in the table inside, and both are
  // accepted.
  add("/headers-inner-ok",
      page("",
           "<table><tr><th id=o>O</th><td headers='o i'>a</td></tr><tr><td>"
           "<table><tr><th id=i>I</th><td headers=i>b</td></tr></table></td></tr></table>"
           "<p><span id=x></span></p>"));
  add("/frames",
      "<!DOCTYPE html><html lang=en><head><title>t</title></head>"
      "<frameset><frame src=a><frame src=b></frameset></html>");
  // The page has no text besides the iframe. The two pages after it pass for one reason each: the
  // iframe is hidden, or it belongs to another site.
  add("/iframe", page("", "<iframe src=/app></iframe>"));
  add("/iframe-hidden", page("", "<iframe src=/app style='display: none'></iframe>"));
  add("/iframe-other", page("", "<iframe src=https://other.test/app></iframe>"));
  // The same viewport as on the page below, where it is reported; only the lightning sign on
  // <html> makes the difference.
  add("/amp-min",
      "<!DOCTYPE html><html \xE2\x9A\xA1 lang=en><head><title>t</title>"
      "<meta name=viewport content='width=device-width,minimum-scale=1'></head>"
      "<body><p>x</p></body></html>");
  add("/min",
      page("<meta name=viewport content='width=device-width,minimum-scale=1'>", "<p>x</p>"));
  // A src of spaces counts as empty like src='', which gives 2, and the evidence names the tag of
  // the first.
  add("/empty-src", page("", "<img src=''><script src='   '></script><img src=a.png>"));
  // Lacks a viewport just as /no-lang does, but noindex takes it out of that check.
  add("/vp-none", page("", "<p>x</p>"), {.robots = "noindex"});
  // Judged once, after the last page has been added; a page added below this line would not be
  // seen.
  auto j = judge(s);

  struct Case {
    const char* id;
    const char* path;
    std::string evidence;
  };
  const std::vector<Case> cases = {
      {"HT-001", "/nf-meta", "nofollow in the meta robots, follow in the X-Robots-Tag"},
      {"HT-001", "/nf-header", "nofollow in the X-Robots-Tag, follow in the meta robots"},
      {"HT-001", "/nf-both", ""},
      {"HT-002", "/robots-body", "meta robots outside <head> (carries noindex or nofollow)"},
      {"HT-002", "/robots-body-soft", "meta robots outside <head>"},
      {"HT-003", "/noscript-img", ""},  // the parser puts the img in the body
      {"HT-003", "/noscript-head-div", "<noscript> in <head> holds <noframes>"},
      {"HT-003", "/javadoc", ""},  // a noscript of the body is body content
      {"HT-003", "/sphinx-search", ""},
      {"HT-034", "/noscript-img", ""},  // a head ended inside <noscript> is not held against it
      {"HT-004", "/head-div", "head ended by <div> before link, meta, title"},
      {"HT-034", "/head-div",
       "title, meta or canonical parse outside <head>: link[rel=canonical], meta, title"},
      {"HT-005", "/no-head", "no <head> tag, and title parse outside the head"},
      {"HT-034", "/no-head", "title, meta or canonical parse outside <head>: title"},
      {"HT-005", "/amp", "no <head> tag on an AMP page (the AMP format requires it)"},
      {"HT-005", "/bolt", "no <head> tag on an AMP page (the AMP format requires it)"},
      {"HT-006", "/no-body", "no <body> tag"},
      {"HT-006", "/amp", ""},
      {"HT-035", "/before", "content before <html>"},
      {"HT-036", "/before", "doctype after text, which the browser ignores: quirks mode"},
      {"HT-036", "/no-doctype", "no doctype"},
      {"HT-036", "/", ""},
      {"HT-017", "/no-lang", "<html> has no lang attribute"},
      {"HT-017", "/blank-lang", "<html> has an empty lang attribute"},
      {"HT-022", "/blank-lang", ""},
      {"HT-022", "/bad-lang", "<html lang=\"english\"> is not a valid language tag"},
      {"HT-023", "/xml-lang", "lang=de-CH, xml:lang=fr: different base languages"},
      {"HT-023", "/xml-lang-same", ""},
      {"HT-018", "/stray-li", "2 <li> outside ul, ol or menu"},
      {"HT-019", "/list-div", "<ul> directly holds <div>"},
      {"HT-019", "/list-text", "<ol> directly holds text"},
      {"HT-019", "/list-ok", ""},
      {"HT-019", "/list-menu", ""},
      {"HT-020", "/hidden", "aria-hidden=true on <body>"},
      {"HT-021", "/obsolete", "1 <blink> elements"},
      {"HT-024", "/obsolete", "1 <marquee> elements"},
      {"HT-040", "/obsolete", "obsolete elements: blink, center, font, marquee"},
      {"HT-025", "/headers", "headers=\"nope\" names no cell of the same table"},
      {"HT-026", "/th-only", "a table with header cells and no data cells"},
      {"HT-026", "/th-only-presentation", ""},
      {"HT-030", "/big", "a 4-row table with no header cells"},
      {"HT-030", "/big-3rows", ""},
      {"HT-030", "/big-header", ""},
      {"HT-030", "/big-nested", ""},
      {"HT-030", "/big-after-nested", "a 4-row table with no header cells"},
      {"HT-030", "/big-form", ""},
      {"HT-026", "/th-only-around-cells", ""},
      {"HT-026", "/th-only-inside", "a table with header cells and no data cells"},
      {"HT-025", "/headers-nested", "headers=\"outer\" names no cell of the same table"},
      {"HT-025", "/headers-inner-ok", ""},
      {"HT-037", "/frames", "uses frame, frameset"},
      {"HT-040", "/frames", "obsolete elements: frame, frameset"},
      {"HT-037", "/iframe",
       "no text of its own: the page's content is only in an iframe of the same site (/app)"},
      {"HT-037", "/iframe-hidden", ""},
      {"HT-037", "/iframe-other", ""},
      {"HT-042", "/empty-src", "2 empty src attributes, first on <img>"},
      {"HT-015", "/amp-min", ""},  // ⚡ read from the head scan
      {"HT-015", "/min", "minimum-scale=1 on a page that is not AMP"},
      {"HT-010", "/no-lang", "no viewport meta with width="},
      {"HT-010", "/vp-none", ""},  // not indexable
  };
  for (const auto& c : cases) {
    // An unknown id throws in evidence(), but a path without a finding gives "". A row that
    // expects "" therefore needs its path to match an added page exactly, or it tests nothing.
    EXPECT_EQ(evidence(j, c.id, O + c.path), c.evidence) << c.id << " " << c.path;
  }
  EXPECT_EQ(j.at("HT-001").needs, "raw HTML + headers");
  EXPECT_EQ(j.at("HT-037").needs,
            "raw HTML, or the rendered HTML when the crawl rendered the page");
  // No finding alone could also mean not checked, so the judged count shows that the home page was
  // looked at.
  EXPECT_EQ(j.at("HT-041").findings.size(), 0u);
  EXPECT_EQ(j.at("HT-041").judged, 1);
}

TEST(MarkupOutline, TheHomePageFavicon) {
  // answers holds what the crawl fetched besides the page. A path missing from it was never asked
  // for, which is not the same as a 404.
  struct Case {
    std::string head;
    std::string robots;
    std::map<std::string, int> answers;  // path -> status the crawl got
    std::string evidence;
    int judged;
  };
  const std::string home = O + "/";
  const std::string no_icon = "no rel=icon or apple-touch-icon link on the home page";
  // A link without an href is no icon. An icon that answers 404 is reported even beside another
  // that is disallowed, and a disallowed icon is reported without any answer. The rule for /i/
  // does not reach the icon on cdn.test, since a robots.txt covers its own host only. In the last
  // row one of two icons was not asked for, and that alone leaves the page unjudged.
  const std::vector<Case> cases = {
      {"<link rel=preload href=/a.css>", "", {}, no_icon, 1},
      {"<link rel=preload href=/a.css>",
       "",
       {{"/favicon.ico", 404}},
       no_icon + " (https://s.test/favicon.ico, which browsers ask for instead, returns 404)",
       1},
      {"<link rel='shortcut ICON' href=/favicon.ico>", "", {{"/favicon.ico", 200}}, "", 1},
      {"<link rel=icon>", "", {}, no_icon, 1},
      // The home page whose only icon answers 404, beside its twin that answers.
      {"<link rel=icon href=/img/icon.png>",
       "",
       {{"/img/icon.png", 404}},
       "favicon https://s.test/img/icon.png returns 404",
       1},
      {"<link rel=icon href=/img/icon.png>", "", {{"/img/icon.png", 200}}, "", 1},
      {"<link rel=icon href=/favicon.ico><link rel=apple-touch-icon href=/i/t.png>",
       "User-agent: Googlebot-Image\nDisallow: /i/\n",
       {{"/favicon.ico", 404}},
       "favicon https://s.test/favicon.ico returns 404",
       1},
      {"<link rel=apple-touch-icon href=/i/t.png>",
       "User-agent: Googlebot-Image\nDisallow: /i/\n",
       {},
       "favicon https://s.test/i/t.png is disallowed for Googlebot-Image by robots.txt",
       1},
      // Icons the crawl never asked for (on another site, or a crawl made
      // before icons were asked for) may be broken: not checkable, not clean.
      {"<link rel=icon href=https://cdn.test/i/t.png>",
       "User-agent: Googlebot-Image\nDisallow: /i/\n",
       {},
       "",
       0},
      {"<link rel=icon href=/img/icon.png><link rel=apple-touch-icon href=/img/touch.png>",
       "",
       {{"/img/icon.png", 200}},
       "",
       0},
  };
  for (const auto& c : cases) {
    // An empty robots value becomes a file that allows everything, so that only the rows with
    // rules of their own can fail on robots.txt.
    StoredCrawl s(home, c.robots.empty() ? "User-agent: *\nAllow: /\n" : c.robots);
    s.page({.url = home, .html = page(c.head, "<p>x</p>")});
    for (const auto& [path, status] : c.answers) s.other(O + path, status, "image/png");
    auto j = judge(s);
    const Final& f = j.at("HT-041");
    EXPECT_EQ(f.judged, c.judged) << c.head;
    // There is one home page, so it counts either as judged or as not checkable, never as both.
    EXPECT_EQ(f.not_checkable, 1 - c.judged) << c.head;
    EXPECT_EQ(f.findings.empty() ? "" : f.findings.front().evidence, c.evidence) << c.head;
    EXPECT_EQ(f.needs, c.judged ? "raw HTML of the home page + robots.txt + the answers to its "
                                  "icons (their size and shape are not checked)"
                                : "raw HTML of the home page (an icon it names was not asked for "
                                  "in this crawl: an icon on another site, or a crawl made "
                                  "before icons were asked for)")
        << c.head;
  }
  // The crawl starts at /elsewhere, and the only page stored is the site root. The expected result
  // is not checkable, with no finding about a missing icon.
  StoredCrawl none("https://s.test/elsewhere");
  none.page({.url = home, .html = page("", "")});
  auto j = judge(none);
  EXPECT_EQ(j.at("HT-041"), (Final{{}, 0, 1, "raw HTML of the home page"}));
}

TEST(MarkupOutline, AnswersEveryIdOnce) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("", "")});
  auto j = judge(s);
  // These counts change with the group: adding or removing a check means updating them. The first
  // comes from a run and the second from the group's own table, so a check present in just one of
  // them shows up.
  EXPECT_EQ(j.size(), 33u);
  EXPECT_EQ(zelto_check_group()->EXPECT.size(), 33u);
  EXPECT_EQ(zelto_check_group()->SEVERITY.size(), 4u);
}

}  // namespace
}  // namespace zelto::checks

namespace zelto::checks::markup_outline {
namespace {

// Takes the place before the attributes, unlike ScanEvent itself, so that events without
// attributes stay short to write.
ScanEvent ev(std::string tag, std::string place, Attrs attrs = {}, bool noscript = false) {
  return ScanEvent{std::move(tag), std::move(attrs), std::move(place), noscript};
}

// The scan predicates over hand-made scan records, where a page would need
// a parser's help to show the case.
TEST(ScanPredicates, Table) {
  // A <link> is allowed in a <noscript> of the head, so the <img> is the first offender and the
  // only one named, although an <iframe> follows. A parsed page could not show this, as the parser
  // would move the <img> to the body.
  Scan flagged;
  flagged.events = {ev("link", "head", {}, true), ev("img", "head", {}, true),
                    ev("iframe", "head", {}, true)};
  EXPECT_EQ(noscript_content("u", flagged).evidence, "<noscript> in <head> holds <img>");

  // One record is changed step by step. The check needs both a head ended by something other than
  // <body> and a head end tag that comes after that point; with either one missing it passes.
  Scan moved;
  moved.closed_by = "<body>";
  moved.head_end_after_close = true;
  moved.events = {ev("title", "body"), ev("meta", "body", {{"name", "description"}}),
                  ev("meta", "body", {{"name", "author"}})};  // not a head element for search
  EXPECT_EQ(invalid("u", moved).evidence, "");                // a <body> tag may end the head
  moved.closed_by = "<div>";
  EXPECT_EQ(invalid("u", moved).evidence, "head ended by <div> before meta, title");
  moved.head_end_after_close = false;
  EXPECT_EQ(invalid("u", moved).evidence, "");

  Scan metas;
  metas.events = {ev("meta", "body", {{"charset", ""}}), ev("meta", "body", {{"name", ""}}),
                  ev("meta", "after-head", {{"property", "og:title"}}),
                  ev("link", "after-head", {{"rel", "Canonical"}, {"href", "/"}})};
  // Repeated elements are merged and the result is sorted: three metas and a link give two
  // entries. The rel value is matched without regard to case.
  EXPECT_EQ(outside_seo(metas), (std::vector<std::string>{"link[rel=canonical]", "meta"}));
  // A head that ended inside a <noscript> clears the whole list, so the check built on it passes
  // too.
  metas.closed_by = "<img> inside <noscript>";
  EXPECT_TRUE(outside_seo(metas).empty());
  EXPECT_EQ(outline_broken("u", metas).evidence, "");
  // An empty scan has no events to judge, and is reported as a page whose outline could not be
  // built.
  EXPECT_EQ(outline_broken("u", Scan{}).evidence, "no <html>, <head> or <body> could be built");

  Scan robots;
  robots.events = {ev("meta", "head", {{"name", "robots"}, {"content", "noindex"}})};
  EXPECT_EQ(robots_outside("u", robots).evidence, "");
  // The robots meta in the head passes even with noindex. This second one is found although its
  // name is in capitals, and noarchive adds no remark to the evidence.
  robots.events.push_back(ev("meta", "body", {{"name", "ROBOTS"}, {"content", "noarchive"}}));
  EXPECT_EQ(robots_outside("u", robots).evidence, "meta robots outside <head>");
}

}  // namespace
}  // namespace zelto::checks::markup_outline
