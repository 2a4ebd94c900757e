// The tools on a stored crawl: PageRank against networkx's values, the CSS
// translation against cssselect's, the per-page limits of the user's
// expressions, the search over a hand-made crawl, saved extractions kept
// per site, the crawl map's nearest URLs and the hreflang versions' markets.
#include <gtest/gtest.h>

#include <cmath>

#include "core/files.h"
#include "core/sqlite.h"
#include "outputs/crawl_tools/crawl_tools.h"
#include "scratch_folder.h"
#include "stored_crawl.h"

namespace zelto::crawltools {
namespace {

// networkx.pagerank(G, alpha=0.85, tol=1e-14) of the same graphs.
TEST(PageRank, EqualsNetworkx) {
  // Each edge is {from, to} by node index, and want[i] is the rank of node i. A node that has no
  // edge still needs its place in the node count, or its share of the rank would be lost.
  struct Case {
    const char* why;
    std::size_t nodes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
    std::vector<double> want;
  };
  // In the first case node 3 has no links in or out, so its rank x solves x = 0.15/4 + 0.85x/4,
  // which is 0.047619. A node without outgoing links therefore shares its rank with all nodes,
  // itself included. With three nodes, x = 0.05 + 0.85x/3 gives 0.069767.
  const Case cases[] = {
      {"a cycle with a node no link reaches",
       4,
       {{0, 1}, {0, 2}, {1, 2}, {2, 0}},
       {0.3693235349538352, 0.20458154997442404, 0.37847586745269335, 0.04761904761904763}},
      {"a dangling node spreads its rank over all",
       3,
       {{0, 1}, {1, 0}},
       {0.46511627906976466, 0.46511627906976466, 0.06976744186047047}},
      {"a repeated link counts once",
       3,
       {{0, 1}, {1, 0}, {0, 1}, {1, 0}},
       {0.46511627906976466, 0.46511627906976466, 0.06976744186047047}},
  };
  for (const Case& c : cases) {
    std::vector<double> got = pagerank(c.nodes, c.edges);
    // The size is asserted before the loop because the loop indexes want by got's length.
    ASSERT_EQ(got.size(), c.want.size()) << c.why;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-10) << c.why;
  }
}

TEST(PageRank, LogScoresSpanZeroToHundred) {
  // The scale runs over logarithms: 0.2 is one doubling above 0.1, and 0.4 is two, so the middle
  // value scores 50. A linear scale would give 33.
  EXPECT_EQ(log_scores({0.1, 0.2, 0.4}), (std::vector<int>{0, 50, 100}));
  // Equal ranks leave a span of zero to divide by, so this case needs its own answer: every node
  // gets the top score.
  EXPECT_EQ(log_scores({0.5, 0.5}), (std::vector<int>{100, 100})) << "all equal";
  EXPECT_TRUE(log_scores({}).empty());
}

// cssselect's HTMLTranslator gives the same text for these.
TEST(CssToXpath, WritesCssselectsForms) {
  // The expected texts also fix some rules. Element names become lower case. A suffix test on
  // ".pdf" starts at length minus 3 because XPath counts characters from 1: in "/x.pdf" (6
  // characters) it reads from position 3. The second td is the one with exactly one td before it.
  // A value holding an apostrophe goes into double quotes, as XPath 1.0 strings have no escapes.
  const std::pair<const char*, const char*> cases[] = {
      {"h2", "descendant-or-self::h2"},
      {".price",
       "descendant-or-self::*[@class and contains(concat(' ', normalize-space(@class), ' '), ' "
       "price ')]"},
      {"#main", "descendant-or-self::*[@id = 'main']"},
      {"meta[property=\"og:image\"]", "descendant-or-self::meta[@property = 'og:image']"},
      {"UL > li A", "descendant-or-self::ul/li/descendant-or-self::*/a"},
      {"h2 ~ p", "descendant-or-self::h2/following-sibling::p"},
      {"a[href^=\"http\"]", "descendant-or-self::a[@href and starts-with(@href, 'http')]"},
      {"a[href$=\".pdf\"]",
       "descendant-or-self::a[@href and substring(@href, string-length(@href)-3) = '.pdf']"},
      {"[lang|=en]",
       "descendant-or-self::*[@lang and (@lang = 'en' or starts-with(@lang, 'en-'))]"},
      {"p:first-child", "descendant-or-self::p[count(preceding-sibling::*) = 0]"},
      {"li:last-child", "descendant-or-self::li[count(following-sibling::*) = 0]"},
      {"p:empty", "descendant-or-self::p[not(*) and not(string-length())]"},
      {"a[rel~=nofollow]",
       "descendant-or-self::a[@rel and contains(concat(' ', normalize-space(@rel), ' '), ' "
       "nofollow ')]"},
      {"*", "descendant-or-self::*"},
      {"a, b", "descendant-or-self::a | descendant-or-self::b"},
      {"td:nth-of-type(2)", "descendant-or-self::td[count(preceding-sibling::td) = 1]"},
      {"a[href*=\"x\"]", "descendant-or-self::a[@href and contains(@href, 'x')]"},
      {"a[title=\"it's\"]", "descendant-or-self::a[@title = \"it's\"]"},
  };
  // The comparison is on the exact text, so an equivalent XPath that is spaced or ordered
  // differently fails here too.
  for (const auto& [css, want] : cases) EXPECT_EQ(css_to_xpath(css), want) << css;
}

TEST(CssToXpath, RefusesWhatItCannotSelect) {
  // In order: nothing at all, a pseudo-element, a state only a live browser has, a namespace
  // prefix, an unclosed bracket, a combinator with no right side, and a case-insensitivity flag.
  // Each must throw rather than give an XPath that selects something else.
  for (const char* css : {"", "a::before", "a:hover", "svg|rect", "a[href", "a >", "a[x=y i]"}) {
    EXPECT_THROW(css_to_xpath(css), Error) << css;
  }
}

// Goes through spec_of, so the specs used by the Matcher tests pass the same checks as a user's
// JSON. It has no parameter for an attribute name, so a spec with out "attr" is written out in
// full.
Spec extract(const std::string& kind, const std::string& expr, const std::string& out = "text") {
  return spec_of(Json{{"mode", "extract"}, {"kind", kind}, {"expr", expr}, {"out", out}});
}

TEST(Matcher, KeepsFiveValuesAndTheFullCount) {
  std::string html = "<ul>";
  // The spaces around the text and the newline before the closing tag are there to show that
  // values come back trimmed: " item 1\n" is kept as "item 1".
  for (int i = 1; i <= 7; ++i) html += "<li class=x> item " + std::to_string(i) + "\n</li>";
  html += "</ul>";
  PageHit hit = Matcher(extract("css", "li.x")).run(html);
  // The count goes on past the values kept: seven items match, five are stored.
  EXPECT_EQ(hit.count, 7u);
  EXPECT_EQ(hit.values,
            (std::vector<std::string>{"item 1", "item 2", "item 3", "item 4", "item 5"}));
  // With out "count" the single value is the number of matches as text, so the limit of five
  // values does not touch it.
  PageHit count = Matcher(extract("xpath", "//li", "count")).run(html);
  EXPECT_EQ(count.values, (std::vector<std::string>{"7"}));
  // The second argument of run() replaces the limit of five, so two of the seven class attributes
  // are kept.
  PageHit attr = Matcher(spec_of(Json{{"mode", "extract"},
                                      {"kind", "xpath"},
                                      {"expr", "//li"},
                                      {"out", "attr"},
                                      {"attr", "class"}}))
                     .run(html, 2);
  EXPECT_EQ(attr.values, (std::vector<std::string>{"x", "x"}));
  PageHit rx = Matcher(extract("regex", R"(item (\d))")).run(html);
  EXPECT_EQ(rx.count, 7u);
  EXPECT_EQ(rx.values[0], "1") << "a regular expression keeps its first group";
}

// A hostile page must not hang the search nor end it: it fails on its own.
TEST(Matcher, APageThatExhaustsALimitFailsAlone) {
  // The "!" added below keeps "$" from ever matching after the last "a". A backtracking engine
  // then tries the ways of splitting 20,000 letters between the inner and the outer "+", a number
  // that grows exponentially, so only a limit ends it.
  std::string deep(20000, 'a');
  PageHit rx = Matcher(spec_of(Json{{"mode", "contains"}, {"q", "(a+)+$"}, {"regex", true}}))
                   .run(deep + "!");
  EXPECT_TRUE(rx.failed);
  std::string wide = "<div>";
  // For each of the 3,000 paragraphs a predicate counts all 3,000 again, about 9 million node
  // visits, and the expression has two such predicates.
  for (int i = 0; i < 3000; ++i) wide += "<p>x</p>";
  wide += "</div>";
  PageHit xp = Matcher(extract("xpath", "count(//p[count(//p) > 0][count(//p) > 0])")).run(wide);
  EXPECT_TRUE(xp.failed) << "the XPath operation limit stops it";
  // The same page with a cheap expression succeeds, which shows that the work of the expression
  // trips the limit and not the size of the page. The number is written "3000", with no decimals.
  PageHit fine = Matcher(extract("xpath", "count(//p)")).run(wide);
  EXPECT_FALSE(fine.failed);
  EXPECT_EQ(fine.values, (std::vector<std::string>{"3000"}));
}

TEST(Matcher, RefusesBadExpressionsWithASentence) {
  EXPECT_THROW(Matcher(extract("xpath", "//p[")), Error);
  EXPECT_THROW(Matcher(spec_of(Json{{"mode", "contains"}, {"q", "(x"}, {"regex", true}})), Error);
  // This one and the next are refused by spec_of alone, before a Matcher exists: an empty search,
  // and HTML output for a regular expression, which matches text and has no element to write out.
  EXPECT_THROW(spec_of(Json{{"mode", "contains"}, {"q", ""}}), Error);
  EXPECT_THROW(
      spec_of(Json{{"mode", "extract"}, {"kind", "regex"}, {"expr", "x"}, {"out", "html"}}), Error);
}

TEST(SourceSearch, ContainsAbsentAndCase) {
  // Pages are added first, save() follows, and only then is crawl.run read. The other tests on a
  // stored crawl keep this order.
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/", .html = "<p>gtag( gtag( GTAG(</p>"});
  crawl.page({.url = "https://shop.test/a", .html = "<p>nothing here</p>"});
  // This page holds the searched text as well, so scanning it would raise the scanned count to 3
  // and add a second hit.
  crawl.page({.url = "https://shop.test/gone", .html = "<p>gtag(</p>", .status = 404});
  crawl.save();
  // The query ends in an open parenthesis, which would be a broken regular expression. Without
  // "regex" it is searched for as plain text.
  Json any = source_search(crawl.run, Json{{"mode", "contains"}, {"q", "gtag("}});
  EXPECT_EQ(any["scanned"], 2) << "only the pages answering 200";
  // A hit stands for a page, and its count for the matches on it: three on the start page, or two
  // when GTAG( no longer matches.
  ASSERT_EQ(any["hits"].size(), 1u);
  EXPECT_EQ(any["hits"][0]["count"], 3) << "case ignored unless asked";
  Json exact = source_search(crawl.run, Json{{"mode", "contains"}, {"q", "gtag("}, {"case", true}});
  EXPECT_EQ(exact["hits"][0]["count"], 2);
  // Only /a is listed. The page answering 404 is left out of an absent search too, so it is not
  // reported as lacking the text.
  Json absent = source_search(crawl.run, Json{{"mode", "absent"}, {"q", "gtag("}}, 2);
  ASSERT_EQ(absent["hits"].size(), 1u);
  EXPECT_EQ(absent["hits"][0]["url"], "https://shop.test/a");
}

TEST(Extractions, KeptPerSiteAndStoredInTheCrawl) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/", .html = "<h1>Home</h1><span class=price>12</span>"});
  crawl.page({.url = "https://shop.test/b", .html = "<span class=price>3.5</span>"});
  crawl.save();
  // The data folder lies apart from the crawl because the list of extractors belongs to the site,
  // while the values they find belong to this one crawl.
  std::filesystem::path data = testkit::scratch_folder("zelto-extract", "data");
  Json got = extract_put(data, crawl.run,
                         R"([{"name": "Price", "kind": "css", "expr": ".price"},
                             {"name": "Heading", "kind": "xpath", "expr": "//h1"}])");
  EXPECT_EQ(got["extractors"].size(), 2u);
  // The names keep the order of the list that was sent, not alphabetical order.
  EXPECT_EQ(got["extractions"]["names"], (Json{"Price", "Heading"}));
  EXPECT_EQ(got["extractions"]["values"]["Price"]["https://shop.test/b"], "3.5");
  // A page where an extractor finds nothing has no entry under its name, rather than an empty
  // value.
  EXPECT_FALSE(got["extractions"]["values"]["Heading"].contains("https://shop.test/b"));
  EXPECT_THROW(extract_put(data, crawl.run, R"([{"name": "A", "expr": "//p"},
                                                      {"name": "a", "expr": "//q"}])"),
               Error)
      << "names differing only in case";
  EXPECT_THROW(extract_put(data, crawl.run, R"([{"name": "Bad", "expr": "//p["}])"), Error);
  // Both refused lists above must fail before anything is written. The count of two is that of the
  // first list, so neither a partial save nor a cleared one passes.
  EXPECT_EQ(extract_get(data, crawl.run)["extractors"].size(), 2u)
      << "a refused list leaves the saved one";
  // An empty list is valid and clears the extractors. The extractions then turn null, not into an
  // object without names.
  Json none = extract_put(data, crawl.run, "[]");
  EXPECT_TRUE(none["extractions"].is_null());
}

TEST(Graph, NearestUrlsWithTheirFinders) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/", .html = "<a href=/a>a</a>"});
  crawl.page({.url = "https://shop.test/a", .html = "<a href=/b>b</a>"});
  crawl.page({.url = "https://shop.test/b", .html = "b"});
  crawl.page({.url = "https://shop.test/s", .html = "s"});
  crawl.save();
  {
    // The depths and finders are written straight into the stored crawl. The writes are committed
    // and this connection's block ends before graph() reads the same database.
    sql::Db db(crawl.run / "crawl.sqlite");
    db.execute(
        "UPDATE urls SET depth = 1, discovered_from = 'https://shop.test/' WHERE url LIKE '%/a'");
    db.execute(
        "UPDATE urls SET depth = 2, discovered_from = 'https://shop.test/a' WHERE url LIKE '%/b'");
    // The finder may be a word instead of a URL: this page came from the sitemap, so no node can
    // be named as its finder.
    db.execute("UPDATE urls SET depth = 1, discovered_from = 'sitemap' WHERE url LIKE '%/s'");
    db.execute("INSERT INTO links(src, dst) VALUES('https://shop.test/', 'https://shop.test/a')");
    db.commit();
  }
  Json all = graph(crawl.run, Json::object());
  ASSERT_EQ(all["shown"], 4);
  // Nodes come by depth, so /s at depth 1 stands before /b at depth 2. A node is an array read by
  // position: 0 is the URL, 4 the inlinks, 5 the index of the finder within this same list, and 6
  // the finder when it is no page.
  const Json& nodes = all["nodes"];
  EXPECT_EQ(nodes[0][0], "https://shop.test/");
  EXPECT_EQ(nodes[1][0], "https://shop.test/a");
  EXPECT_EQ(nodes[1][4], 1) << "inlinks";
  EXPECT_EQ(nodes[1][5], 0) << "found on the start page";
  EXPECT_EQ(nodes[2][6], "sitemap");
  Json two = graph(crawl.run, Json{{"limit", 2}});
  // The limit cuts the nodes shown but not the total, so a caller can tell that two of the four
  // are left out.
  EXPECT_EQ(two["total"], 4);
  EXPECT_EQ(two["shown"], 2) << "the two nearest the start";
}

}  // namespace
}  // namespace zelto::crawltools

