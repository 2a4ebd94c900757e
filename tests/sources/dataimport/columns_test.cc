// The header normal form, the column of each field, what a table is from
// its columns (or why it cannot be used), and the header row among the
// first 15 rows with the Search Console shape told by its data.
#include <gtest/gtest.h>

#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

using Headers = std::vector<std::string>;

TEST(Nh, NormalisesHeaderTexts) {
  // The byte order mark has to go before the quotes can be seen as the outermost characters.
  EXPECT_EQ(nh("\xEF\xBB\xBF\"Clicks\""), "clicks");
  // Blanks at the ends, the tab among them, are dropped, and the run of three inside becomes one.
  EXPECT_EQ(nh("  Avg.   Position \t"), "avg. position");
  // This fixes the order of steps: trimming comes before the quotes are taken off. A second trim
  // afterwards would lose the two blanks.
  EXPECT_EQ(nh("\" Top queries \""), " top queries ") << "blanks inside the quotes survive";
  EXPECT_EQ(nh(""), "");
  EXPECT_EQ(nh("12"), "12");
  // C3 89 is a capital E with an acute accent and C3 A9 the small one. Lowering ASCII letters
  // alone would leave the first two bytes as they are.
  EXPECT_EQ(nh("\xC3\x89VOLUTION"), "\xC3\xA9volution") << "Unicode lower case";
}

// The wanted text is the header as the table spells it, not its normal form, because callers use
// it to pick the column.
struct FindCase {
  Headers headers;
  const char* field;
  std::optional<std::string> want;
  const char* why;
};

TEST(Find, NamesThenWordsThenSourcePrefixes) {
  // Ties are settled differently by each way of matching. Among names, the field's own list
  // decides first, so Page beats URL although it stands second, and of two equal names the
  // rightmost wins; among words the leftmost wins. Prefixes are tried longest first: taking ga off
  // "GA4: Landing page" would leave "4: landing page", which is no name.
  const FindCase cases[] = {
      {{"Avg. Position"}, "position", "Avg. Position", "an exact name"},
      {{"Sum Position"}, "position", std::nullopt, "the word, ruled out by its pattern"},
      {{"Sum Position"}, "sum_position", std::nullopt, "no name of sum_position"},
      {{"Engaged sessions"}, "engaged", "Engaged sessions", "exact"},
      {{"Engaged sessions"}, "sessions", std::nullopt, "ruled out by engaged"},
      {{"Sessions per user"}, "sessions", std::nullopt, "ruled out by per"},
      {{"Impressions share"}, "impressions", std::nullopt, "ruled out by share"},
      {{"Impression share"}, "impressions", std::nullopt, "the word is not in it"},
      {{"Views per user"}, "views", std::nullopt, "per"},
      {{"Unique views"}, "views", std::nullopt, "unique"},
      {{"screenPageViews"}, "views", "screenPageViews", "exact, any case"},
      {{"Conversions"}, "key_events", "Conversions", "exact"},
      {{"Key events rate"}, "key_events", std::nullopt, "rate"},
      {{"URL", "Page"}, "url", "Page", "the order of names decides, not the columns"},
      {{"Page", "Landing page"}, "url", "Page", "page before landing page"},
      {{"Clicks", "CLICKS"}, "clicks", "CLICKS", "the rightmost of equal names"},
      {{"Clicks (web)", "Clicks (images)"}, "clicks", "Clicks (web)", "the leftmost word"},
      {{"Clicks per session"}, "clicks", std::nullopt, "per rules clicks out"},
      {{"GSC: Query"}, "query", "GSC: Query", "a source prefix"},
      {{"organic_sessions"}, "sessions", "organic_sessions", "a word"},
      {{"ga: landing page"}, "url", "ga: landing page", "a prefix before a name"},
      {{"GA4: Landing page"}, "url", "GA4: Landing page", "ga4 before ga"},
      {{"gsc_clickz"}, "clicks", std::nullopt, "the rest must be a name"},
  };
  // Not a fatal check, so one run lists every case that fails.
  for (const FindCase& c : cases) EXPECT_EQ(find(c.headers, c.field), c.want) << c.why;
  // An unknown field throws instead of giving nothing, so a misspelt field cannot pass for a table
  // that lacks the column.
  EXPECT_THROW(find({"a"}, "nope"), Error);
}

TEST(Find, TheUsersChoiceWins) {
  Override choice = std::map<std::string, std::string>{{"clicks", "Klicks"}, {"url", ""}};
  // The chosen header comes back as given although this table has no Klicks; find does not replace
  // it with the Clicks it could have matched.
  EXPECT_EQ(find({"Page", "Clicks"}, "clicks", choice), "Klicks");
  EXPECT_EQ(find({"Page", "Clicks"}, "url", choice), std::nullopt) << "empty: no column";
  EXPECT_EQ(find({"Page", "Impressions"}, "impressions", choice), "Impressions")
      << "a field not chosen is searched for";
}

// An empty source means the user named none and the columns must tell it. The wanted list has two
// entries when one table serves two kinds.
struct WhatCase {
  Headers headers;
  std::optional<std::string> source;
  std::vector<std::string> want;  // "source/kind" or the reason, one per description
};

