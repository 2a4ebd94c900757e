// Header rows to fields: the comparison key, every tool preset recognised
// from its own header row with each column given its field, detection ties,
// table opening (title lines, blank and repeated names), column matching by
// name, by the user's map and by value, and addresses made absolute.
#include <gtest/gtest.h>

#include "crawl/import/import.h"

namespace zelto::import {
namespace {

// Keeps empty pieces: "a||b" gives "a", "" and "b", and an empty text gives one empty piece. After
// the last separator find() returns npos, and substr() cuts the oversized count down to the rest
// of the text.
std::vector<std::string> split(std::string_view text, char by) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto at = text.find(by, start);
    out.emplace_back(text.substr(start, at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

TEST(Key, ReducesHeadersToTheirComparisonForm) {
  // Runs of characters that are neither letters nor numbers become one space, and none is left at
  // the ends. The crawl prefix goes only when eight digits follow it: seven digits stay as a word.
  // Leading blanks are trimmed before that test, so " crawl.20261118.x" still loses its prefix.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Size (bytes)", "size bytes"},
      {"H1-1", "h1 1"},
      {"No. of inlinks", "no of inlinks"},
      {"  Meta_Robots ", "meta robots"},
      {"Page (HTML) Load Time, sec", "page html load time sec"},
      {"crawl.20261118.http_code", "http code"},
      {"crawl.20261118.inlinks_internal.nb.unique", "inlinks internal nb unique"},
      {"Crawl.20261118.depth", "crawl 20261118 depth"},  // the prefix test is before lower-casing
      {"crawl.2026111.x", "crawl 2026111 x"},
      {" crawl.20261118.x", "x"},
      {"URL-\xD0\xB0\xD0\xB4\xD1\x80\xD0\xB5\xD1\x81",
       "url \xD0\xB0\xD0\xB4\xD1\x80\xD0\xB5\xD1\x81"},
      {"Xenu's", "xenu s"},
      {"\xE2\x9C\x93", ""},
      {"_", ""},
      {"", ""},
      {"x\xC2\xB2", "x\xC2\xB2"},  // a superscript two is a number
      {"\xEF\xBB\xBF"
       "Address",
       "address"},               // a byte-order mark is no letter
      {"\xC3\x9F", "\xC3\x9F"},  // lower-casing, not folding
      {"\xC4\xB0", "i"},         // dotted capital I: i and a combining dot, which is no letter...
      {"e\xCC\x81t\xC3\xA9", "e t\xC3\xA9"},  // ...and a combining accent splits the word
  };
  for (const auto& [header, want] : cases) EXPECT_EQ(key(header), want) << header;
}

// Each tool's example header row, "Column=field" ("Column=" feeds nothing).
const std::vector<std::pair<std::string, std::string>> kToolHeaders = {
    {"ahrefs",
     "PR=|URL=url|HTTP status code=status|Content type=ctype|Is indexable page=indexability|"
     "Title=title|Title length=|Meta description=description|H1=h1|Meta robots=robots|"
     "Canonical URL=canonical|Canonical URL code=|Size (bytes)=size|Depth=depth|"
     "No. of href inlinks=inlinks|Loading time (ms)=|Redirect URL=redirect_to|Redirect URL code=|"
     "Organic traffic="},
    {"semrush",
     "Page URL=url|Page Title=title|ILR=|Raw ILR=|Unique Pageviews=|Crawl Depth=depth|"
     "HTTP Status Code=status|Page (HTML) Load Time, sec=|Canonicalization=|In sitemap=|"
     "Incoming Internal Links=inlinks|Outgoing Internal Links=|Issues=|Description=description"},
    {"seranking",
     "Page URL=url|Issues=|Total traffic=|Page HTTP status code=status|Indexable=indexability|"
     "Indexability status=|Referring pages=|Depth=depth|Title=title|Title length=|"
     "Canonical URL=canonical|H1=h1|H1 length=|Inlinks=inlinks|Internal outlinks="},
    {"moz",
     "URL=url|Referring URL=|Title=title|Meta Description=description|Status Code=status|"
     "Page Speed=|Canonical URL=canonical|Redirect Location=redirect_to|Link Count=|"
     "Page Authority=|Issue Count=|Word Count=|Crawl Depth=depth|No Follow=|No Index=noindex|"
     "URL Length="},
    {"lumar",
     "URL=url|Page Title=title|Description=description|Found At Url=|DeepRank=|Level=depth|"
     "Http Status Code=status|Indexable=indexability|Duplicate Page=|Canonical Url=canonical"},
    {"botify",
     "url=url|crawl.20261118.http_code=status|crawl.20261118.depth=depth|"
     "crawl.20261118.metadata.title.content=title|"
     "crawl.20261118.inlinks_internal.nb.unique=inlinks|"
     "crawl.20261118.compliant.is_compliant=indexability|crawl.20261118.content_type=ctype|"
     "crawl.20261118.byte_size=size"},
    {"oncrawl",
     "Full url=url|Url path=|Status code=status|Depth=depth|Inrank=|Load time (in ms)=|"
     "Word count=|Title=title|Description=description|H1=h1|Rel canonical=canonical|"
     "Canonical evaluation=|No. of inlinks=inlinks"},
    {"jetoctopus",
     "URL=url|Status Code=status|Title=title|Description=description|H1=h1|"
     "Canonical=canonical|Meta Robots=robots|Is Indexable=indexability|"
     "Distance from index=depth|Load time=|Content size=size|Words=|Inlinks=inlinks"},
    {"contentking",
     "URL=|Type=ctype|Importance=|Health=|URL Depth=|Full URL=url|Status=status|"
     "Redirect target=redirect_to|Indexable=indexability|Meta robots=robots|"
     "Canonical URL=canonical|Incoming internal links=inlinks|Title=title|"
     "Meta Description=description|H1=h1|HTML Size=size"},
    {"netpeak",
     "#=|URL=url|Status Code=status|Content-Type=ctype|Issues=|Response Time=|"
     "Click Depth=depth|Compliance=indexability|Meta Robots=robots|Canonical URL=canonical|"
     "Target redirect URL=redirect_to|Internal PageRank=|Incoming Links=inlinks|Title=title|"
     "Description=description|H1 Content=h1|HTML Size=size"},
    {"xenu",
     "Address=url|Status-Code=status|Status-Text=|Type=ctype|Size=size|Title=title|Date=|"
     "Level=depth|Links Out=|Links In=inlinks|Server=|Error-Type=|Duration=|Charset=|"
     "Description=description"},
    {"visualseo",
     "Crawl Depth=depth|Crawl Progressive=|URL=url|Status=|Status Code=status|Crawl Status=|"
     "Title=title|Content Type=ctype|Canonical URL=canonical|Redirected To=redirect_to|"
     "Meta Description=description|H1 title (first found)=h1|Robots meta tag=robots|"
     "TTFB (ms)=|Size (bytes)=size"},
    {"macroscope",
     "URL=url|Status Code=status|Status=|Redirect=|Duration=|Content-Type=ctype|"
     "Canonical=canonical|Page Depth=depth|Links In=inlinks|Links Out=|Hyperlinks In=|"
     "Title=title|Description=description"},
    {"greenflare",
     "url=url|crawl_status=|status_code=status|content_type=ctype|h1=h1|page_title=title|"
     "canonical_tag=canonical|robots_txt=|redirect_url=redirect_to|meta_robots=robots"},
    {"beamusup",
     "URL=url|Status Code=status|Status=|Title=title|Title Length=|"
     "Meta Description=description|Description Length=|Meta Keywords=|Keywords Length=|H1=h1|"
     "H1 Length=|Meta Robots=robots|Canonical URL=canonical|Redirect Location=redirect_to"},
    {"websiteauditor",
     "Page=url|HTTP Status Code=status|Click Depth=depth|Title=title|"
     "Meta Description=description|H1=h1|Canonical URL=canonical|Meta Robots=robots|"
     "Links to page=inlinks|Page size=size"},
};

TEST(Presets, EachToolIsRecognisedAndItsColumnsMatched) {
  // A preset added to the table without an example row here fails at once, instead of going
  // untested.
  ASSERT_EQ(kToolHeaders.size(), preset_table().size());
  for (const auto& [tool, spec] : kToolHeaders) {
    std::vector<std::string> headers;
    std::map<std::string, std::string> fed;  // field -> column
    for (const std::string& item : split(spec, '|')) {
      // The last '=' parts column from field. For "PR=" it is also the last character, so eq + 1
      // equals the item's size and the column is listed as a header but feeds no field.
      auto eq = item.rfind('=');
      headers.push_back(item.substr(0, eq));
      if (eq + 1 < item.size()) fed[item.substr(eq + 1)] = headers.back();
    }
    // Detection sees the whole row, including the columns that feed nothing, and has to name this
    // tool and no other.
    EXPECT_EQ(detect_preset(headers).value_or("none"), tool);
    Match m = match_columns(headers, nullptr, tool);
    for (const Field& field : field_table()) {
      // The check runs over the whole field table, not just the fields fed, so a column wrongly
      // given to a field the row doesn't feed fails too. The match must return the header exactly
      // as the tool spells it, not its comparison key.
      auto want = fed.find(std::string(field.name));
      EXPECT_EQ(m[field.name].value_or("none"), want == fed.end() ? "none" : want->second)
          << tool << " " << field.name;
    }
  }
}

TEST(Presets, DetectionTiesAndLimits) {
  using H = std::vector<std::string>;
  // Equal signature lengths: the earlier preset.
  EXPECT_EQ(detect_preset(H{"PR", "URL", "HTTP status code", "Is indexable page", "Page URL",
                            "Crawl Depth", "ILR"}),
            "ahrefs");
  // This row fits two tools: URL, DeepRank and Level alone are enough for lumar, as a three-name
  // row below shows. The longer signature has to win.
  H moz = {"URL",         "Referring URL", "Status Code", "Page Authority",
           "Crawl Depth", "DeepRank",      "Level"};
  EXPECT_EQ(detect_preset(moz), "moz");  // five names beat three
  // A second argument limits detection to that one preset. If its signature isn't in the row, or
  // no such preset exists, the answer is empty; there is no fallback to the tool that would fit.
  EXPECT_EQ(detect_preset(moz, "moz"), "moz");
  EXPECT_EQ(detect_preset(moz, "ahrefs"), std::nullopt);
  EXPECT_EQ(detect_preset(moz, "nosuchtool"), std::nullopt);
  // Signature names are compared loosely: "deeprank" and "Deep Rank" both count as DeepRank, and
  // letter case doesn't matter.
  EXPECT_EQ(detect_preset(H{"url", "deeprank", "level", "httpStatusCode"}), "lumar");
  EXPECT_EQ(detect_preset(H{"URL", "Deep Rank", "Level"}), "lumar");
  // Botify is also recognised by readable column titles, not just by the dotted names of its
  // example row.
  EXPECT_EQ(detect_preset(H{"Full URL", "HTTP Code", "No. of Inlinks"}), "botify");
  // A tool's translated headers count as its signature as well, and the match below shows that
  // they feed fields like the English ones.
  EXPECT_EQ(detect_preset(H{"URL-адрес страницы", "Код ответа сервера страницы", "Глубина"}),
            "seranking");
  EXPECT_EQ(detect_preset(H{}), std::nullopt);
  // Blank names count for nothing, so a row of them is recognised no more than an empty row.
  EXPECT_EQ(detect_preset(H{"", ""}), std::nullopt);
  Match ru = match_columns(H{"URL-адрес страницы", "Код ответа сервера страницы", "Глубина"},
                           nullptr, "seranking");
  EXPECT_EQ(ru["depth"].value_or(""), "Глубина");

  Json map = {{"_preset", "moz"}};
  // A tool name that is itself a preset beats the map's "_preset". "csv" is not a preset, so the
  // map decides there, and an unknown name in the map gives no preset rather than an error.
  EXPECT_EQ(preset_of(map, "semrush"), "semrush");
  EXPECT_EQ(preset_of(map, "csv"), "moz");
  EXPECT_EQ(preset_of(Json{{"_preset", "nosuch"}}, "csv"), std::nullopt);
  EXPECT_EQ(preset_of(nullptr), std::nullopt);

  // Names match here whatever their case, underscores or outer blanks, and in any order. The next
  // check drops "title 1" and gets no reader: the three names left are too common to tell the
  // tool.
  EXPECT_EQ(reader_of(H{" title 1", "STATUS_CODE", "indexability", "Address"}), "screamingfrog");
  EXPECT_EQ(reader_of(H{"Address", "Status Code", "Indexability"}), std::nullopt);
  // Unrelated columns between the known ones do no harm.
  EXPECT_EQ(reader_of(H{"x", "Url", "y", "HttpStatus", "UrlType", "z"}), "sitebulb");
  EXPECT_EQ(reader_of(H{"https://e.com/", "200"}), std::nullopt);
}

// Lets the tests pass rows as brace lists and leave out the preset; the rows are moved on to
// table_of().
Table table_from(Rows rows, std::optional<bool> header,
                 std::optional<std::string_view> preset = {}) {
  return table_of(std::move(rows), header, preset);
}

TEST(Tables, HeaderRowNamesAndModes) {
  // Blank and repeated names.
  Table t = table_from(
      {{"Address", "", " Title ", "Title", "Title"}, {"a", "b", "c", "d", "e", "f"}}, true);
  // A blank header is named by its place, counted from 1, and names are trimmed before repeats are
  // numbered, so " Title " is the first "Title". The data row's sixth cell has no header and adds
  // no column.
  EXPECT_EQ(t.headers(),
            (std::vector<std::string>{"Address", "Column 2", "Title", "Title (2)", "Title (3)"}));
  EXPECT_EQ(t.cell(0, "Title (3)"), "e");
  // A made name is not counted itself: two columns end up with one name, the
  // place of the first, the cell of the later.
  t = table_from({{"Title", "Title", "Title (2)"}, {"1", "2", "3"}}, true);
  EXPECT_EQ(t.headers(), (std::vector<std::string>{"Title", "Title (2)"}));
  EXPECT_EQ(t.cell(0, "Title (2)"), "3");
  t = table_from({{"", "Column 1"}, {"x"}}, true);
  // Unlike a numbered repeat, the name filled in for a blank header does count as taken, so the
  // real "Column 1" after it becomes "Column 1 (2)".
  EXPECT_EQ(t.headers(), (std::vector<std::string>{"Column 1", "Column 1 (2)"}));
  EXPECT_EQ(t.cell(0, "Column 1 (2)"), "");  // a short row is padded
  // No header row: the widest row names the columns.
  t = table_from({{"a", "b", "c"}, {"1", "2", "3", "4", "5"}, {"w", "x", "y", "z"}}, false);
  // The second row is the widest with five cells, so there are five columns, and all three rows
  // stay as data.
  EXPECT_EQ(t.headers().size(), 5u);
  EXPECT_EQ(t.size(), 3u);
  // Undecided: a first row with an address in any cell is data.
  t = table_from({{"Crawl of", "", "  https://e.com/"}, {"x"}}, std::nullopt);
  // The address sits in the third cell behind two blanks and still marks the row as data, so both
  // rows are kept.
  EXPECT_EQ(t.size(), 2u);
  // The address test is case-sensitive: this upper-case one doesn't count, the first row becomes
  // the header and one data row is left.
  t = table_from({{"HTTPS://E.COM/"}, {"x"}}, std::nullopt);
  EXPECT_EQ(t.size(), 1u);
  // Title lines above a recognised header row are dropped.
  Rows titled = {{"Site audit of example.com"},
                 {""},
                 {"Page URL", "HTTP Status Code", "Crawl Depth", "ILR"},
                 {"https://e.com/", "200", "0", "1"}};
  // Takes out the blank row, so a single title line stands above the header row in the checks
  // below.
  titled.erase(titled.begin() + 1);
  t = table_from(titled, true);
  EXPECT_EQ(t.headers().front(), "Page URL");
  EXPECT_EQ(t.size(), 1u);
  t = table_from(titled, true, "ahrefs");  // another tool's header row is not looked for
  EXPECT_EQ(t.headers(), (std::vector<std::string>{"Site audit of example.com"}));
  // No rows at all, or a header row alone, gives an empty table. The same single row counts as
  // data once the header is ruled out.
  EXPECT_EQ(table_from({}, true).size(), 0u);
  EXPECT_EQ(table_from({{"Address"}}, true).size(), 0u);
  EXPECT_EQ(table_from({{"Address"}}, false).size(), 1u);

  // A missing or null "_header" leaves the question open. Other values go by truthiness: 0 means
  // no header row, while the text "false" is a non-empty string and means there is one.
  const std::vector<std::pair<Json, std::optional<bool>>> answers = {
      {nullptr, std::nullopt},        {Json::object(), std::nullopt},
      {{{"url", "A"}}, std::nullopt}, {{{"_header", true}}, true},
      {{{"_header", false}}, false},  {{{"_header", nullptr}}, std::nullopt},
      {{{"_header", 0}}, false},      {{{"_header", "false"}}, true},
  };
  for (const auto& [map, want] : answers) EXPECT_EQ(header_of(map), want) << dumps(map);
}

TEST(Matching, NamesMapAndValues) {
  using H = std::vector<std::string>;
  // Both columns could feed url. Without a preset the general order prefers "URL"; the semrush
  // preset puts its own "Page URL" first.
  EXPECT_EQ(match_columns(H{"URL", "Page URL"})["url"], "URL");
  EXPECT_EQ(match_columns(H{"URL", "Page URL"}, nullptr, "semrush")["url"], "Page URL");
  // This name belongs to the ahrefs preset, which feeds inlinks from it above; without that preset
  // it matches nothing.
  EXPECT_EQ(match_columns(H{"No. of href inlinks"})["inlinks"], std::nullopt);
  // Both headers reduce to the key "status code", and the later column wins.
  EXPECT_EQ(match_columns(H{"Status Code", "Status-Code"})["status"], "Status-Code");
  EXPECT_EQ(match_columns(H{"Location"})["url"], "Location");
  // The map overrides the match by name, and one column may feed two fields: H1 goes to title by
  // the map and still to h1 by its name. "_header" and "Title" are not field names, so they change
  // nothing.
  Match m = match_columns(H{"URL", "H1", "Title"},
                          Json{{"title", "H1"}, {"_header", true}, {"Title", "URL"}});
  EXPECT_EQ(m["title"], "H1");
  EXPECT_EQ(m["h1"], "H1");
  // A map entry is final even when it finds no column: the field stays empty and does not fall
  // back to the match by name. A null entry switches its field off in the same way.
  m = match_columns(H{"URL", "Title"}, Json{{"title", "title"}, {"url", nullptr}});
  EXPECT_EQ(m["title"], std::nullopt);  // names in the map are exact
  EXPECT_EQ(m["url"], std::nullopt);
  // The domain column is looked for only under a preset that has one. Its case is ignored, and the
  // header comes back as written.
  EXPECT_EQ(domain_column(H{"Page URL", "Domain"}, "semrush"), "Domain");
  EXPECT_EQ(domain_column(H{"Page URL", "domain"}, "semrush"), "domain");
  EXPECT_EQ(domain_column(H{"Page URL", "Domain"}, std::nullopt), std::nullopt);
  EXPECT_EQ(domain_column(H{"Page URL", "Domain"}, "ahrefs"), std::nullopt);

  // Without a header row: the address column holds addresses in more than
  // half of the first 50 rows; the status column only codes.
  auto sample = [](int addresses) {
    Rows rows;
    for (int i = 0; i < 50; ++i) {
      rows.push_back({i < addresses ? " https://e.com/" + std::to_string(i) : "n/a",
                      i % 3 == 0 ? "" : "301", "200 OK", "404"});
    }
    for (int i = 0; i < 20; ++i) rows.push_back({"https://e.com/late", "999", "", ""});
    return table_from(std::move(rows), false);
  };
  // 26 of 50 is just over half, so the first column qualifies; 25 below is exactly half and does
  // not.
  Table t = sample(26);
  Match by = match_columns(t.headers());
  // The made names "Column 1" and so on match no field, so by_values() has to fill the gaps in the
  // match it is given.
  by_values(t, t.headers(), by);
  EXPECT_EQ(by["url"], "Column 1");
  EXPECT_EQ(by["status"], "Column 2");  // the leftmost; "200 OK" does not qualify
  t = sample(25);
  by = match_columns(t.headers());
  by_values(t, t.headers(), by);
  EXPECT_EQ(by["url"], std::nullopt);
  Table empty;
  Match kept = match_columns(H{"URL"});
  // With no rows to judge by, a match already made by name is kept and the open fields stay open.
  by_values(empty, {}, kept);
  EXPECT_EQ(kept["url"], "URL");
  EXPECT_EQ(kept["status"], std::nullopt);
}

TEST(Values, AbsoluteAddressesAndNumbers) {
  struct Case {
    std::string domain, path, want;
  };
  const std::vector<Case> cases = {
      {"example.com", "/a", "https://example.com/a"},
      {"example.com/", "/a", "https://example.com/a"},
      {"  http://example.com//  ", "/a", "http://example.com/a"},
      {"example.com/shop/", "/a", "https://example.com/shop/a"},
      {"HTTP://example.com", "/a", "https://HTTP://example.com/a"},
      {"///", "/a", "https:///a"},
      {"  ", "/a", "/a"},
      {"example.com", "/", "https://example.com/"},
      {"example.com", "//cdn/x", "https://example.com//cdn/x"},
      {"example.com", "page.html", "page.html"},
      {"example.com", "https://other.org/", "https://other.org/"},
  };
  for (const Case& c : cases) {
    Table t = table_from({{"Page URL", "Domain"}, {c.path, c.domain}}, true);
    EXPECT_EQ(absolute(c.path, t, 0, "Domain"), c.want) << c.domain << " " << c.path;
  }
  Table t = table_from({{"Page URL"}, {"/a"}}, true);
  // The path also stays as it is when the table lacks the named column, or when no domain column
  // is given.
  EXPECT_EQ(absolute("/a", t, 0, "Domain"), "/a");
  EXPECT_EQ(absolute("/a", t, 0, std::nullopt), "/a");

  // Commas are dropped before reading and a fraction is cut, not rounded: "12.9" gives 12, and
  // "1.234,56" becomes 1.23456 and gives 1. A point needs digits on both sides. A sign, exponent,
  // unit or inner space makes the whole cell 0, the same answer as for an empty one. The last case
  // shows that digits of other scripts count.
  const std::vector<std::pair<std::string, long long>> numbers = {{"1,234", 1234},
                                                                  {" 12 ", 12},
                                                                  {"12.9", 12},
                                                                  {"1,234.56", 1234},
                                                                  {"1.234,56", 1},
                                                                  {"12.", 0},
                                                                  {".5", 0},
                                                                  {"-3", 0},
                                                                  {"1e3", 0},
                                                                  {"12 KB", 0},
                                                                  {"1 234", 0},
                                                                  {"", 0},
                                                                  {"\xD9\xA1\xD9\xA2", 12}};
  for (const auto& [cell, want] : numbers) EXPECT_EQ(num(cell), want) << cell;
}

}  // namespace
}  // namespace zelto::import