namespace zelto::crawltools {
namespace {

// The table the window's tester is held to as well (ui/tests/robots-tester.test.js).
TEST(RobotsTester, TheSharedTableAgreesWithTheCrawlsMatcher) {
  Json table = loads(read_file(std::filesystem::path(ZELTO_SOURCE_DIR) / "tests" / "crawl" /
                               "robots" / "tester_cases.json"));
  // Without this floor an empty or cut-down table would let the loop below pass while testing
  // nothing.
  ASSERT_GT(table["cases"].size(), 20u);
  for (const Json& c : table["cases"]) {
    Json got = robots_decide(c["robots"], c["url"], c["agent"]);
    EXPECT_EQ(got["allowed"], c["allowed"]) << c["why"];
    // The deciding line is compared along with the verdict, so a right answer reached through the
    // wrong rule still fails.
    EXPECT_EQ(got["line"], c["line"]) << c["why"];
  }
}

TEST(RobotsTester, ADraftIsTestedAgainstEveryUrlAndKeptPerSite) {
  // The second argument is the robots.txt the crawl found, the live file that a draft is compared
  // with. It blocks /old/a and leaves the other two URLs open.
  testing::StoredCrawl crawl("https://shop.test/", "User-agent: *\nDisallow: /old/\n");
  crawl.page({.url = "https://shop.test/", .html = "home"});
  crawl.page({.url = "https://shop.test/old/a", .html = "a"});
  crawl.page({.url = "https://shop.test/cart", .html = "c"});
  crawl.save();
  std::filesystem::path data = testkit::scratch_folder("zelto-robots-draft", "data");
  Json before = robots_get(data, crawl.run);
  EXPECT_FALSE(before["saved"]);
  Json got = robots_put(data, crawl.run,
                        "User-agent: *\nDisallow: /cart\n\nUser-agent: GPTBot\nDisallow: /\n");
  EXPECT_TRUE(got["saved"]);
  EXPECT_EQ(got["urls"], 3);
  ASSERT_EQ(got["agents"].size(), 7u);
  // Agents come in a fixed order, read here by index. Googlebot has no group of its own in either
  // file and follows "*". Its "blocked" and "allowed" count only the URLs whose verdict changes
  // from the live file to the draft.
  const Json& google = got["agents"][0];
  EXPECT_EQ(google["agent"], "Googlebot");
  EXPECT_EQ(google["blocked"], 1) << "/cart";
  EXPECT_EQ(google["allowed"], 1) << "/old/a";
  // "draft_blocks" is the total under the draft and not the change: it includes /old/a, which the
  // live file already blocks for this agent.
  EXPECT_EQ(got["agents"][2]["draft_blocks"], 3) << "GPTBot is blocked everywhere";
  EXPECT_TRUE(std::filesystem::exists(data / "robots-drafts" / "shop.test.json"));
  // Deleting drops the draft only. The live text still comes from the crawl.
  Json gone = robots_delete(data, crawl.run);
  EXPECT_FALSE(gone["saved"]);
  EXPECT_EQ(gone["live"], "User-agent: *\nDisallow: /old/\n");
}

}  // namespace
}  // namespace zelto::crawltools

