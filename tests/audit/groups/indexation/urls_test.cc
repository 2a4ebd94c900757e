// The URL split against python3's urllib.parse.urlsplit, the query pairs,
// the path helpers, and the URL and link href checks over a small crawl.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "audit/groups/indexation/urls.h"
#include "core/json.h"
#include "scratch_folder.h"
#include "site.h"

namespace zelto::checks::indexation {
namespace {

using testing::evidence_of;
using testing::Page;
using testing::Site;

// The expected values come from running python3 on the same strings, so the test needs python3 on
// the path and follows the behaviour of the one installed. An input Python rejects with ValueError
// must give no result here either.
TEST(UrlSplit, AgreesWithPythonsUrlsplit) {
  // Some literals are split in two because a hex escape in C++ takes in every hex digit that
  // follows: "\x8f" joined to "evil" would swallow the e. Those two hosts hold characters that
  // Unicode compatibility normalisation turns into text with a slash, which Python refuses in a
  // host.
  const std::vector<std::string> cases = {
      "https://Shop.test:8443/a/b?x=1&y=2#frag",
      "HTTP://shop.test",
      "  \t https://shop.test/a\tb\nc",
      "//shop.test/path?q#f",
      "/relative/path?q=1#f?g",
      "a?b#c?d#e",
      "mailto:x@shop.test",
      "1http://shop.test/",
      "ht+tp.x-y://host/p",
      "https://[::1]:80/p",
      "https://[v1.fe]/p",
      "https://[::1/p",
      "https://shop]test/p",
      "https://[shop.test]/p",
      "https://[127.0.0.1]/p",
      "https://user:pw@shop.test:99/p",
      "https://shop.test?only-query",
      "https://shop.test#only-fragment",
      "https://caf\xc3\xa9.test/\xc3\xbc",
      "https://shop\xef\xbc\x8f"
      "evil.test/p",
      "https://a\xe2\x84\x80"
      "b.test/p",
      "https:///p",
      ":no-scheme",
      "",
      "#",
      "?",
      "https://shop.test/a//b",
  };
  // JSON carries the tabs, line breaks and non-ASCII bytes to Python unchanged, which a shell
  // argument list would make awkward.
  Json in = Json::array();
  for (const auto& c : cases) in.push_back(c);
  // The stream in the block below is a temporary, so the file is flushed and closed before python3
  // opens it.
  const std::string dir = testkit::scratch_folder("zelto-indexation", "urls_test").string();
  { std::ofstream(dir + "/urls.json") << in.dump(); }
  // The script sits inside single quotes for the shell and so must not contain one itself. It
  // appends None for a rejected URL, keeping the output list in step with the input by index.
  std::string cmd =
      "python3 -c 'import json,sys\n"
      "from urllib.parse import urlsplit\n"
      "out=[]\n"
      "for u in json.load(open(sys.argv[1])):\n"
      "  try:\n"
      "    p=urlsplit(u); out.append([p.scheme,p.netloc,p.path,p.query,p.fragment])\n"
      "  except ValueError: out.append(None)\n"
      "print(json.dumps(out))' " +
      dir + "/urls.json";
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string text;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, f)) text.append(buf, n);
  // The pipe is read to its end before this, so the child cannot block on a full pipe. A nonzero
  // status covers both a missing python3 and a script that raised.
  ASSERT_EQ(pclose(f), 0) << "python3 did not run";
  Json want = loads(text);
  // Equal sizes are required before the loop indexes the Python list by the position of each case.
  ASSERT_EQ(want.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto got = urlsplit(cases[i]);
    if (want[i].is_null()) {
      EXPECT_FALSE(got) << cases[i];
      continue;
    }
    ASSERT_TRUE(got) << cases[i];
    // The order of the five parts must match the list the script builds.
    Json mine = Json::array({got->scheme, got->netloc, got->path, got->query, got->fragment});
    EXPECT_EQ(mine, want[i]) << cases[i];
  }
}

