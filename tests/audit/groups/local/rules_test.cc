// The group's matchers, types, node facts and opening-hours rules, case by
// case.
#include <gtest/gtest.h>

#include "audit/groups/local/local.h"
#include "core/json.h"

namespace zelto::checks::local {
namespace {

// Numbers are compared by their digits from the right. "0049 30 1234 5678" and "+49 30 1234 5678"
// both end in 3012345678, so two ways of writing a country code agree. Two empty texts do not
// match, since a missing phone is no evidence of sameness. Arabic-Indic digits match each other
// across punctuation but are not converted to ASCII ones.
TEST(LocalRules, SamePhone) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } rows[] = {
      {"+1 (555) 010-0199", "5550100199", true},  // country code ignored at 10 digits
      {"010-0199", "(555) 010-0199", true},       // a 7-digit local number
      {"10-0199", "555 010 0199", false},         // 6 digits match only when equal
      {"15550100199", "25550100199", true},       // same last 10
      {"15550100199", "15550100198", false},
      {"0049 30 1234 5678", "+49 30 1234 5678", true},
      {"+49 30 1234 5678", "030 1234 5678", true},  // national 0, 10 digits after it
      {"+49 30 123 456", "030 123 456", false},     // 9 digits after the 0
      {"555-0100", "", false},
      {"", "", false},
      {"\xd9\xa5\xd9\xa5\xd9\xa5\xd9\xa0\xd9\xa1\xd9\xa0\xd9\xa0", "555 0100",
       false},  // Arabic-Indic digits
      {"\xd9\xa5\xd9\xa5\xd9\xa5\xd9\xa0\xd9\xa1\xd9\xa0\xd9\xa0",
       "\xd9\xa5\xd9\xa5\xd9\xa5-\xd9\xa0\xd9\xa1\xd9\xa0\xd9\xa0", true},
  };
  for (const auto& r : rows) EXPECT_EQ(same_phone(r.a, r.b), r.same) << r.a << " / " << r.b;
  // A numeric 0 counts as no phone here, although node_facts below keeps the same value as the
  // text "0".
  EXPECT_EQ(value_digits(Json(0)), "");
  // This number does not fit in 32 bits, so it also shows that a JSON integer is read at full
  // width.
  EXPECT_EQ(value_digits(Json(5550100199LL)), "5550100199");
  // The country code stays in digits(); ignoring it is left to same_phone.
  EXPECT_EQ(digits("+1 (555) 010-0199"), "15550100199");
}

TEST(LocalRules, StreetWords) {
  using W = std::set<std::string>;
  // North, Street and Suite shrink to n, st and ste, so this address and the abbreviated one after
  // it give equal sets. Being sets, they hold no word order and no repeats.
  EXPECT_EQ(street_words("123 North Main Street, Suite 4"),
            (W{"123", "n", "main", "st", "ste", "4"}));
  EXPECT_EQ(street_words("123 N. Main St. Ste 4"), (W{"123", "n", "main", "st", "ste", "4"}));
  EXPECT_EQ(street_words("#12"), (W{"no", "12"}));
  EXPECT_EQ(street_words("Apt_5"), (W{"apt", "5"}));
  // The literal is split before Ave because a hex escape takes in every hex digit that follows,
  // and the A would become part of it. The two bytes are a no-break space, which separates words;
  // the ß is kept as it is.
  EXPECT_EQ(street_words("Straße 5\xc2\xa0"
                         "Ave"),
            (W{"straße", "5", "ave"}));
  EXPECT_EQ(street_words(""), W{});
}