namespace zelto::crawltools {
namespace {

// What one page's main text mentions of another page's H1, and what it
// does not: text in navigation, header and footer, a link's own text, a
// page that already links the target, a topic inside a longer word, its
// own topic, an H1 two pages share, a topic too long, a page not answering
// 200.
TEST(LinkOps, MentionsInTheMainTextOfPagesNotLinkingTheTarget) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/green-tea/",
              .html = "<main><h1>Green tea</h1><p>All about green tea.</p></main>",
              .h1 = "Green tea"});
  // The H1 is stored with a trailing colon, yet the topic is "Brewing guide". "Evergreen teapots"
  // holds the letters of "green tea" but not as whole words. In the last sentence the mention runs
  // through a <b> tag, which must not split the passage.
  crawl.page({.url = "https://shop.test/blog/a",
              .html = "<body><nav>Green tea</nav><header>green tea</header><main><h1>Brewing "
                      "guide</h1><p>Evergreen teapots.</p><div>Steep <b>green tea</b> at 70 "
                      "degrees.</div></main><footer>Green tea</footer></body>",
              .h1 = "Brewing guide:"});
  // The second paragraph is an unlinked mention, but the link row inserted below makes this page a
  // linking one, so it is no source for that target.
  crawl.page({.url = "https://shop.test/blog/b",
              .html = "<p>Our <a href=/green-tea/>green tea</a>.</p><p>We love green tea.</p>",
              .h1 = "Loving it"});
  // The match ignores case but not word endings: "BREWING GUIDE" counts and "green teas" does not.
  // The article is taken as the main text, so the paragraph after it is not read.
  crawl.page({.url = "https://shop.test/blog/c",
              .html = "<article><p>Read the BREWING GUIDE first; green teas and our shop "
                      "too.</p></article><p>green tea outside the article</p>",
              .h1 = "A very long heading of seven words"});
  crawl.page({.url = "https://shop.test/x", .html = "<p>x</p>", .h1 = "Our shop"});
  // The doubled space and the small letter vanish when H1s are compared, so this page and /x share
  // one topic. The mention of "our shop" on /blog/c therefore leads to neither.
  crawl.page({.url = "https://shop.test/y", .html = "<p>y</p>", .h1 = "our  shop"});
  crawl.page({.url = "https://shop.test/gone",
              .html = "<p>green tea, brewing guide</p>",
              .status = 404,
              .h1 = "Gone page"});
  crawl.save();
  {
    sql::Db db(crawl.run / "crawl.sqlite");
    db.execute(
        "INSERT INTO links(src, dst) VALUES('https://shop.test/blog/b', "
        "'https://shop.test/green-tea/')");
    db.commit();
  }
  Json got = link_opportunities(crawl.run, 2);
  EXPECT_EQ(got["phrases"], 3) << "Green tea, Brewing guide, Loving it";
  EXPECT_EQ(got["pages"], 6);
  EXPECT_EQ(got["by"], "H1 of each HTML page");
  std::vector<std::string> seen;
  for (const Json& r : got["rows"]) {
    seen.push_back(r["target"].get<std::string>() + " <- " + r["source"].get<std::string>() +
                   " \"" + r["phrase"].get<std::string>() +
                   "\": " + r["context"].get<std::string>());
  }
  // The whole list is compared in order, so an extra row fails the test as surely as a missing
  // one. /blog/a has no inlinks and comes before the tea page, which has one.
  EXPECT_EQ(seen,
            (std::vector<std::string>{
                "https://shop.test/blog/a <- https://shop.test/blog/c \"Brewing guide\": Read "
                "the BREWING GUIDE first; green teas and our shop too.",
                "https://shop.test/green-tea/ <- https://shop.test/blog/a \"Green tea\": "
                "Steep green tea at 70 degrees.",
            }))
      << "the target with fewer inlinks first";
  EXPECT_EQ(got["rows"][1]["target_inlinks"], 1);
}

