// The page facts of one stored page: hreflang pairs from link elements and
// Link headers, schema type names from JSON-LD, microdata and RDFa, images
// with their alt text, and LocalBusiness entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crawl/crawler/html/page_facts.h"

namespace zelto::crawl {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

const std::string kPage = "http://shop.test/de/tee/";

// Wraps both fragments, unescaped, in a whole document and passes each string of links on as one
// Link header value. The HTML it sends is therefore never empty; a test of an empty body has to
// call page_facts itself.
PageFacts facts(const std::string& head, const std::string& body = "",
                const std::vector<std::string>& links = {}) {
  return page_facts(
      kPage, "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>",
      links);
}

TEST(PageFacts, HreflangPairsFromLinksAndHeaders) {
  struct Case {
    const char* name;
    std::string head;
    // One string is one header, which may carry several entries split by commas. In the "it"
    // header the second entry has rel=preload and no hreflang, so only the first gives a pair.
    std::vector<std::string> headers;
    Pairs want;
  };
  const std::vector<Case> cases = {
      {"relative, against the page",
       R"(<link rel="alternate" hreflang="en" href="/en/tea/">)",
       {},
       {{"en", "http://shop.test/en/tea/"}}},
      {"against the base element",
       R"(<base href="http://cdn.shop.test/x/"><link rel="Alternate" hreflang="fr" href="the/">)",
       {},
       {{"fr", "http://cdn.shop.test/x/the/"}}},
      {"rel among other words; not alternate passed over",
       R"(<link rel="nofollow alternate" hreflang="x-default" href="/">)"
       R"(<link rel="canonical" hreflang="de" href="/de/">)",
       {},
       {{"x-default", "http://shop.test/"}}},
      {"Link header entries",
       "",
       {R"(<http://shop.test/it/>; rel="alternate"; hreflang="it", <http://shop.test/style.css>; rel=preload)",
        R"(<https://shop.test/es/>; rel=alternate; hreflang=es)"},
       {{"it", "http://shop.test/it/"}, {"es", "https://shop.test/es/"}}},
      {"element first, then header",
       R"(<link rel="alternate" hreflang="en" href="http://shop.test/en/">)",
       {R"(<http://shop.test/pt/>; rel="alternate"; hreflang="pt")"},
       {{"en", "http://shop.test/en/"}, {"pt", "http://shop.test/pt/"}}},
  };
  // Vector equality fixes the order too, so pairs from link elements have to stay ahead of those
  // from headers.
  for (const Case& c : cases) EXPECT_EQ(facts(c.head, "", c.headers).hreflang, c.want) << c.name;
}

TEST(PageFacts, SchemaTypesFromEveryFormatOnceEach) {
  struct Case {
    const char* name;
    std::string html;
    Names want;
  };
  // Names come in the order first met: ["Product", "Thing"] followed by another "Product" gives
  // two names. A trailing comma makes its block invalid JSON, and nothing is salvaged from it. The
  // Person is an itemprop of the Recipe and the Offer lies inside the Event, so neither is listed,
  // but both words of one typeof are.
  const std::vector<Case> cases = {
      {"JSON-LD in comment markers",
       R"(<script type="application/ld+json"><!-- {"@type": "Product"} --></script>)",
       {"Product"}},
      {"@graph as one object, full type names",
       R"(<script type="application/ld+json">{"@graph": {"@type": "https://schema.org/Organization"}}</script>)",
       {"Organization"}},
      {"a list of blocks and types",
       R"(<script type="application/ld+json">[{"@type": ["Product", "Thing"]}, {"@type": "Product"}]</script>)",
       {"Product", "Thing"}},
      {"broken JSON is passed over",
       R"(<script type="application/ld+json">{"@type": "Product",}</script><script type="text/javascript">{"@type":"X"}</script>)",
       {}},
      {"microdata: top items only",
       R"(<div itemscope itemtype="http://schema.org/Recipe"><div itemprop="author" itemscope itemtype="http://schema.org/Person"></div></div>)",
       {"Recipe"}},
      {"RDFa: outermost only",
       R"(<div vocab="http://schema.org/" typeof="Event schema:Place"><span typeof="Offer"></span></div>)",
       {"Event", "Place"}},
  };
  for (const Case& c : cases) EXPECT_EQ(facts("", c.html).schema, c.want) << c.name;
}

TEST(PageFacts, ImagesWithAltAndLocalEntries) {
  PageFacts f = facts(
      R"(<script type="application/ld+json">{"@graph": [{"@type": "Bakery", "name": "Harbor Buns", "telephone": "+1 207 555 0100"}]}</script>)",
      R"(<img src="/a.png" alt="A tea cup"><img src="b.png" alt=""><img src="c.png"><img alt="no src">)"
      R"(<div itemscope itemtype="https://schema.org/LocalBusiness"><span itemprop="name">Tea Room</span>)"
      R"(<meta itemprop="telephone" content="555-0199"></div>)");
  // ASSERT ends the test on a wrong count, since the indexes below would run past the vector. The
  // img without src is not listed, which leaves three of four.
  ASSERT_EQ(f.images.size(), 3u);
  EXPECT_EQ(f.images[0].src, "http://shop.test/a.png");
  EXPECT_EQ(f.images[0].alt, "A tea cup");
  EXPECT_EQ(f.images[1].src, "http://shop.test/de/tee/b.png");
  EXPECT_EQ(f.images[1].alt, "");
  // A missing alt and an empty one are kept apart: alt="" above holds an empty string, this image
  // holds no value.
  EXPECT_FALSE(f.images[2].alt.has_value());
  // Bakery counts although its type is not literally LocalBusiness and it sits inside @graph.
  ASSERT_EQ(f.local.size(), 2u);
  EXPECT_EQ(f.local[0].type, "Bakery");
  EXPECT_EQ(f.local[0].name, "Harbor Buns");
  EXPECT_EQ(f.local[0].phone, "+1 207 555 0100");
  EXPECT_EQ(f.local[1].type, "LocalBusiness");
  EXPECT_EQ(f.local[1].name, "Tea Room");
  EXPECT_EQ(f.local[1].phone, "555-0199");
}

// A LocalBusiness written in RDFa is an entry as one in JSON-LD or
// microdata is: its type and its name and telephone by their property,
// with or without the vocabulary's prefix; a nested type is not one.
TEST(PageFacts, LocalEntriesInRdfa) {
  PageFacts f = facts(
      R"(<div vocab="https://schema.org/" typeof="Dentist"><h1 property="name">Mill Dental</h1>)"
      R"(<span property="schema:telephone">+1 207 555 0177</span>)"
      R"(<div property="address" typeof="PostalAddress">9 Mill Road</div></div>)"
      R"(<p typeof="schema:Article"><span property="name">News</span></p>)");
  // Only the Dentist is left: PostalAddress is the value of its address property, and
  // schema:Article stands on its own but is no local business.
  ASSERT_EQ(f.local.size(), 1u);
  EXPECT_EQ(f.local[0].type, "Dentist");
  EXPECT_EQ(f.local[0].name, "Mill Dental");
  EXPECT_EQ(f.local[0].phone, "+1 207 555 0177");
}

// Every local business type the local checks count is a LocalBusiness
// entry of the page facts: the Locations view used to know 16 types and
// missed every Dentist and AutoRepair page the checks judged.
TEST(PageFacts, LocalEntriesOfEveryLocalBusinessType) {
  // A full URL counts by its last segment. The lower-case "dentist" does not count, so type names
  // are compared with their case.
  const std::pair<std::string, bool> cases[] = {
      {"Dentist", true},       {"AutoRepair", true},
      {"Plumber", true},       {"BarOrPub", true},
      {"Winery", true},        {"TravelAgency", true},
      {"LocalBusiness", true}, {"Store", true},
      {"Hotel", true},         {"https://schema.org/Dentist", true},
      {"Organization", false}, {"WebPage", false},
      {"Product", false},      {"dentist", false},
  };
  for (const auto& [type, local] : cases) {
    PageFacts f = facts(R"(<script type="application/ld+json">{"@type": ")" + type +
                        R"(", "name": "Harbour Business"}</script>)");
    EXPECT_EQ(f.local.size(), local ? 1u : 0u) << type;
  }
}

TEST(PageFacts, ABodyThatDoesNotParseKeepsItsHeaders) {
  PageFacts f = page_facts(kPage, "", {R"(<http://shop.test/>; rel=alternate; hreflang=en)"});
  EXPECT_EQ(f.hreflang, (Pairs{{"en", "http://shop.test/"}}));
  EXPECT_TRUE(f.schema.empty());
}

TEST(PageFacts, SchemaTypeNameIsTheLastSegment) {
  // The last separator decides, be it "/", "#" or ":"; the colon after "https" does not matter
  // because slashes follow it. A name without a separator comes back whole.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://schema.org/Product", "Product"},
      {"schema:Offer", "Offer"},
      {"http://example.test/vocab#Thing", "Thing"},
      {"Brand", "Brand"}};
  for (const auto& [in, want] : cases) EXPECT_EQ(schema_type_name(in), want) << in;
}

}  // namespace
}  // namespace zelto::crawl