// Flattens descriptions into texts that can be compared in one go, keeping their order. A kind
// without a source gives an empty first half, as in "/filters"; a description without a kind gives
// its reason.
std::vector<std::string> said(const std::vector<Description>& ds) {
  std::vector<std::string> out;
  for (const Description& d : ds) {
    if (d.kind) {
      out.push_back(d.source.value_or("") + "/" + *d.kind);
    } else {
      out.push_back(d.why);
    }
  }
  return out;
}

TEST(What, TellsSourceAndKind) {
  // Reasons are compared whole, so a change of wording in what() must be made here as well.
  const std::string queries =
      "searches without their pages: no check reads them (Search Console's Queries table; for "
      "searches by page, see the API, BigQuery or Looker Studio exports)";
  // Several cases differ in one thing, to show what tips the decision. Adding sum_position turns
  // bing/page into gsc/page. Naming bing makes the refused queries table usable, but makes a table
  // of pages with queries unusable. Clicks beside sessions give two descriptions, and naming gsc
  // leaves one. Filter and Value count only while no report columns stand beside them.
  const WhatCase cases[] = {
      {{"Page", "Clicks", "Impressions", "CTR", "Position"}, {}, {"gsc/page"}},
      {{"page url", "clicks", "impressions", "avg. ctr", "avg. position"}, {}, {"bing/page"}},
      {{"page url", "clicks", "impressions", "avg. ctr", "avg. position", "sum_position"},
       {},
       {"gsc/page"}},
      {{"keyword", "clicks", "impressions", "avg. position"}, {}, {"bing/query"}},
      {{"top queries", "clicks", "impressions", "ctr", "position"}, {}, {queries}},
      {{"top queries", "clicks", "impressions", "ctr", "position"}, "bing", {"bing/query"}},
      {{"URL", "Query", "Clicks", "Impressions"}, {}, {"gsc/query_page"}},
      {{"URL", "Query", "Clicks", "Impressions"},
       "bing",
       {"Bing keeps queries and pages apart: export the Pages and the Keywords tabs, one file "
        "each"}},
      {{"Date", "Clicks", "Impressions"}, {}, {"clicks by day: no check reads them yet"}},
      {{"Device", "Clicks", "Impressions"},
       {},
       {"clicks by device for the whole site: the checks need them by page"}},
      {{"Page", "Device", "Clicks", "Impressions"}, {}, {"gsc/page_device"}},
      {{"Country", "Clicks", "Impressions"},
       {},
       {"clicks and impressions without a page or a query column"}},
      {{"search appearance", "clicks", "impressions"}, {}, {"gsc/appearance"}},
      {{"Landing page", "Sessions"}, {}, {"ga4/landing"}},
      {{"page path and screen class", "views"}, {}, {"ga4/views"}},
      {{"Date", "Sessions"}, {}, {"ga4/daily"}},
      {{"Landing page", "Sessions"},
       "gsc",
       {"a page column, but no clicks, impressions, sessions or views beside it"}},
      {{"Country", "Sessions"},
       {},
       {"no column of pages with clicks, impressions, sessions or views"}},
      {{"Page", "Clicks", "Impressions", "Sessions"}, {}, {"gsc/page", "ga4/landing"}},
      {{"Page", "Clicks", "Impressions", "Sessions"}, "gsc", {"gsc/page"}},
      {{"Filter", "Value"}, {}, {"/filters"}},
      {{"Filter", "Value", "Page", "Clicks", "Impressions"}, {}, {"gsc/page"}},
      {{"grounding query", "citations"}, {}, {"bing/ai"}},
      {{"grounding query", "citations"}, "ga4", {"bing/ai"}},
      {{"grounding query", "citations"},
       "clarity",
       {"no column of Clarity's metrics (dead clicks, rage clicks, quick backs, scroll "
        "depth...) beside a URL column"}},
      {{"page url", "citations"}, {}, {"clarity/cited"}},
      {{"page url", "citations"}, "bing", {"bing/ai"}},
      {{"URL", "Dead clicks", "Rage clicks"}, {}, {"clarity/page"}},
      {{}, {}, {"no column of pages with clicks, impressions, sessions or views"}},
  };
  for (const WhatCase& c : cases) {
    // One case has no headers at all, so the message checks for that before it shows the first
    // one.
    EXPECT_EQ(said(what("t", c.headers, c.source)), c.want)
        << c.headers.size() << " headers, first " << (c.headers.empty() ? "" : c.headers[0]);
  }
}