TEST(LinkOps, ACrawlWithoutHtmlPagesHasNoRows) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.other("https://shop.test/logo.png", 200, "image/png");
  crawl.save();
  Json got = link_opportunities(crawl.run);
  // The result is an empty array and not null, so a caller can loop over it without a check.
  EXPECT_EQ(got["rows"], Json::array());
  EXPECT_EQ(got["phrases"], 0);
  EXPECT_THROW(link_opportunities(crawl.run / "missing"), Error);
}

// With Search Console's searches by page stored, a page's topics are the
// queries that bring it clicks and no H1 is looked for: a query sending
// clicks to two pages belongs to the one it sends the most, a query without
// clicks, one too short and one for a page that did not answer 200 are no
// topics, a source mentioning two of a target's queries gets one row with
// the query of more clicks, and targets go by their clicks before their
// inlinks.
TEST(LinkOps, SearchConsoleQueriesAreTheTopicsOnceStored) {
  testing::StoredCrawl crawl("https://shop.test/");
  const std::string green = "https://shop.test/green-tea/", oolong = "https://shop.test/oolong/",
                    a = "https://shop.test/blog/a", b = "https://shop.test/blog/b",
                    c = "https://shop.test/blog/c", gone = "https://shop.test/gone";
  crawl.page({.url = green, .html = "<h1>Green tea</h1><p>Our teas.</p>", .h1 = "Green tea"});
  crawl.page({.url = oolong, .html = "<h1>Oolong</h1><p>Half green tea.</p>", .h1 = "Oolong"});
  crawl.page({.url = a,
              .html = "<p>Buy green tea online here.</p><p>Green tea and oolong tea.</p>",
              .h1 = "Brewing guide"});
  crawl.page({.url = b, .html = "<p>Where to buy green tea online?</p>", .h1 = "Shop notes"});
  crawl.page({.url = c,
              .html = "<p>Read the brewing guide. Matcha, tea, the gone page.</p>",
              .h1 = "Other notes"});
  crawl.page({.url = gone, .html = "<p>x</p>", .status = 404, .h1 = "The gone page"});
  crawl.save();
  {
    sql::Db db(crawl.run / "crawl.sqlite");
    db.execute(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL)");
    // A query_page key is the query, a bar and the page's URL. "buy  green tea online?" loses its
    // extra space and question mark before it is matched. "oolong tea" goes to the oolong page, 8
    // clicks against 2. "tea" is dropped as too short in spite of its 50 clicks.
    const std::tuple<const char*, std::string, const char*> rows[] = {
        {"query_page", "green tea|" + green, R"({"clicks": 30, "impressions": 90})"},
        {"query_page", "buy  green tea online?|" + green, R"({"clicks": 5})"},
        {"query_page", "oolong tea|" + oolong, R"({"clicks": 8})"},
        {"query_page", "oolong tea|" + green, R"({"clicks": 2})"},
        {"query_page", "tea|" + green, R"({"clicks": 50})"},
        {"query_page", "matcha|" + green, R"({"clicks": 0, "impressions": 40})"},
        {"query_page", "the gone page|" + gone, R"({"clicks": 4})"},
        {"page", green, R"({"clicks": 99})"},
    };
    for (const auto& [kind, key, data] : rows) {
      db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES('gsc',?,?,?)",
                 {kind, key, data});
    }
    // These links give the green tea page two inlinks and the oolong page none. Ordering by
    // inlinks would put oolong first, so the order expected below can only come from the clicks.
    for (const std::string& from : {b, c})
      db.execute("INSERT INTO links(src, dst) VALUES(?, ?)", {from, green});
    db.commit();
  }
  Json got = link_opportunities(crawl.run, 2);
  EXPECT_EQ(got["by"], "Google Search Console queries");
  EXPECT_EQ(got["phrases"], 3) << "green tea, buy green tea online, oolong tea";
  EXPECT_EQ(got["targets"], 2);
  std::vector<std::string> seen;
  for (const Json& r : got["rows"]) {
    seen.push_back(r["target"].get<std::string>() + " <- " + r["source"].get<std::string>() +
                   " \"" + r["phrase"].get<std::string>() + "\"");
  }
  // Page a mentions both "green tea" (30 clicks) and "buy green tea online" (5), but gives one row
  // for that target, under the first. It appears again for oolong because that is another target.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      green + " <- " + a + " \"green tea\"",
                      green + " <- " + oolong + " \"green tea\"",
                      oolong + " <- " + a + " \"oolong tea\"",
                  }))
      << "b links the green tea page already; no H1 is a topic; 99 clicks before 8";
  EXPECT_EQ(got["rows"][0]["context"], "Buy green tea online here.")
      << "the passage of the query with more clicks' first mention";
}