TEST(LocalRules, Decimals) {
  const struct {
    const char* json;
    // An empty optional means the value is not a plain decimal, which differs from 0, a whole
    // number such as 40.
    std::optional<int> want;
  } rows[] = {
      {R"("40.7128")", 4}, {R"("  40.7128 ")", 4},
      {R"("40")", 0},      {"40.0", 1},
      {"40", 0},           {"-74.006", 3},
      {"0.00001", {}},     {R"("+40.1")", {}},
      {R"("40,1")", {}},   {R"(".5")", {}},
      {R"("5.")", {}},     {"true", {}},
      {"null", {}},        {"{}", {}},
      {"40.712800", 4},    {R"("40.712800")", 6},
  };
  // A string is counted as written and a number after parsing: 40.712800 gives 6 as a string but 4
  // as a number, whose trailing zeros are gone. Spaces around a string are ignored, while a plus
  // sign, a comma or a missing digit on either side of the point leaves no count.
  for (const auto& r : rows) EXPECT_EQ(decimals(loads(r.json)), r.want) << r.json;
}

TEST(LocalRules, HostOf) {
  const struct {
    const char* url;
    const char* host;
  } rows[] = {
      {"HTTPS://WWW.Shop.Example:8443/x?y", "shop.example"},
      {"https://www.www.shop.example/", "www.shop.example"},
      {"https://www2.shop.example/", "www2.shop.example"},
      {"https://user:pw@shop.example/", "shop.example"},
      {"shop.example/contact", ""},
      {"//shop.example/a", "shop.example"},
      {"http://[2001:db8::1]:8080/", "2001:db8::1"},
      {"  \thttps://sh\nop.example/", "shop.example"},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(bare_host(r.url), r.host) << r.url;
}

TEST(LocalRules, Types) {
  // The size is pinned, so adding or removing a type means changing this number as well.
  EXPECT_EQ(LOCAL_TYPES.size(), 150u);
  EXPECT_EQ(short_type("https://schema.org/Restaurant//"), "Restaurant");
  EXPECT_EQ(short_type("https://schema.org/#Restaurant"), "Restaurant");
  // A colon does not separate the vocabulary from the type here. The markup reader tested at the
  // end drops such a prefix itself.
  EXPECT_EQ(short_type("schema:Restaurant"), "schema:Restaurant");
  EXPECT_EQ(short_type("///"), "");
  // Empty and non-text entries are dropped, but repeats stay and the order is kept.
  EXPECT_EQ(types_of(loads(R"({"@type": ["Store", "", 5, "Store"]})")),
            (std::vector<std::string>{"Store", "Store"}));
  EXPECT_TRUE(is_local(loads(R"({"@type": "Winery"})")));
  // One local type in the list is enough. Matching is case-sensitive, and a node without a type is
  // not local.
  EXPECT_TRUE(is_local(loads(R"({"@type": ["Organization", "Store"]})")));
  EXPECT_FALSE(is_local(loads(R"({"@type": "restaurant"})")));
  EXPECT_FALSE(is_local(loads(R"({"name": "x"})")));
}

TEST(LocalRules, OpeningHours) {
  const struct {
    const char* specs;
    // The problems in the order they are first met, with equal texts given once: two text entries
    // yield one message, and so do two entries that both lack closes.
    std::vector<std::string> want;
  } rows[] = {
      {R"(null)", {}},
      {R"([])", {}},
      {R"({"dayOfWeek": "Monday", "opens": "09:00", "closes": "17:00"})", {}},
      {R"([{"dayOfWeek": ["https://schema.org/Monday/", "http://schema.org/Sunday"],
            "opens": "08:00+02:00", "closes": "23:59Z", "validFrom": "2024-01-31"}])",
       {}},
      {R"("Mo-Fr 09:00-17:00")", {"an entry that is not an OpeningHoursSpecification"}},
      {R"(["Mo-Fr 09:00-17:00", "Sa 10:00-14:00"])",
       {"an entry that is not an OpeningHoursSpecification"}},
      {R"({"dayOfWeek": ["monday", "Mo", "schema:Monday", "Tu", "We"], "opens": "09:00",
           "closes": "17:00"})",
       {"dayOfWeek monday, Mo, schema:Monday is not a schema.org day"}},
      {R"({"dayOfWeek": {"@id": "https://schema.org/Monday"}, "opens": " 9:00 ", "closes": 9})",
       {"dayOfWeek {'@id': 'https://schema.org/Monday'} is not a schema.org day",
        "opens ' 9:00 ' is not a time (hh:mm or hh:mm:ss)",
        "closes 9 is not a time (hh:mm or hh:mm:ss)"}},
      {R"([{"dayOfWeek": false, "opens": "24:00", "closes": ""},
           {"opens": "09:00 AM", "validFrom": "2024-1-5", "validThrough": ""}])",
       {"an entry with no dayOfWeek", "opens '24:00' is not a time (hh:mm or hh:mm:ss)",
        "an entry with no closes", "opens '09:00 AM' is not a time (hh:mm or hh:mm:ss)",
        "validFrom '2024-1-5' is not YYYY-MM-DD"}},
  };
  // At most three bad days are named, so Tu and We are missing from the message for five. A false
  // dayOfWeek or an empty closes counts as absent, and an empty validThrough is passed over.
  // Offsets such as +02:00 and Z are accepted on a time, but 24:00 is not.
  for (const auto& r : rows) {
    Json n = Json::object();
    // hours_problems looks the property up in a node, so the specs are wrapped in one.
    n["openingHoursSpecification"] = loads(r.specs);
    EXPECT_EQ(hours_problems(n), r.want) << r.specs;
  }
}