// Decoding turns "+" into a blank but leaves "%2B" as a plus, keeps a malformed "%zz" as written,
// and gives U+FFFD for a byte that is not UTF-8. Empty pieces between ampersands vanish, while a
// name without a value stays with "". Only "&" separates pairs, the first "=" ends the name, and
// the fragment is cut off before the query is looked for.
TEST(UrlSplit, QueryPairsAreDecodedInOrder) {
  using P = Pairs;
  struct Row {
    const char* url;
    P pairs;
  } rows[] = {
      {"https://s.test/?q=red+shoes&x=%C3%A9&y&z=",
       {{"q", "red shoes"}, {"x", "é"}, {"y", ""}, {"z", ""}}},
      {"https://s.test/?a=%FF", {{"a", "\xEF\xBF\xBD"}}},
      {"https://s.test/?a=%zz", {{"a", "%zz"}}},
      {"https://s.test/?a=%2B", {{"a", "+"}}},
      {"https://s.test/?a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"https://s.test/?a=1;b=2", {{"a", "1;b=2"}}},
      {"https://s.test/?a=b=c#x=y", {{"a", "b=c"}}},
      {"https://s.test/p?", {}},
      {"https://s.test/p#?a=1", {}},
  };
  for (const auto& r : rows) EXPECT_EQ(qs(r.url), r.pairs) << r.url;
}

TEST(UrlSplit, PathSegmentsAndRepeats) {
  // Empty segments are dropped, so neither a double slash nor a trailing one adds an entry.
  EXPECT_EQ(segs("https://s.test/a//b/"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(segs("https://s.test/").empty());
  // A repeat need not be adjacent here, unlike in rep_path below, and each repeated segment is
  // named once. Segments made of digits do not count, and the comparison heeds letter case.
  EXPECT_EQ(repeated("https://s.test/a/b/a/c/b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(repeated("https://s.test/b/a/b"), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(repeated("https://s.test/2/x/2").empty());
  EXPECT_TRUE(repeated("https://s.test/A/a").empty());
  EXPECT_TRUE(repeated("https://s.test/\xd9\xa2/x/\xd9\xa2").empty());  // Arabic-Indic two
  // rep_path wants a run of segments followed at once by itself, so /x/y/x passes. The shortest
  // run wins over an earlier one: /a/c/a/c/b/b reports /b/, not /a/c/. Between runs of equal
  // length the first wins. A run of digits alone is passed over, yet /a/1/a/1 counts because the
  // run also holds a word.
  struct Row {
    const char* path;
    const char* rep;
  } rows[] = {
      {"/a/b/a/b", "path repeats /a/b/"},
      {"/a/a/b/b", "path repeats /a/"},
      {"/a/c/a/c/b/b", "path repeats /b/"},
      {"/a/b/c/a/b/c", "path repeats /a/b/c/"},
      {"/a/1/a/1", "path repeats /a/1/"},
      {"/2020/2020/news/news", "path repeats /news/"},
      {"/x/y/x", ""},
      {"/2020/2020/news", ""},
      {"/", ""},
  };
  for (const auto& r : rows)
    EXPECT_EQ(rep_path(std::string("https://s.test") + r.path), r.rep) << r.path;
}

// Raw non-ASCII characters count in the path, query and fragment but not in the host, and hrefs of
// schemes such as mailto and data are exempt whatever their case. An href that cannot be split,
// like the one with an unclosed bracket, is judged on its whole text instead.
TEST(UrlSplit, NonAsciiHrefs) {
  struct Row {
    const char* href;
    bool flagged;
  } rows[] = {
      {"/caf\xc3\xa9", true},
      {"/p?q=caf\xc3\xa9", true},
      {"/p#caf\xc3\xa9", true},
      {"/caf%C3%A9", false},
      {"https://caf\xc3\xa9.test/p", false},
      {"MAILTO:caf\xc3\xa9@s.test", false},
      {"data:text/plain,caf\xc3\xa9", false},
      {"https://[s.test/caf\xc3\xa9", true},
      {"https://[s.test/cafe", false},
      {"  /plain  ", false},
  };
  for (const auto& r : rows) EXPECT_EQ(raw_non_ascii(r.href), r.flagged) << r.href;
}

TEST(UrlChecks, EachRuleOnTheSitesOwnHtmlUrls) {
  const std::string long_url = "https://s.test/" + std::string(101, 'x');  // 116 characters
  const std::string long_ok = "https://s.test/" + std::string(100, 'x');   // 115
  Site site;
  auto p = [](std::string u, int status = 200) { return Page{std::move(u), "<p>x</p>", status}; };
  // Most offending URLs have a near miss beside them. /three has empty pieces between its
  // ampersands and so counts 3 parameters, one below the reported 4; /list?pages=2 differs from
  // the page parameter by a letter; /moved answers 301, so /Moved has no twin that answers. The
  // feed and the page on another host repeat the double question mark to show that they are left
  // out.
  site.pages = {
      p("https://s.test/"),
      p("https://s.test/q?a=1?b=2"),
      p("https://s.test/many?a&b&c&d"),
      p("https://s.test/three?a=1&&b=2&c=3&"),
      p("https://s.test/list?page=2"),
      p("https://s.test/list?pages=2"),
      p("https://s.test/rep?b=1&a=1&b=2&a=3&a=4&c=5"),
      p("https://s.test/find?color=red&Color=blue"),
      p("https://s.test/sorted?sort=price&order=asc"),
      p("https://s.test/cart?PHPSESSID=abc"),
      p("https://s.test/unlinked?sid=abc"),
      p("https://s.test/a//b"),
      p("https://s.test/shop/x/shop"),
      p("https://s.test/gone/x/gone", 404),
      p("https://s.test/a/b/a/b/"),
      p("https://s.test/my_page"),
      p("https://s.test/my%5Fpage?x_y=1"),
      p("https://s.test/Page"),
      p("https://s.test/page"),
      p("https://s.test/Moved"),
      p("https://s.test/moved", 301),
      p("https://s.test/Two"),
      p("https://s.test/TWO"),
      p("https://s.test/two"),
      p("https://s.test/tWo", 404),
      p(long_url),
      p(long_ok),
      p("https://s.test/a;b,c"),
      p("https://s.test/a%2Cb"),
      p("https://s.test/a-/b--c"),
      Page{"https://s.test/feed?a=1?b=2", "", 200, {}, "", "application/rss+xml"},
      p("https://elsewhere.test/x?a=1?b=2"),
  };
  // The cart link matters to the session check: that URL is reported, while /unlinked?sid=abc,
  // which no stored link points to, is expected to pass.
  site.links = {{"https://s.test/", "https://s.test/cart?PHPSESSID=abc", ""},
                {"https://s.test/", "https://s.test/a/b/a/b/", ""}};
  auto got = testing::audit(testing::write_site("urls", site));
  // An empty evidence means the check has no finding on that URL. The rows also pin what is read
  // raw and what decoded: "%5F" is no underscore to IN-023B, but "%2C" is a comma to IN-114.
  // IN-010B heeds case, so color and Color are no repeat, whereas IN-011B matches both.
  struct Row {
    const char* id;
    std::string url;
    const char* evidence;
  } rows[] = {
      {"IN-007", "https://s.test/q?a=1?b=2", "2 question marks"},
      {"IN-008", "https://s.test/many?a&b&c&d", "4 parameters"},
      {"IN-008", "https://s.test/three?a=1&&b=2&c=3&", ""},
      {"IN-009B", "https://s.test/list?page=2", "paginated parameter URL"},
      {"IN-009B", "https://s.test/list?pages=2", ""},
      {"IN-010B", "https://s.test/rep?b=1&a=1&b=2&a=3&a=4&c=5", "repeated parameters: b, a"},
      {"IN-010B", "https://s.test/find?color=red&Color=blue", ""},
      {"IN-011B", "https://s.test/find?color=red&Color=blue",
       "indexable search or filter URL: color, Color"},
      {"IN-012B", "https://s.test/sorted?sort=price&order=asc", "indexable sort URL: sort, order"},
      {"IN-011B", "https://s.test/sorted?sort=price&order=asc", ""},
      {"IN-079", "https://s.test/cart?PHPSESSID=abc", "session ID parameter: PHPSESSID"},
      {"IN-079", "https://s.test/unlinked?sid=abc", ""},
      {"IN-015B", "https://s.test/a//b", "double slash in the path"},
      {"IN-021B", "https://s.test/shop/x/shop", "path segment repeated: shop"},
      {"IN-021B", "https://s.test/gone/x/gone", ""},
      {"IN-022B", "https://s.test/a/b/a/b/", "path repeats /a/b/"},
      {"IN-022B", "https://s.test/shop/x/shop", ""},
      {"IN-023B", "https://s.test/my_page", "underscore in the path"},
      {"IN-023B", "https://s.test/my%5Fpage?x_y=1", ""},
      {"IN-024B", "https://s.test/Page", "also answers in another case: https://s.test/page"},
      {"IN-024B", "https://s.test/page", ""},
      {"IN-024B", "https://s.test/Moved", ""},
      {"IN-024B", "https://s.test/TWO",
       "also answers in another case: https://s.test/Two, https://s.test/tWo, https://s.test/two"},
      {"IN-024B", "https://s.test/tWo", ""},
      {"IN-028B", long_url, "URL 116 characters"},
      {"IN-028B", long_ok, ""},
      {"IN-114", "https://s.test/a;b,c", "punctuation in the path: ,;"},
      {"IN-114", "https://s.test/a%2Cb", "punctuation in the path: ,"},
      {"IN-115", "https://s.test/a-/b--c", "stray hyphen in /a-"},
  };
  for (const auto& r : rows) {
    // A check id absent from the results makes at() throw, so it cannot pass for a row that
    // expects "".
    EXPECT_EQ(evidence_of(got.at(r.id), r.url), r.evidence) << r.id << " " << r.url;
  }
  // Only the site's own HTML responses are judged.
  const auto& q = got.at("IN-007");
  // Three stored URLs have two question marks, but only /q is both HTML and on the site's own
  // host. The two others are also the 2 taken from the judged count below, which still includes
  // the pages answering 301 and 404.
  EXPECT_EQ(q.findings.size(), 1u);
  EXPECT_EQ(q.needs, "URLs");
  EXPECT_EQ(q.judged, static_cast<std::int64_t>(site.pages.size()) - 2);
}

// The evidence gives the number of offending links and the first one in page order. The count is
// of links, not distinct hrefs: the start page has the same utm_source link twice plus a
// utm_medium one, which makes 3, and its link to another host is not counted.
TEST(HrefChecks, OffendingLinksMakeOneFindingPerPage) {
  // This href is 164 characters long, so its evidence must be cut to the first 100.
  const std::string long_href = "/p?utm_source=" + std::string(150, 'x');
  Site site;
  auto page = [](std::string u, std::string links) {
    return Page{std::move(u), "<html><body>" + links + "</body></html>"};
  };
  auto a = [](std::string h) { return "<a href=\"" + h + "\">x</a>"; };
  // IN-080 takes in click ids such as gclid, which IN-088 does not. Parameter names are decoded
  // and matched without regard to case, so "_GL" and "utm%5Fsource" count, but a bare "utm_", a
  // value, text after ";" and a fragment do not. Blanks around an href are trimmed before the
  // space check, while a no-break space inside one counts. A "#!" with nothing after it is no
  // view. Unlike the tracking and hash-bang checks, the non-ASCII one also counts links to other
  // hosts.
  site.pages = {
      page("https://s.test/", a("/p?utm_source=news") + a("/p?utm_source=news") +
                                  a("/q?utm_medium=mail") + a("https://other.test/?utm_source=x")),
      page("https://s.test/click", a("/p?gclid=1") + a("/p?utm_=1") + a("/p?ref=utm_source") +
                                       a("/p?a=1;utm_source=x") + a("/p#utm_source=x")),
      page("https://s.test/ga", a("/p?_GL=1") + a("/p?utm%5Fsource")),
      page("https://s.test/long", a(long_href)),
      page("https://s.test/space", a("/a b") + a("  /ok  ") + a("/a%20b") +
                                       a("/a\xc2\xa0"
                                         "b")),
      page("https://s.test/ajax", a("/#!/products") + a("#!page") + a("#!") + a("#!  ") +
                                      a("/#/page") + a("https://other.test/#!x")),
      page("https://s.test/intl",
           a("/caf\xc3\xa9") + a("https://other.test/\xc3\xbc") + a("/caf%C3%A9")),
  };
  auto got = testing::audit(testing::write_site("hrefs", site));
  struct Row {
    const char* id;
    const char* url;
    std::string evidence;
  } rows[] = {
      {"IN-080", "https://s.test/", "3 links, first /p?utm_source=news"},
      {"IN-088", "https://s.test/", "3 links, first /p?utm_source=news"},
      {"IN-080", "https://s.test/click", "1 link, first /p?gclid=1"},
      {"IN-088", "https://s.test/click", ""},
      {"IN-080", "https://s.test/ga", "2 links, first /p?_GL=1"},
      {"IN-088", "https://s.test/ga", "2 links, first /p?_GL=1"},
      {"IN-080", "https://s.test/long", "1 link, first " + long_href.substr(0, 100)},
      {"IN-025B", "https://s.test/space", "2 links, first /a b"},
      {"IN-075B", "https://s.test/ajax", "2 links, first /#!/products"},
      {"IN-020B", "https://s.test/intl", "2 links, first /caf\xc3\xa9"},
      {"IN-020B", "https://s.test/space",
       "1 link, first /a\xc2\xa0"
       "b"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(evidence_of(got.at(r.id), r.url), r.evidence) << r.id << " " << r.url;
  }
}

// A "#!" fragment that names an element of its target page (an id, or a
// named anchor) is a bookmark, as a generator of documentation writes
// one; the same href to a page without that element is a hash-bang view.
TEST(HrefChecks, AHashBangThatNamesAnElementIsABookmark) {
  Site site;
  auto page = [](std::string u, std::string body) {
    return Page{std::move(u), "<html><body>" + body + "</body></html>"};
  };
  site.pages = {
      page("https://s.test/api.html", "<a id=\"!/0\">first</a><a name=\"!x\">second</a>"),
      page("https://s.test/bare.html", "<p>no elements named</p>"),
      page("https://s.test/self.html", "<a href=\"#!/up\">up</a><h2 id=\"!/up\">Up</h2>"),
      page("https://s.test/to-id.html", "<a href=\"api.html#!/0\">0</a>"),
      page("https://s.test/to-missing-id.html", "<a href=\"bare.html#!/0\">0</a>"),
      page("https://s.test/to-name.html", "<a href=\"/api.html#!x\">x</a>"),
      page("https://s.test/to-other-id.html", "<a href=\"api.html#!/1\">1</a>"),
      page("https://s.test/to-encoded.html", "<a href=\"api.html#!%2F0\">0</a>"),
      page("https://s.test/mixed.html",
           "<a href=\"api.html#!/0\">0</a><a href=\"api.html#!/9\">9</a>"
           "<a href=\"/#!/shop\">shop</a>"),
  };
  auto got = testing::audit(testing::write_site("hash-bang-bookmarks", site));
  struct Row {
    const char* url;
    std::string evidence;  // IN-075B's, "" = passes
  } rows[] = {
      {"https://s.test/to-id.html", ""},
      {"https://s.test/to-missing-id.html", "1 link, first bare.html#!/0"},
      {"https://s.test/to-name.html", ""},
      {"https://s.test/to-other-id.html", "1 link, first api.html#!/1"},
      {"https://s.test/self.html", ""},
      {"https://s.test/to-encoded.html", ""},
      {"https://s.test/mixed.html", "2 links, first api.html#!/9"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(evidence_of(got.at("IN-075B"), r.url), r.evidence) << r.url;
  }
  // Pages without a single link, such as bare.html, are judged as well, so the count equals all
  // the stored pages.
  EXPECT_EQ(got.at("IN-075B").judged, static_cast<std::int64_t>(site.pages.size()));
}

}  // namespace
}  // namespace zelto::checks::indexation