// The H1 rule stays when the crawl stored Search Console pages but no
// searches by page; their clicks still order the targets.
TEST(LinkOps, PageClicksOrderH1TopicsWithoutStoredQueries) {
  testing::StoredCrawl crawl("https://shop.test/");
  const std::string x = "https://shop.test/x", y = "https://shop.test/y", s = "https://shop.test/s";
  crawl.page({.url = x, .html = "<p>x</p>", .h1 = "Green tea"});
  crawl.page({.url = y, .html = "<p>y</p>", .h1 = "Black tea"});
  crawl.page({.url = s, .html = "<p>Green tea or black tea.</p>", .h1 = "Notes page"});
  crawl.save();
  {
    sql::Db db(crawl.run / "crawl.sqlite");
    db.execute(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL)");
    db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES('gsc','page',?,?)",
               {y, std::string(R"({"clicks": 3})")});
    // The link gives y one inlink and x none, so the rule of fewer inlinks first would list x
    // before y. The 3 clicks have to outweigh it.
    db.execute("INSERT INTO links(src, dst) VALUES(?, ?)", {x, y});
    db.commit();
  }
  Json got = link_opportunities(crawl.run, 1);
  EXPECT_EQ(got["by"], "H1 of each HTML page");
  ASSERT_EQ(got["rows"].size(), 2u);
  EXPECT_EQ(got["rows"][0]["target"], y) << "3 clicks before none, though it has an inlink";
  EXPECT_EQ(got["rows"][1]["target"], x);
}