TEST(What, ATableOfSearchConsoleShapeFallsBackToPositions) {
  Headers foreign = {"Seite", "Klicks", "Impressionen", "Klickrate", "Rang"};
  // The last argument says that the data has Search Console's shape. With no name recognised, the
  // columns are then taken by place: the first is url, the fifth position.
  std::vector<Description> ds = what("t", foreign, std::nullopt, std::nullopt, true);
  ASSERT_EQ(said(ds), std::vector<std::string>{"gsc/page"});
  EXPECT_EQ(column(ds[0].columns, "url"), "Seite");
  EXPECT_EQ(column(ds[0].columns, "position"), "Rang");
  // A named source still holds in the fallback, with the same columns read as Bing's.
  EXPECT_EQ(said(what("t", foreign, "bing", std::nullopt, true)),
            std::vector<std::string>{"bing/page"});
  // A choice for one field, even one that this table has no use for, is enough to switch the
  // fallback off.
  Override chosen = std::map<std::string, std::string>{{"device", ""}};
  EXPECT_EQ(
      said(what("t", foreign, std::nullopt, chosen, true)),
      std::vector<std::string>{"no column of pages with clicks, impressions, sessions or views"})
      << "no fallback once the user chose columns";
}

// Builds rows of cells from texts alone, so none of them carries a workbook number.
std::vector<Cells> grid(const std::vector<std::vector<std::string>>& texts) {
  std::vector<Cells> out;
  for (const auto& row : texts) out.emplace_back(row.begin(), row.end());
  return out;
}

TEST(HeaderRow, FoundWithinTheFirstFifteenRows) {
  // Fourteen titles put the header at index 14, the last of the fifteen rows looked at; the title
  // inserted below pushes it to index 15, out of reach.
  std::vector<std::vector<std::string>> rows(14, {"Title"});
  rows.push_back({"Page", "Clicks"});
  rows.push_back({"/a", "1"});
  EXPECT_EQ(header_row(grid(rows)), 14u);
  rows.insert(rows.begin(), {"One more title"});
  EXPECT_EQ(header_row(grid(rows)), std::nullopt);

  // One point is not enough, or a lone title that happens to be a known name would be taken for
  // the header.
  EXPECT_EQ(header_row(grid({{"Page"}, {"/a"}})), std::nullopt) << "one known name scores 1";
  EXPECT_EQ(header_row(grid({{"Page", "Citations"}})), 0u) << "citation adds one";
  EXPECT_EQ(header_row(grid({{"URL", "Dead clicks", "Rage clicks"}})), 0u)
      << "Clarity's flat export";
}

TEST(HeaderRow, SearchConsoleShapeWhateverTheNames) {
  // The one-cell note and the dash in place of a number are there on purpose: neither may spoil
  // the shape, which is judged by body rows of more than four cells.
  auto table = grid({{"Seite", "Klicks", "Impressionen", "CTR", "Rang"},
                     {"note"},
                     {"https://example.com/", "12", "1.234", "1,2%", "3,4"},
                     {"https://example.com/a", "-", "5", "0%", "1"}});
  EXPECT_TRUE(gsc_shape(table, 0));
  EXPECT_EQ(header_row(table), 0u);
  // Each variant starts from a fresh copy and changes one cell, so a refusal has one possible
  // cause.
  auto no_percent = table;
  // One missing percent sign refuses the shape, although the next row still has its own.
  no_percent[2][3] = Cell("1,2");
  EXPECT_FALSE(gsc_shape(no_percent, 0));
  auto capitals = table;
  // The scheme is matched in lower case only.
  capitals[2][0] = Cell("HTTPS://example.com/");
  EXPECT_FALSE(gsc_shape(capitals, 0));
  auto six = table;
  six[0].push_back(Cell("x"));
  EXPECT_FALSE(gsc_shape(six, 0));
  EXPECT_FALSE(gsc_shape(grid({{"a", "b", "c", "d", "e"}, {"1", "2", "3", "4"}}), 0))
      << "no body row of more than four cells";
  // The second row looks like data below a header, but the first is a page itself; taking it for
  // the header would lose that page.
  EXPECT_EQ(header_row(grid({{"https://example.com/", "1", "2", "3%", "4"},
                             {"https://example.com/a", "1", "2", "3%", "4"}})),
            std::nullopt)
      << "page rows without a header";
}

TEST(RowsOf, KeysRecordsByTrimmedHeaders) {
  // The first and third headers become equal once trimmed. The first row is a cell short and the
  // second has one more than there are headers.
  auto table = grid({{" Page ", "Clicks", "Page"}, {"a", " 12 "}, {"b", "1", "c", "extra"}});
  auto [hdr, records] = rows_of(table, 0);
  // The header list keeps the repeated name, so its length (3) differs from that of a record (2).
  EXPECT_EQ(hdr, (Headers{"Page", "Clicks", "Page"}));
  ASSERT_EQ(records.size(), 2u);
  // Fatal, because the lines below index into the record.
  ASSERT_EQ(records[0].size(), 2u) << "one entry for the repeated header";
  EXPECT_EQ(records[0][0].first, "Page");
  // The later column wins even when its cell is missing: the result is empty, not the "a" of the
  // first Page column.
  EXPECT_EQ(records[0][0].second.text, "") << "the last such column's cell, missing here";
  EXPECT_EQ(records[0][1].second.text, " 12 ") << "data cells untrimmed";
  // Here the later column has a cell, and "c" replaces "b".
  EXPECT_EQ(records[1][0].second.text, "c");
}

}  // namespace
}  // namespace zelto::dataimport
