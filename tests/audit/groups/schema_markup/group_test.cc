// The structured data checks over one stored crawl with a page per case:
// each row names a check, a page and the evidence expected ("" = passes).
#include <gtest/gtest.h>

#include <cstdlib>

#include "audit/groups/schema_markup/schema_markup.h"
#include "core/sqlite.h"
#include "stored_crawl.h"

// Each test fills a StoredCrawl with pages, saves it, opens the run as a Crawl and calls the
// checks through the C entry point declared here. The judge helper resolves the outcomes into a
// map by check id, and the evidence helper then looks a page up by its full address. The fixture
// pins ZELTO_TODAY, so the date rules give the same answer on any day. Saving comes before the
// Crawl is opened, and sitemap dates are written into the saved SQLite file between the two.
extern "C" const zelto::checks::Group* zelto_check_group();

namespace zelto::checks::schema_markup {
namespace {

using zelto::testing::StoredCrawl;
using zelto::testing::StoredPage;

// No trailing slash: the paths used with it bring their own, so O + path is the address both
// stored and looked up.
const std::string O = "https://s.test";

// The text goes in unescaped, so a test can hand over broken JSON or a raw tab and have it stored
// as it is.
std::string ld(const std::string& json) {
  return "<script type=\"application/ld+json\">" + json + "</script>";
}
std::string page(const std::string& head, const std::string& body = "<p>Text</p>") {
  return "<!DOCTYPE html><html lang=en><head><title>T</title>" + head + "</head><body>" + body +
         "</body></html>";
}

// Modelled on Google's Organization example: name, url, logo and sameAs.
const std::string ORGANIZATION = R"({
  "@context": "https://schema.org",
  "@type": "Organization",
  "url": "https://www.example.com",
  "sameAs": ["https://example.net/profile/example1234", "https://example.org/example1234"],
  "logo": "https://www.example.com/images/logo.png",
  "name": "Example Corporation",
  "description": "The example corporation is well-known for producing high-quality widgets",
  "email": "contact@example.com",
  "telephone": "+47-99-999-9999"
})";

// Modelled on Google's Product snippet example.
const std::string PRODUCT = R"({
  "@context": "https://schema.org/",
  "@type": "Product",
  "name": "Executive Anvil",
  "sku": "0446310786",
  "brand": {"@type": "Brand", "name": "ACME"},
  "offers": {
    "@type": "Offer",
    "url": "https://example.com/anvil",
    "priceCurrency": "USD",
    "price": 119.99,
    "priceValidUntil": "2020-11-20",
    "availability": "https://schema.org/InStock"
  }
})";

// why takes no part in the comparison and only labels a failure. evidence is a std::string because
// some rows are joined from NONE or PRICE_MISSING.
struct Case {
  const char* id;
  const char* path;
  std::string evidence;
  const char* why;
};

class GroupTest : public ::testing::Test {
 protected:
  // The last argument overwrites a value already in the environment, so a caller's own ZELTO_TODAY
  // cannot shift the results.
  void SetUp() override { setenv("ZELTO_TODAY", "2024-05-10", 1); }
  // The environment belongs to the whole process; without this the pinned date, or the bad one
  // TodayMustBeADate sets, would reach later tests.
  void TearDown() override { unsetenv("ZELTO_TODAY"); }

  // lastmod pairs a full address with a date text that is stored unparsed, so a test may repeat an
  // address or pass an unreadable date. The returned map sorts by id and loses the order the group
  // ran in, so the order test has to read the group's own list.
  std::map<std::string, Final> judge(
      StoredCrawl& s, const std::vector<std::pair<std::string, std::string>>& lastmod = {}) {
    // The insert below relies on a table it does not create, so the save has to come first.
    s.save();
    if (!lastmod.empty()) {
      sql::Db db(s.run / "crawl.sqlite");
      for (const auto& [u, lm] : lastmod)
        db.execute("INSERT INTO sitemap_lastmod(sitemap, url, lastmod) VALUES (?, ?, ?)",
                   {O + "/sitemap.xml", u, lm});
      // Another SQLite connection sees only committed rows, so this has to precede opening the
      // Crawl on the same run.
      db.commit();
    }
    Crawl c(s.run);
    std::map<std::string, Final> out;
    for (const auto& [id, o] : zelto_check_group()->run(c)) out[id] = resolve(o);
    return out;
  }