// Four language versions of a shop, with Search Console clicks (three-letter
// country codes) and GA4 sessions (two-letter ones) by page and country.
TEST(Markets, VersionsWithTheCountriesOfTheirClicksAndSessions) {
  testing::StoredCrawl crawl("https://shop.test/");
  const std::string en = "https://shop.test/en/", de = "https://shop.test/de/",
                    at = "https://shop.test/at/", fr = "https://shop.test/fr/",
                    gone = "https://shop.test/es/";
  crawl.page({.url = en, .html = "<p>en</p>"});
  crawl.page({.url = de, .html = "<p>de</p>"});
  crawl.page({.url = at, .html = "<p>at</p>", .robots = "noindex"});
  crawl.page({.url = fr, .html = "<p>fr</p>", .canonical = en});
  crawl.page({.url = gone, .html = "<p>es</p>", .status = 404});
  crawl.save();
  {
    sql::Db db(crawl.run / "crawl.sqlite");
    db.execute(
        "CREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, "
        "fetched_at REAL)");
    db.execute("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT)");
    // The setting is stored as text and comes back as the number 28.
    db.execute("INSERT OR REPLACE INTO settings VALUES('gsc_days', '28')");
    // Clicks are summed from the page_country rows: the Austrian page has no "page" row and still
    // gets 9 + 3 = 12. For the German page 30 + 12 = 42, the same as its "page" row, which must
    // not be added on top.
    const std::tuple<const char*, const char*, std::string, const char*> rows[] = {
        {"gsc", "page_country", de + "|deu", R"({"clicks": 30, "impressions": 90})"},
        {"gsc", "page_country", de + "|aut", R"({"clicks": 12, "impressions": 40})"},
        {"gsc", "page_country", at + "|deu", R"({"clicks": 9, "impressions": 20})"},
        {"gsc", "page_country", at + "|aut", R"({"clicks": 3, "impressions": 20})"},
        {"gsc", "page_country", en + "|usa", R"({"clicks": 5, "impressions": 9})"},
        {"gsc", "page", de, R"({"clicks": 42})"},
        {"ga4", "landing_country", de + "|DE", R"({"sessions": 25, "keyEvents": 1})"},
        {"ga4", "landing_country", de + "|CH", R"({"sessions": 4, "keyEvents": 0})"},
    };
    for (const auto& [source, kind, key, data] : rows) {
      db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES(?,?,?,?)",
                 {source, kind, key, data});
    }
    db.commit();
  }
  // Builds the hreflang entries of one page. Codes come in mixed case and "en" appears twice. On
  // the English page the second one carries "#top", which must still count as the same URL and not
  // as a second page of the version.
  auto set = [&](const std::string& self) {
    return std::vector<std::pair<std::string, std::string>>{
        {"en", en},        {"DE-de", de},
        {"de-AT", at},     {"fr", fr},
        {"es", gone},      {"it", "https://shop.test/it/"},
        {"x-default", en}, {"en", self == en ? en + "#top" : en}};
  };
  HreflangOf hreflang = {
      {en, set(en)}, {de, set(de)}, {at, set(at)}, {fr, set(fr)}, {gone, set(gone)}};
  Json got = markets(crawl.run, hreflang);
  EXPECT_EQ(got["gsc"], true);
  EXPECT_EQ(got["ga4"], true);
  EXPECT_EQ(got["days"], 28);
  EXPECT_TRUE(got["accept_language"].is_null()) << "the crawl's checks never ran";

  struct Want {
    const char* code;
    const char* region;
    std::vector<std::string> urls;
    int indexable, pages_all, clicks, own_clicks, sessions;
    const char* clicks_by;
    const char* sessions_by;
  };
  // Versions come in the order of their codes, not of their clicks: de-at with 12 stands before
  // de-de with 42. Own clicks are those from the version's region, 3 of 12 for de-at. "en" names
  // no region, so it has none. Three-letter and two-letter countries both end up as small
  // two-letter codes, the largest number first.
  const Want want[] = {
      {"de-at", "at", {at}, 0, 1, 12, 3, 0, R"([["de",9],["at",3]])", "[]"},
      {"de-de",
       "de",
       {de},
       1,
       1,
       42,
       30,
       29,
       R"([["de",30],["at",12]])",
       R"([["de",25],["ch",4]])"},
      {"en", "", {en}, 1, 1, 5, 0, 0, R"([["us",5]])", "[]"},
      {"fr", "", {fr}, 0, 1, 0, 0, 0, "[]", "[]"},
  };
  // Asserted and not just expected, because the loop below reads a version for each wanted entry.
  ASSERT_EQ(got["versions"].size(), std::size(want))
      << "es answers 404, it was never crawled, x-default is no version: "
      << got["versions"].dump();
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Json& v = got["versions"][i];
    const Want& w = want[i];
    SCOPED_TRACE(w.code);
    EXPECT_EQ(v["code"], w.code);
    EXPECT_EQ(v["region"], w.region);
    EXPECT_EQ(v["urls"], Json(w.urls));
    EXPECT_EQ(v["pages"], w.urls.size());
    EXPECT_EQ(v["indexable"], w.indexable) << "noindex and a canonical elsewhere are not";
    EXPECT_EQ(v["pages_all"], w.pages_all);
    EXPECT_EQ(v["clicks"], w.clicks);
    EXPECT_EQ(v["own_clicks"], w.own_clicks);
    EXPECT_EQ(v["sessions"], w.sessions);
    // The wanted text is parsed so that values are compared, not spacing.
    EXPECT_EQ(v["clicks_by"], Json::parse(w.clicks_by));
    EXPECT_EQ(v["sessions_by"], Json::parse(w.sessions_by));
  }
}

TEST(Markets, ACrawlWithoutSourcesOrHreflangHasNoVersions) {
  testing::StoredCrawl crawl("https://shop.test/");
  crawl.page({.url = "https://shop.test/", .html = "<p>home</p>"});
  crawl.save();
  // A page joins a version through an entry in its own list that points back to itself. This one
  // names only another URL, which was not crawled either.
  Json got = markets(crawl.run, {{"https://shop.test/", {{"en", "https://shop.test/other"}}}});
  EXPECT_EQ(got["versions"], Json::array()) << "the page never names itself";
  EXPECT_EQ(got["gsc"], false);
  EXPECT_EQ(got["ga4"], false);
  // Without a stored setting the days are null, which keeps "unknown" apart from a period of zero
  // days.
  EXPECT_TRUE(got["days"].is_null());
  EXPECT_THROW(markets(crawl.run / "missing", {}), Error);
}

}  // namespace
}  // namespace zelto::crawltools
