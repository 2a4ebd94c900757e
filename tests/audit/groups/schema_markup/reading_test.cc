// Reading structured data: which script blocks are JSON-LD, how they are
// cleaned and noted, the two walks, and type names in the three syntaxes.
#include <gtest/gtest.h>

#include "audit/groups/schema_markup/schema_markup.h"

namespace zelto::checks::schema_markup {
namespace {

// The fragment goes in as it stands, so script blocks, RDFa and microdata are all read from the
// body of the page, never from its head.
Doc html(const std::string& body) {
  return crawl::parse_html("<html><body>" + body + "</body></html>");
}

// Neither argument is escaped: a case must keep a double quote out of the type and a closing
// script tag out of the JSON, or the markup ends early.
std::string ld(const std::string& json, const std::string& type = "application/ld+json") {
  return "<script type=\"" + type + "\">" + json + "</script>";
}

// A std::set iterates in byte order, so expected strings must be written that way: a slash before
// capitals and capitals before small letters, as in "Product schema:Thing".
std::string names(const std::set<std::string>& s) {
  std::string out;
  for (const auto& n : s) out += (out.empty() ? "" : " ") + n;
  return out;
}

TEST(Jsonld, BlocksAndNotes) {
  struct Case {
    const char* why;
    std::string body;
    std::size_t blocks;
    std::string note;  // of the first block; "PARSE" stands for any parse failure
  };
  // Apart from letter case the type must match in full, so a charset parameter or a leading blank
  // yields no block at all. A block that fails to parse is still returned, with no value and a
  // note that says why.
  const std::vector<Case> cases = {
      {"capitals in the type", ld("{}", "Application/LD+JSON"), 1, ""},
      {"a charset parameter", ld("{}", "application/ld+json; charset=utf-8"), 0, ""},
      {"a leading blank", ld("{}", " application/ld+json"), 0, ""},
      {"comment wrapped", ld("  <!-- {\"a\":1} -->  "), 1, ""},
      {"CDATA wrapped", ld("<![CDATA[{\"a\":1}]]>"), 1, "PARSE"},
      {"raw tab in a string", ld("{\"a\":\"x\ty\"}"), 1, CONTROL},
      {"empty element", ld(""), 1, "PARSE"},
      {"trailing semicolon", ld("{\"a\":1};"), 1, "PARSE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    auto b = jsonld(html(c.body));
    ASSERT_EQ(b.size(), c.blocks);
    // Without a block there is no b[0] to look at.
    if (!c.blocks) continue;
    if (c.note == "PARSE") {
      // The parser's own words follow the prefix, so the test compares the prefix and leaves the
      // rest free.
      EXPECT_FALSE(b[0].value);
      EXPECT_TRUE(b[0].note.starts_with(NOT_PARSED));
    } else {
      // A value and a note can come together: the raw tab is tolerated, and CONTROL records that
      // it was there.
      EXPECT_TRUE(b[0].value);
      EXPECT_EQ(b[0].note, c.note);
    }
  }
}

TEST(Jsonld, ABlockFailingBothWaysQuotesTheStrictErrorCutTo80) {
  // Two faults are needed here. The raw line break alone would be tolerated as the raw tab is, but
  // the missing comma before "b" stops the second attempt too. The quoted error must then be the
  // one about the control character.
  auto b = jsonld(html(ld("{\"a\":\"x\ny\" \"b\":1}")));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_FALSE(b[0].value);
  // The limit of 80 holds for the quoted error alone, so the prefix is taken off before measuring.
  std::string why = b[0].note.substr(NOT_PARSED.size());
  EXPECT_NE(why.find("control character"), std::string::npos) << why;
  EXPECT_LE(why.size(), 80u);
}

TEST(Walks, GraphWrapperContextAndOrder) {
  Json v = parse_json(
      R"({"@context":{"x":{"@type":"Hidden"}},"@graph":[{"@type":"A"},5,{"@type":"B","k":{"@type":"C"}}]})");
  std::vector<std::string> seen;
  // dump() keeps the quotes around a text type, which is why the expected values hold escaped
  // quotes. The lambda writes to the shared list, so it must be cleared between walks.
  auto collect = [&](const Json& o) {
    seen.push_back(o.contains("@type") ? o["@type"].dump() : "wrapper");
    return true;
  };
  // The wrapper has no @type and gives way to its graph; the number 5 is passed over, and C is
  // left out because it sits inside B.
  top(v, collect);
  EXPECT_EQ(seen, (std::vector<std::string>{"\"A\"", "\"B\""}));
  seen.clear();
  // This walk also gives the wrapper and goes down into B to reach C, but stays out of @context.
  nodes(v, collect);
  EXPECT_EQ(seen, (std::vector<std::string>{"wrapper", "\"A\"", "\"B\"", "\"C\""}));
  seen.clear();
  // Here @context is entered as well: the second "wrapper" is the context object itself, and
  // Hidden is the object under its "x".
  all_nodes(v, collect);
  EXPECT_EQ(seen, (std::vector<std::string>{"wrapper", "wrapper", "\"Hidden\"", "\"A\"", "\"B\"",
                                            "\"C\""}));
  // A candidate with both @type and @graph gives its graph first, then itself.
  seen.clear();
  top(parse_json(R"({"@type":"W","@graph":{"@type":"G"}})"), collect);
  EXPECT_EQ(seen, (std::vector<std::string>{"\"G\"", "\"W\""}));
}

TEST(Types, ThreeSyntaxesAndTopOnly) {
  struct Case {
    const char* why;
    std::string body;
    std::string all, top_only;
  };
  const std::vector<Case> cases = {
      {"offer nested in a product", ld(R"([{"@type":"Product","offers":{"@type":"Offer"}}])"),
       "Offer Product", "Product"},
      {"full address and prefix in JSON-LD",
       ld(R"([{"@type":"https://schema.org/Product"},{"@type":"schema:Thing"}])"),
       "Product schema:Thing", "Product schema:Thing"},
      {"RDFa prefix and address",
       R"(<div typeof="schema:Product"></div><p typeof="http://schema.org/Thing"></p>)",
       "//schema.org/Thing Product", "//schema.org/Thing Product"},
      {"microdata trailing slash, lone slash, no itemtype",
       R"(<div itemscope itemtype="https://schema.org/Event/"></div><i itemscope itemtype="/"></i><b itemscope></b>)",
       "Event", "Event"},
      {"nested microdata and RDFa",
       R"(<div itemscope itemtype="https://schema.org/Book"><span itemprop="author" itemscope itemtype="https://schema.org/Person"></span></div><div typeof="Movie"><span typeof="Actor"></span></div>)",
       "Actor Book Movie Person", "Book Movie"},
      {"typed elements after a typed one closed stand at the top",
       R"(<div typeof="Movie"><span itemscope itemtype="https://schema.org/Person"></span></div><p typeof="Place"><i itemprop="x" itemscope itemtype="https://schema.org/Event"></i></p>)",
       "Event Movie Person Place", "Movie Person Place"},
      {"non-text types", ld(R"({"@type":[5,null,{"a":1},"Event"]})"), "Event", "Event"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Doc d = html(c.body);
    EXPECT_EQ(names(types(d)), c.all);
    EXPECT_EQ(names(types(d, true)), c.top_only);
  }
}

TEST(Dates, DayReadsIsoDatesOnly) {
  struct Case {
    Json v;
    std::string want;  // "" = no date
  };
  // The written day stands whatever the offset: 23:30-08:00 is already 11 May in UTC but stays 10
  // May. A week without a weekday means its Monday, so 2024-W19 is 6 May and 2024-W19-5 the
  // Friday, 10 May. 2021 has 52 weeks, so its W53 is no date.
  const std::vector<Case> cases = {
      {"2024-05-10", "2024-05-10"},
      {"2024-05-10T23:30:00-08:00", "2024-05-10"},
      {"20240510T0930", "2024-05-10"},
      {"20240510", "2024-05-10"},
      {20240510, "2024-05-10"},
      {"2024-W19-5", "2024-05-10"},
      {"2024W195", "2024-05-10"},
      {"2024-W19", "2024-05-06"},
      {"2020-W53", "2020-12-28"},
      {"2021-W53", ""},
      {"2024-05", ""},
      {"2024-131", ""},
      {"2024/05/10", ""},
      {"2024-02-30", ""},
      {"10 May 2024", ""},
      {"20240510Z", ""},
      {nullptr, ""},
      {true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v.dump());
    auto d = day(c.v);
    EXPECT_EQ(d ? iso(*d) : "", c.want);
  }
}

TEST(Dates, HeaderDateInItsOwnZone) {
  struct Case {
    std::string v, want;
  };
  // 23:30 -0800 is 07:30 on 11 May in UTC, yet the header's own day is kept. An impossible hour
  // refuses the whole date, even though the day itself is valid.
  const std::vector<Case> cases = {
      {"Fri, 10 May 2024 08:00:00 GMT", "2024-05-10"},
      {"Fri, 10 May 2024 23:30:00 -0800", "2024-05-10"},
      {"10 May 24 08:00 EST", "2024-05-10"},
      {"yesterday", ""},
      {"Fri, 31 Feb 2024 08:00:00 GMT", ""},
      {"Fri, 10 May 2024 25:00:00 GMT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    auto d = header_day(c.v);
    EXPECT_EQ(d ? iso(*d) : "", c.want);
  }
}

TEST(Prices, Forms) {
  // A form must match a whole entry, so "19" is not found just because "19,99" begins with it.
  auto has = [](double f, const std::string& form) {
    auto v = forms(f);
    return std::find(v.begin(), v.end(), form) != v.end();
  };
  EXPECT_TRUE(has(1299, "1,299"));
  EXPECT_TRUE(has(1299, "1 299.00"));
  EXPECT_TRUE(has(19.99, "19,99"));
  EXPECT_FALSE(has(19.99, "19"));
  // In binary, 0.29 * 100 comes out just under 29, so cutting off instead of rounding would give
  // 0.28.
  EXPECT_TRUE(has(0.29, "0.29"));
  EXPECT_TRUE(has(19.9, "19.90"));
  EXPECT_FALSE(has(19.9, "19.9"));
  EXPECT_TRUE(has(5, "5"));
  // The counts catch a form that is added, lost or doubled while the ones looked up above still
  // match.
  EXPECT_EQ(forms(1299).size(), 12u);
  EXPECT_EQ(forms(1234.56).size(), 8u);
}

}  // namespace
}  // namespace zelto::checks::schema_markup