  // Returns the first finding for the address; further ones on that page are not seen. A page
  // without a finding and an address that was never added both give an empty string, so a row
  // expecting a pass must spell its path exactly as added.
  static std::string evidence(const Final& f, const std::string& url) {
    for (const auto& x : f.findings) {
      if (x.url == url) return x.evidence;
    }
    return "";
  }
};

// The whole list is compared, so a check added, dropped or moved fails here. The order is not
// alphabetical: TE-016 and TE-022 stand between RI-002 and RI-004.
TEST_F(GroupTest, RegistersTheSevenChecksInOrder) {
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page(ld(ORGANIZATION))});
  s.save();
  Crawl c(s.run);
  std::vector<std::string> ids;
  for (const auto& [id, o] : zelto_check_group()->run(c)) ids.push_back(id);
  EXPECT_EQ(ids, (std::vector<std::string>{"RI-001", "RI-002", "TE-016", "TE-022", "RI-004",
                                           "RI-005", "RI-006"}));
}

// All pages share one crawl and one run. A new case needs an add line for its page and a row in
// the table naming the same path.
TEST_F(GroupTest, PageRules) {
  StoredCrawl s(O + "/");
  // Leaving rendered at nullopt stores server HTML only, which is when the price evidence carries
  // its note that a script may add it.
  auto add = [&](const std::string& path, const std::string& head,
                 const std::string& body = "<p>Text</p>",
                 std::optional<std::string> rendered = std::nullopt,
                 std::vector<std::pair<std::string, std::string>> headers = {}) {
    s.page({.url = O + path,
            .html = page(head, body),
            .headers = std::move(headers),
            .rendered = rendered});
  };
  add("/", ld(ORGANIZATION));
  add("/bare", "");
  // Rendering was done and still gave no markup, so the evidence gains a suffix that /bare does
  // not have.
  add("/bare-rendered", "", "<p>x</p>", page(""));
  add("/rendered-adds", "", "<p>x</p>", page(ld(R"({"@context":"x","@type":"Thing"})")));
  add("/microdata-no-type", "", "<div itemscope><span itemprop=name>x</span></div>");
  add("/no-context-no-type", ld(R"({"name":"x"})"));
  // Counted from one, the brace after the trailing comma is character 8, the column the expected
  // error names.
  add("/broken", ld("{\"a\":1,}"));
  // This is an ordinary literal, so a real tab byte lands inside the JSON string. In a raw literal
  // it would be the valid escape of a backslash and a t.
  add("/tab", ld("{\"@context\":\"x\",\"@type\":\"Thing\",\"name\":\"a\tb\"}"));
  add("/tab-and-error", ld("{\"@type\":\"Thing\",\"name\":\"a\tb\"}"));
  // Two nested values are wrong, an object and a number, yet the message comes once. The nested
  // objects also lack @context and are not reported for that.
  add("/type-object", ld(R"({"@context":"x","@type":"A","k":[{"@type":{"a":1}},{"@type":5}]})"));
  add("/stray-itemprop", "", "<span itemprop=\"name alt\">x</span>");
  // The property lies outside the item's div, and only itemref ties it to the item; without that
  // link it would be a stray one as on the page above.
  add("/itemref", "",
      "<div itemscope itemtype=\"https://schema.org/Thing\" itemref=\"far\"></div><div "
      "id=far><span itemprop=name>x</span></div>");
  add("/itemprop-after-item", "",
      "<div itemscope itemprop=own itemtype=\"https://schema.org/Thing\"><b itemprop=in>x</b></div>"
      "<p itemprop=after>y</p>");
  // Two objects lack @context but share one message, and the bare 3 adds the second.
  add("/top-level-list", ld(R"([{"@type":"A"},{"@type":"B"},3])"));
  add("/org-no-sameas",
      ld(R"({"@context":"https://schema.org","@type":"Organization","name":"E","url":"https://e.test","logo":"https://e.test/l.png"})"));
  add("/person-name-only", ld(R"({"@context":"x","@type":"Person","name":"Ann"})"));
  // Under the Person rule sameAs alone would do. The Organization rule applies instead and misses
  // url and logo, while the evidence still says Person, the first type listed.
  add("/person-and-org",
      ld(R"({"@context":"x","@type":["Person","Organization"],"name":"Ann","sameAs":"https://a.test"})"));
  add("/org-nested",
      ld(R"({"@context":"x","@type":"Article","publisher":{"@type":"Organization"}})"));
  // Members of @graph are judged like top-level objects, unlike the nested publisher above, and an
  // empty sameAs list counts as none.
  add("/org-in-graph",
      ld(R"({"@context":"x","@graph":[{"@type":"WebSite","name":"W"},{"@type":"LocalBusiness","name":"L","url":"u","sameAs":[],"logo":"l"}]})"));
  add("/product-shown", ld(PRODUCT), "<p>Now $119.99 only</p>");
  add("/product-hidden", ld(PRODUCT), "<p>Call us</p>");
  // With a rendered page stored, the missing price is reported without the server HTML note and
  // graded fail instead of review.
  add("/product-rendered", ld(PRODUCT), "<p>x</p>", page("", "<p>Call us</p>"));
  // Without its comma the page's price is 1299.99, which shares the digits 1299 with the markup's
  // 1299.00; the cents have to be compared too.
  add("/price-1299",
      ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer","price":"1299.00","priceCurrency":"USD"}})"),
      "<p>$1,299.99</p>");
  // Page and markup hold the same characters and the price is still reported. No priceCurrency is
  // given, so the expected evidence has two spaces after the price.
  add("/price-comma",
      ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer","price":"12,50"}})"),
      "<p>12,50 \u20ac</p>");
  // Here the comma in the page's text is a decimal mark: 1, a no-break space and 234,56 match the
  // number 1234.56.
  add("/price-nbsp",
      ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer","price":1234.56}})"),
      "<p>1\u00a0234,56</p>");
  // The first offer's price is no number and is passed over, so 20 is the one looked up. The
  // second offer's timestamp is reported as the plain date 2024-05-09, and the third's older date
  // is left out.
  add("/price-second-offer",
      ld(R"({"@context":"x","@type":"Product","offers":[{"@type":"Offer","price":"Call us"},{"@type":"Offer","price":20,"priceValidUntil":"2024-05-09T23:59:59Z"},{"@type":"Offer","priceValidUntil":"2024-01-01"}]})"),
      "<p>20 dollars</p>");
  // U+0663 is the Arabic-Indic digit three. A test for ASCII digits alone would accept both places
  // where 20 stands.
  add("/price-other-digits",
      ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer","price":20}})"),
      "<p>\u066320 and 20.\u0663</p>");
  add("/price-after-letter",
      ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer","price":20}})"),
      "<p>\u00e920\u00a0\u20ac</p>");
  // The date equals the pinned today, so only a date strictly before today counts as passed.
  add("/valid-today",
      ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer","priceValidUntil":"2024-05-10"}})"));
  // The price is not in the text and the date is long gone, so silence from both RI-005 and RI-006
  // shows that the type was not matched.
  add("/product-address",
      ld(R"({"@context":"x","@type":"https://schema.org/Product","offers":{"price":9,"priceValidUntil":"2000-01-01"}})"));
  add("/dates-order",
      ld(R"({"@context":"x","@type":"Article","datePublished":"2024-05-10","dateModified":"2024-05-09"})"));
  // Two days after the pinned today; the next page, one day after, is still accepted.
  add("/dates-future",
      ld(R"({"@context":"x","@type":"Article","datePublished":"2024-05-12","dateModified":"2024-05-12"})"));
  add("/dates-tomorrow", ld(R"({"@context":"x","@type":"Article","datePublished":"2024-05-11"})"));
  // There is no dateModified here, so datePublished stands in for it, and the evidence calls it
  // dateModified all the same. The sitemap's date is 19 days later.
  add("/dates-sitemap", ld(R"({"@context":"x","@type":"Article","datePublished":"2024-05-01"})"));
  // 2024-05-08 is seven days after 2024-05-01, so the gap must be more than seven to be reported.
  // The other rows given to judge are an unreadable date and one older than the page's own.
  add("/dates-sitemap-7", ld(R"({"@context":"x","@type":"Article","dateModified":"2024-05-01"})"));
  // One date breaks two rules: it is two days past today and nine days after the header's
  // 2024-05-03.
  add("/dates-header", ld(R"({"@context":"x","@type":"Article","dateModified":"2024-05-12"})"),
      "<p>x</p>", std::nullopt, {{"Last-Modified", "Fri, 03 May 2024 08:00:00 GMT"}});
  add("/dates-header-word", ld(R"({"@context":"x","@type":"Article","dateModified":"2024-05-09"})"),
      "<p>x</p>", std::nullopt, {{"Last-Modified", "recently"}});
  // Had the written-out date been read, the evidence would name 2024-05-10 as datePublished
  // instead of 2024-05-09.
  add("/dates-first-readable",
      ld(R"([{"@context":"x","@type":"A","datePublished":"10 May 2024"},{"@context":"x","@type":"B","datePublished":"2024-05-09","dateModified":"2024-05-01"}])"));
  add("/dates-in-context", ld(R"({"@context":{"x":{"datePublished":"2030-01-01"}},"@type":"A"})"));

  auto r = judge(s, {{O + "/dates-sitemap", "2024-05-20"},
                     {O + "/dates-sitemap-7", "2024-05-08"},
                     {O + "/dates-sitemap-7", "not a date"},
                     {O + "/dates-sitemap-7", "2024-04-01"}});
  // Rows are compared as whole strings, so this and PRICE_MISSING must follow the checks' wording
  // to the letter.
  const std::string NONE = "no structured data (JSON-LD, microdata or RDFa)";
  const std::string PRICE_MISSING = "structured data price 119.99 USD is not in the page's text";
  const std::vector<Case> cases = {
      {"RI-001", "/", "", "JSON-LD"},
      {"RI-001", "/bare", NONE, "nothing at all"},
      {"RI-001", "/bare-rendered", NONE + " after rendering", "nothing after rendering either"},
      {"RI-001", "/rendered-adds", "", "a script adds JSON-LD"},
      {"RI-001", "/microdata-no-type", NONE, "an item without itemtype declares no type"},
      {"RI-001", "/broken", "", "a broken block is still structured data"},
      {"RI-002", "/no-context-no-type",
       "JSON-LD object without @context; JSON-LD object without @type", "context first"},
      {"RI-002", "/broken",
       "JSON-LD does not parse: Expecting a member name in double quotes at line 1, column 8.",
       "the strict error"},
      {"RI-002", "/tab", CONTROL, "tolerant parse only"},
      {"RI-002", "/tab-and-error", "JSON-LD object without @context",
       "errors hide the tolerant note"},
      {"RI-002", "/type-object", "@type is not text", "once, at any depth"},
      {"RI-002", "/stray-itemprop", "microdata itemprop=name alt outside any itemscope",
       "quoted as written"},
      {"RI-002", "/itemref", "", "referenced by itemref"},
      {"RI-002", "/itemprop-after-item", "microdata itemprop=after outside any itemscope",
       "inside an item and on the item itself is in it; after it closes is not"},
      {"RI-002", "/top-level-list",
       "JSON-LD object without @context; JSON-LD top level is not an object", "de-duplicated"},
      {"RI-002", "/bare", "", "nothing to validate"},
      {"TE-016", "/", "", "Google's example is complete"},
      {"TE-016", "/org-no-sameas", "Organization markup without sameAs", "without sameAs"},
      {"TE-016", "/person-name-only", "Person markup without url or sameAs",
       "person needs url or sameAs"},
      {"TE-016", "/person-and-org", "Person markup without url, logo",
       "an organization type wins; named after the first type"},
      {"TE-016", "/org-nested", "", "not top level"},
      {"TE-016", "/org-in-graph", "LocalBusiness markup without sameAs",
       "a graph member, empty list"},
      {"RI-005", "/product-shown", "", "price in the text"},
      {"RI-005", "/product-hidden", PRICE_MISSING + " (server HTML; a script may add it)",
       "raw text"},
      {"RI-005", "/product-rendered", PRICE_MISSING, "rendered text"},
      {"RI-005", "/price-1299",
       "structured data price 1299.00 USD is not in the page's text (server HTML; a script may add "
       "it)",
       "1,299.99 is another price"},
      {"RI-005", "/price-comma",
       "structured data price 12,50  is not in the page's text (server HTML; a script may add it)",
       "commas are thousands"},
      {"RI-005", "/price-nbsp", "", "no-break space groups"},
      {"RI-005", "/price-second-offer", "", "judged on the first readable price"},
      {"RI-005", "/product-address", "", "a full address is no Product here"},
      {"RI-005", "/price-other-digits",
       "structured data price 20  is not in the page's text (server HTML; a script may add it)",
       "digits of another script before it, or after its point, make another number"},
      {"RI-005", "/price-after-letter", "", "a letter outside ASCII before it"},
      {"RI-006", "/price-second-offer", "priceValidUntil 2024-05-09 has passed",
       "first passed date only"},
      {"RI-006", "/valid-today", "", "today has not passed"},
      {"RI-006", "/product-shown", "priceValidUntil 2020-11-20 has passed",
       "Google's example date"},
      {"RI-006", "/product-address", "", "no Product"},
      {"RI-004", "/dates-order", "dateModified 2024-05-09 is before datePublished 2024-05-10",
       "order"},
      {"RI-004", "/dates-future",
       "datePublished 2024-05-12 is in the future; dateModified 2024-05-12 is in the future",
       "both future"},
      {"RI-004", "/dates-tomorrow", "", "tomorrow passes"},
      {"RI-004", "/dates-sitemap",
       "the sitemap's lastmod 2024-05-20 says the page changed after its own dateModified "
       "2024-05-01",
       "from datePublished"},
      {"RI-004", "/dates-sitemap-7", "", "exactly seven days; unreadable rows skipped"},
      {"RI-004", "/dates-header",
       "dateModified 2024-05-12 is in the future; dateModified 2024-05-12 is after the "
       "Last-Modified header 2024-05-03",
       "header"},
      {"RI-004", "/dates-header-word", "", "a header that is no date"},
      {"RI-004", "/dates-first-readable",
       "dateModified 2024-05-01 is before datePublished 2024-05-09",
       "pub from the second object: the first is written out"},
      {"RI-004", "/dates-in-context", "datePublished 2030-01-01 is in the future",
       "the group's walk enters @context"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.path + ": " + c.why);
    // at throws for an id the group did not return, so a mistyped id cannot pass as an empty
    // result. EXPECT lets the remaining rows run after a mismatch.
    EXPECT_EQ(evidence(r.at(c.id), O + c.path), c.evidence);
  }
  // Levels: the tolerant block is a point to review; a price missing from
  // the rendered text fails.
  for (const auto& f : r.at("RI-002").findings) {
    if (f.url == O + "/tab") {
      EXPECT_EQ(f.severity, "review");
    }
  }
  // The rows above prove that these findings exist; this loop alone would pass with none.
  for (const auto& f : r.at("RI-005").findings) {
    if (f.url == O + "/product-rendered") {
      EXPECT_EQ(f.severity, "fail");
    }
    if (f.url == O + "/product-hidden") {
      EXPECT_EQ(f.severity, "review");
    }
  }
  EXPECT_EQ(r.at("RI-004").needs, "raw HTML, the sitemaps' lastmod and response headers");
}

// 119.98 differs in the last digit only. 119.99.5 contains the price, but the point and digit
// after it make it something else. Each text needs its own crawl, since all three use the same
// address.
TEST_F(GroupTest, PriceWithoutTheOrganizationsSameAs) {
  // The Product example passes only while its price stands in the text.
  for (const auto& [text, passes] : std::vector<std::pair<std::string, bool>>{
           {"<p>$119.99</p>", true}, {"<p>$119.98</p>", false}, {"<p>$119.99.5</p>", false}}) {
    StoredCrawl s(O + "/");
    s.page({.url = O + "/", .html = page(ld(PRODUCT), text)});
    auto r = judge(s);
    EXPECT_EQ(r.at("RI-005").findings.empty(), passes) << text;
  }
}

// BreadcrumbList, on 2 of 4 pages, sits exactly at the half that makes a type expected.
// VideoObject is on as many pages as Product and missing from /d too, yet the expected evidence
// leaves it out, so TE-022 does not ask for that type.
TEST_F(GroupTest, TemplatesExpectWhatHalfTheirPagesCarry) {
  StoredCrawl s(O + "/");
  // The two bodies differ in their elements, which sets /a to /d apart from /e and /f as
  // templates.
  const std::string body = "<main><h1>x</h1><p>y</p></main>";
  const std::string other = "<div><section>other</section></div>";
  auto crumbs = ld(R"({"@context":"x","@type":"BreadcrumbList"})");
  auto product = ld(R"({"@context":"x","@type":"Product","offers":{"@type":"Offer"}})");
  auto video = ld(R"({"@context":"x","@type":"VideoObject"})");
  // A template of 4: two carry BreadcrumbList, three Product, all but one VideoObject.
  s.page({.url = O + "/a", .html = page(crumbs + product + video, body)});
  s.page({.url = O + "/b", .html = page(crumbs + product + video, body)});
  s.page({.url = O + "/c", .html = page(product + video, body)});
  s.page({.url = O + "/d", .html = page("", body)});
  // A template of 2 never expects anything.
  s.page({.url = O + "/e", .html = page(crumbs, other)});
  // One page of two is also half, so the missing finding for /f comes from the template's size.
  s.page({.url = O + "/f", .html = page("", other)});
  // Not indexable: neither collected nor counted.
  s.page({.url = O + "/g",
          .html = page("<meta name=robots content=noindex>", body),
          .robots = "noindex"});
  // If /g counted, BreadcrumbList would be on 2 of 5 pages, below half, and /c would have no
  // finding.
  auto r = judge(s);
  const Final& f = r.at("TE-022");
  // ASSERT stops the test here, because the lines below index both findings.
  ASSERT_EQ(f.findings.size(), 2u);
  EXPECT_EQ(f.findings[0].url + " " + f.findings[0].evidence,
            O + "/c lacks BreadcrumbList, which 2 of the 4 pages of its template carry");
  // Two types are missing, carried by 2 and 3 pages; the count shown is Product's 3.
  EXPECT_EQ(f.findings[1].url + " " + f.findings[1].evidence,
            O + "/d lacks BreadcrumbList, Product, which 3 of the 4 pages of its template carry");
  // The four pages of the first template and the two of the second: pages count as judged even
  // where nothing is expected of them.
  EXPECT_EQ(f.judged, 6);
  EXPECT_EQ(f.not_checkable, 0);
  // /g has no markup, so it would be reported like /bare if it were indexable.
  EXPECT_EQ(evidence(r.at("RI-001"), O + "/g"), "");
}

TEST_F(GroupTest, TodayMustBeADate) {
  // Replaces the fixture's date with a day-first one, which must be refused.
  setenv("ZELTO_TODAY", "10/05/2024", 1);
  StoredCrawl s(O + "/");
  s.page({.url = O + "/", .html = page("")});
  s.save();
  Crawl c(s.run);
  try {
    // Only this call may throw; an error while opening the Crawl falls outside the try and fails
    // the test.
    zelto_check_group()->run(c);
    FAIL() << "a bad ZELTO_TODAY was taken";
  } catch (const Error& e) {
    // The message has to quote the bad value, so whoever set it can recognise it.
    EXPECT_NE(std::string(e.what()).find("10/05/2024"), std::string::npos);
  }
}

}  // namespace
}  // namespace zelto::checks::schema_markup