TEST(LocalRules, NodeFacts) {
  // This node mixes the shapes a value can take: a @value object, numbers for text, and an address
  // list where the PostalAddress object is used over the plain text before it.
  NodeDetails f = node_facts(loads(R"({"@type": ["Restaurant", "LocalBusiness"],
      "name": {"@value": "  Blue Door  "}, "telephone": 0,
      "address": ["12 Main St, Springfield",
                  {"@type": "PostalAddress", "streetAddress": "12 Main St",
                   "addressLocality": "Springfield", "postalCode": 62701,
                   "addressCountry": {"name": "US"}}],
      "geo": {"latitude": "40.7128", "longitude": -74.006},
      "url": "/locations/springfield",
      "openingHoursSpecification": [{}]})"),
                             "https://shop.test/about/");
  EXPECT_EQ(f.type, "Restaurant");
  EXPECT_EQ(f.types, (std::vector<std::string>{"Restaurant", "LocalBusiness"}));
  EXPECT_EQ(f.name, "Blue Door");
  EXPECT_EQ(f.street, "12 Main St");
  EXPECT_EQ(f.postal, "62701");
  EXPECT_EQ(f.country, "US");
  EXPECT_EQ(f.address, "12 Main St, Springfield, 62701, US");
  EXPECT_FALSE(f.text_address);
  EXPECT_EQ(f.phone, "0");
  // The relative url is resolved against the page address given as the second argument.
  EXPECT_EQ(f.url, "https://shop.test/locations/springfield");
  // The latitude stays a string. Converting it to a number would lose trailing zeros that the
  // decimals count relies on.
  EXPECT_EQ(f.lat, Json("40.7128"));
  EXPECT_EQ(f.lng, Json(-74.006));
  // A list with one empty entry counts as having hours; the empty list further down does not.
  EXPECT_TRUE(f.has_hours);
  EXPECT_EQ(f.req, std::vector<std::string>{});
  // The restaurant type adds menu and servesCuisine to what is recommended; the other two nodes
  // are not asked for them.
  EXPECT_EQ(f.rec, (std::vector<std::string>{"priceRange", "menu", "servesCuisine"}));

  NodeDetails g = node_facts(loads(R"({"@type": "Organization", "name": "   ",
      "address": "1 High Street, Town", "geo": [{"latitude": 1}], "url": {"@id": "x"}})"),
                             "https://shop.test/");
  // Organization is not one of the local types, so the general name stands in.
  EXPECT_EQ(g.type, "LocalBusiness");
  EXPECT_EQ(g.name, "");
  // A blank name reads as empty text but is not reported as missing.
  EXPECT_EQ(g.req, std::vector<std::string>{});
  // A plain text address serves as the street too, and text_address records that it had no
  // separate parts.
  EXPECT_EQ(g.street, "1 High Street, Town");
  EXPECT_EQ(g.address, g.street);
  EXPECT_TRUE(g.text_address);
  EXPECT_TRUE(g.lat.is_null());
  EXPECT_EQ(g.url, "");
  // An url object with only an @id and a geo list are present all the same.
  EXPECT_EQ(g.rec,
            (std::vector<std::string>{"telephone", "openingHoursSpecification", "priceRange"}));
  NodeDetails h = node_facts(loads(R"({"@type": "Bakery", "address": {}, "name": [
      "A", "B"], "openingHoursSpecification": []})"),
                             "https://shop.test/");
  // An empty address object counts as missing, unlike the geo list above, which was present
  // without giving coordinates.
  EXPECT_EQ(h.req, std::vector<std::string>{"address"});
  EXPECT_EQ(h.name, "A");
  EXPECT_FALSE(h.has_hours);
}

}  // namespace
}  // namespace zelto::checks::local

namespace zelto::checks::local {
namespace {

// Microdata and RDFa items read as the nodes a JSON-LD block would give:
// nested items as objects, a repeated property as a list, a vocabulary's
// prefix and a telephone link's scheme left out, an item nested in another
// listed after it, and what node_facts then finds missing.
TEST(LocalRules, MarkupItemsReadAsNodes) {
  crawl::Doc d = crawl::parse_html(
      "<html><body>"
      "<div itemscope itemtype='https://schema.org/Store'>"
      "<h1 itemprop='name'> Quay Store </h1>"
      "<a itemprop='telephone' href='tel:+1-207-555-0148'>Call</a>"
      "<span itemprop='priceRange' content='$$'>cheap</span>"
      "<div itemprop='address' itemscope itemtype='https://schema.org/PostalAddress'>"
      "<span itemprop='streetAddress'>2 Quay Lane</span>"
      "<span itemprop='name'>not the store's</span></div>"
      "<span itemprop='sameAs'>a</span><span itemprop='sameAs'>b</span></div>"
      "<div vocab='https://schema.org/' typeof='schema:Dentist'>"
      "<span property='schema:name'>Mill Dental</span>"
      "<a property='url' href='/dental'>site</a></div>"
      "</body></html>");
  std::vector<Json> nodes = markup_nodes(d);
  // The later checks index up to nodes[2], so a wrong count has to stop the test here.
  ASSERT_EQ(nodes.size(), 3u);
  // The phone comes from the link's href, not its text "Call", and the price from the content
  // attribute, not "cheap". The address's own name stays inside the address and does not replace
  // or join the store's.
  EXPECT_EQ(nodes[0], loads(R"({"@type": "Store", "name": "Quay Store",
      "telephone": "+1-207-555-0148", "priceRange": "$$",
      "address": {"@type": "PostalAddress", "streetAddress": "2 Quay Lane",
                  "name": "not the store's"},
      "sameAs": ["a", "b"]})"));
  EXPECT_EQ(nodes[1]["@type"], "PostalAddress");
  // The url is still relative at this step; node_facts resolves it below.
  EXPECT_EQ(nodes[2], loads(R"({"@type": "Dentist", "name": "Mill Dental", "url": "/dental"})"));

  NodeDetails store = node_facts(nodes[0], "https://shop.test/");
  EXPECT_EQ(store.street, "2 Quay Lane");
  EXPECT_EQ(store.req, std::vector<std::string>{});
  // The telephone and priceRange found in the markup are absent from this list, which shows that
  // both markup paths feed the same presence test as JSON-LD.
  EXPECT_EQ(store.rec, (std::vector<std::string>{"url", "geo", "openingHoursSpecification"}));
  NodeDetails dentist = node_facts(nodes[2], "https://shop.test/");
  EXPECT_EQ(dentist.req, std::vector<std::string>{"address"});
  EXPECT_EQ(dentist.url, "https://shop.test/dental");
}

}  // namespace
}  // namespace zelto::checks::local
