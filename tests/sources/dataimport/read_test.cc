// Whole reads of downloaded reports: a Search Console Performance export
// zip with its six tables, page rows derived from searches by page and
// folded under the pages, summed rows with weighted positions, relative
// addresses made absolute, and the date window from filters or dates.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "archives.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

using namespace testing;
using zelto::testing::ScratchDir;

// The list is not in name order, while the read reports its tables by name, Dates.csv first and
// Search appearance.csv last. The row for /a has a CTR of 5% with no impressions, a value that
// clicks over impressions could not give, so it shows that a CTR cell is taken as it stands.
const std::vector<Member> kPerformance = {
    {"Queries.csv", "Top queries,Clicks,Impressions,CTR,Position\nshoes,10,100,10%,2.5\n"},
    {"Pages.csv",
     "Top pages,Clicks,Impressions,CTR,Position\n"
     "https://example.com/,30,1000,3%,4.2\n"
     "https://example.com/a,1,0,5%,7\n"},
    {"Devices.csv", "Device,Clicks,Impressions,CTR,Position\nMobile,20,500,4%,3\n"},
    {"Search appearance.csv",
     "Search Appearance,Clicks,Impressions,CTR,Position\nVideos,2,40,5%,6\n"},
    {"Dates.csv", "Date,Clicks,Impressions,CTR,Position\n2024-01-01,1,10,10%,1\n"},
    {"Filters.csv", "Filter,Value\nSearch type,Web\nDate,Last 3 months\n"},
};

// Puts each table's name in front of what it was read as when it was used, or why it was passed
// over when it was not, so that one array comparison covers names, order and outcome together.
Json tables_said(const Json& result) {
  Json out = Json::array();
  for (const Json& t : result["tables"]) {
    out.push_back(
        t["table"].get<std::string>() + ": " +
        (t["used"].get<bool>() ? t["what"].get<std::string>() : t["why"].get<std::string>()));
  }
  return out;
}

// Tables of one kind in one file, read as they stream: a page's record
// comes from the last table that has it, in the place it first took; a
// table's rows count its own pages; Analytics rows add up across tables.
TEST(Read, TablesOfOneKindInOneFile) {
  ScratchDir dir;
  // The address /x stands twice in a.csv and once more in b.csv. The a.csv rows alone would sum to
  // 4 clicks and 20 impressions; the b.csv row with 7 clicks and 0 impressions replaces that sum
  // whole, yet /x stays ahead of /y.
  write_zip(
      dir / "two.zip",
      {{"a.csv",
        "Top pages,Clicks,Impressions,CTR,Position\n"
        "https://example.com/x,1,10,10%,2\nhttps://example.com/y,2,20,10%,4\n"
        "https://example.com/x,3,10,30%,6\n"},
       {"b.csv",
        "Top pages,Clicks,Impressions,CTR,Position\n"
        "https://example.com/z,5,50,10%,1\nhttps://example.com/x,7,0,0%,3\n"},
       {"c.csv", "Landing page,Session source,Sessions,Bounce rate\n/l,google / organic,2,50%\n"},
       {"d.csv", "Landing page,Session source,Sessions,Bounce rate\n/l,bing / organic,6,10%\n"}});
  // The start turns the landing page /l into a full address.
  Json r = read((dir / "two.zip").string(), {.start = "https://example.com/"});
  // Records are compared as printed text, so the order of keys and the form of numbers count as
  // well: 7.0 and 7 would differ.
  EXPECT_EQ(dumps(r["rows"]["gsc"]["page"]),
            R"({"https://example.com/x": {"clicks": 7.0, "impressions": 0.0, "position": 3.0, )"
            R"("ctr": 0.0}, "https://example.com/y": {"clicks": 2.0, "impressions": 20.0, )"
            R"("position": 4.0, "ctr": 0.1}, "https://example.com/z": {"clicks": 5.0, )"
            R"("impressions": 50.0, "position": 1.0, "ctr": 0.1}})");
  // a.csv has three data rows but two addresses; b.csv still counts /x, which a.csv had already.
  EXPECT_EQ(r["tables"][0]["rows"], 2);
  EXPECT_EQ(r["tables"][1]["rows"], 2);
  // The bounce rate is weighted by sessions: (2 x 0.5 + 6 x 0.1) / 8 = 0.2, where a plain mean
  // would give 0.3.
  EXPECT_EQ(dumps(r["rows"]["ga4"]["landing_organic"]),
            R"({"https://example.com/l": {"sessions": 8.0, "engagedSessions": 0.0, )"
            R"("keyEvents": 0.0, "bounceRate": 0.2}})");
}

TEST(Read, ASearchConsolePerformanceExport) {
  ScratchDir dir;
  write_zip(dir / "perf.zip", kPerformance);
  Json r = read((dir / "perf.zip").string());
  EXPECT_EQ(tables_said(r),
            Json::array({"Dates.csv: clicks by day: no check reads them yet",
                         "Devices.csv: clicks by device for the whole site: the checks need them "
                         "by page",
                         "Filters.csv: the export's filters (90 days)",
                         "Pages.csv: pages with clicks and impressions",
                         "Queries.csv: searches without their pages: no check reads them (Search "
                         "Console's Queries table; for searches by page, see the API, BigQuery "
                         "or Looker Studio exports)",
                         "Search appearance.csv: search appearance"}));
  // Only the pages and search appearance tables leave rows behind. A page's CTR becomes a
  // fraction, 3% as 0.03, while the appearance record has none.
  EXPECT_EQ(dumps(r["rows"]),
            R"({"gsc": {"page": {"https://example.com/": {"clicks": 30.0, "impressions": 1000.0, )"
            R"("position": 4.2, "ctr": 0.03}, "https://example.com/a": {"clicks": 1.0, )"
            R"("impressions": 0.0, "position": 7.0, "ctr": 0.05}}, "appearance": {"Videos": )"
            R"({"clicks": 2.0, "impressions": 40.0, "position": 6.0}}}})");
  // Index 3 is Pages.csv in the name order checked above.
  EXPECT_EQ(r["tables"][3]["rows"], 2);
  EXPECT_EQ(dumps(r["tables"][3]["columns"]),
            R"({"url": "Top pages", "clicks": "Clicks", "impressions": "Impressions", )"
            R"("ctr": "CTR", "position": "Position"})");
  // Three months count as 90 days. The filter names no day, so the dates stay empty, and the day
  // in Dates.csv does not fill them.
  EXPECT_EQ(r["days"], 90);
  EXPECT_EQ(r["dates"], Json::array());
}

// One value of the Date filter and the window it must give. A relative window has days but no
// dates; a value without a usable window has null days and empty dates.
struct WindowCase {
  const char* filter_value;
  Json days;
  Json dates;
};

TEST(Read, TheDateWindowOfTheFilters) {
  // Both ends count: January to March 2024 is 31 + 29 + 31 = 91 days. In 3/1/2024 the month comes
  // first. Of a comparison the first period is taken, and dates in brackets win over the words
  // before them, 91 days instead of 90. A single date or a length of 0 gives no window.
  const WindowCase cases[] = {
      {"Last 28 days", 28, Json::array()},
      {"Compare: Last 28 days vs Previous period", 28, Json::array()},
      {"2024-01-01 - 2024-03-31", 91, Json::array({"2024-01-01", "2024-03-31"})},
      {"Mar 1, 2024 - Mar 28, 2024", 28, Json::array({"2024-03-01", "2024-03-28"})},
      {"3/1/2024 - 3/28/2024", 28, Json::array({"2024-03-01", "2024-03-28"})},
      {"Last 3 months (2024-01-01 - 2024-03-31)", 91, Json::array({"2024-01-01", "2024-03-31"})},
      {"Since 2024-01-01", nullptr, Json::array()},
      {"0 days", nullptr, Json::array()},
  };
  for (const WindowCase& c : cases) {
    ScratchDir dir;
    // The filter's name has blanks around it and is in capitals, and must still match. The value
    // is quoted because a date such as Mar 1, 2024 holds a comma that would otherwise split the
    // cell.
    write_zip(dir / "perf.zip",
              {{"Filters.csv", std::string("Filter,Value\n DATE ,\"") + c.filter_value + "\"\n"},
               {"Pages.csv", "Page,Clicks,Impressions\n/a,1,2\n"}});
    Json r = read((dir / "perf.zip").string());
    EXPECT_EQ(r["days"], c.days) << c.filter_value;
    EXPECT_EQ(r["dates"], c.dates) << c.filter_value;
  }
}

TEST(Read, DatesOfADateColumnGiveTheDays) {
  ScratchDir dir;
  // The later day comes first and the /b row has no readable day, so the window must run from the
  // smallest to the largest valid date, and one bad cell must not spoil it. March 1 to 28, both
  // counted, is 28 days.
  write_bytes(dir / "pages.csv",
              "Page,Date,Clicks,Impressions\n/a,2024-03-28,1,2\n/a,2024-03-01,1,2\n/b,x,1,2\n");
  Json r = read((dir / "pages.csv").string());
  EXPECT_EQ(r["dates"], Json::array({"2024-03-01", "2024-03-28"}));
  EXPECT_EQ(r["days"], 28);
}

// An Analytics export names its own period in the lines above its header
// row ("# Start date: 20261101"): a landing-page table has no day column,
// so that period is the window of its rows. A period that is not whole (one
// line of the two, or the end before the start) is none.
struct StatedCase {
  const char* name;
  // Goes directly above the header row, so it must end in a line break or it would run into the
  // column names.
  std::string lines;
  Json dates;
  Json days;
};

TEST(Read, TheExportsOwnPeriod) {
  const std::string kRule = "# ----------------------------------------\n";
  // Dates are read with or without dashes and given back with them. Both ends count, so the 1st to
  // the 7th makes 7 days.
  const StatedCase cases[] = {
      {"both dates",
       kRule + "# Landing page\n" + kRule + "#\n# Start date: 20261101\n# End date: 20261128\n",
       Json::array({"2026-11-01", "2026-11-28"}), 28},
      {"words in any case", "# START DATE: 2026-11-01\n#end date:2026-11-07\n",
       Json::array({"2026-11-01", "2026-11-07"}), 7},
      {"the start alone", "# Start date: 20261101\n", Json::array(), nullptr},
      {"the end before the start", "# Start date: 20261128\n# End date: 20261101\n", Json::array(),
       nullptr},
  };
  for (const StatedCase& c : cases) {
    ScratchDir dir;
    // The same two landing pages follow each set of lines, so the period is all that changes
    // between cases.
    write_bytes(dir / "landing.csv", c.lines +
                                         "Landing page,Session default channel group,Sessions\n"
                                         "/a,Organic Search,4\n/b,Organic Search,2\n");
    Json r = read((dir / "landing.csv").string());
    EXPECT_EQ(r["dates"], c.dates) << c.name;
    EXPECT_EQ(r["days"], c.days) << c.name;
    // A period that is not whole costs the window, not the table: both rows are still kept.
    EXPECT_EQ(r["rows"]["ga4"]["landing_organic"].size(), 2u) << c.name;
  }
}

TEST(Read, PagesDerivedFromSearchesByPageUnlessAPagesTableIsThere) {
  ScratchDir dir;
  // Two rows share the search shoes and the page /a and fold into one record. Its position is
  // weighted by impressions, with the row of 0 impressions weighing as 1: (1 x 100 + 9 x 1) / 101
  // = 1.079, rounded to 1.08.
  write_bytes(dir / "qp.csv",
              "Query,Page,Clicks,Impressions,Position\n"
              "shoes,https://example.com/a,1,100,1\n"
              "boots,https://example.com/a,3,300,3\n"
              "shoes,https://example.com/a,0,0,9\n");
  Json r = read((dir / "qp.csv").string());
  // The page record sums its searches: 1 + 3 + 0 = 4 clicks, 100 + 300 + 0 = 400 impressions, CTR
  // 4 / 400 = 0.01. It carries no position.
  EXPECT_EQ(dumps(r["rows"]["gsc"]),
            R"({"query_page": {"shoes|https://example.com/a": {"clicks": 1.0, )"
            R"("impressions": 100.0, "position": 1.08}, "boots|https://example.com/a": )"
            R"({"clicks": 3.0, "impressions": 300.0, "position": 3.0}}, "page": )"
            R"({"https://example.com/a": {"clicks": 4.0, "impressions": 400.0, "ctr": 0.01}}})");

  write_zip(dir / "both.zip", {{"a.csv", read_bytes(dir / "qp.csv")},
                               {"b.csv", "Page,Clicks,Impressions\nhttps://example.com/b,5,50\n"}});
  r = read((dir / "both.zip").string());
  // The pages table wins as a whole: /a is not added from the searches although the table lacks
  // it. Without a CTR column the CTR is worked out, 5 / 50 = 0.1.
  EXPECT_EQ(dumps(r["rows"]["gsc"]["page"]),
            R"({"https://example.com/b": {"clicks": 5.0, "impressions": 50.0, "ctr": 0.1}})");
  // Nothing with this mark may be left at any depth of the rows, hence the search over the whole
  // printed text.
  EXPECT_FALSE(dumps(r["rows"]).find("_pages_from_") != std::string::npos);
}

TEST(Read, RelativeAddressesJoinTheStart) {
  ScratchDir dir;
  // Sum_position counts from zero, so a position is the sum over impressions plus one: 20 / 10 + 1
  // = 3 for the first row and 0 / 10 + 1 = 1 for the second, which average to 2 at equal
  // impressions.
  write_bytes(
      dir / "p.csv",
      "Page,Clicks,Impressions,Sum_position\n/blog/,1,10,20\nhttps://example.com/blog/,1,10,0\n"
      "HTTPS://Other.example/x,1,0,0\n");
  // The start has a path of its own, and /blog/ must replace /shop/ rather than hang below it;
  // only then do the first two rows meet in one record.
  Json r = read((dir / "p.csv").string(), {.start = "https://example.com/shop/"});
  // An address with its scheme in capitals is already absolute and keeps its spelling. With 0
  // impressions it gets no position, and its CTR is 0.0 instead of a division by zero.
  EXPECT_EQ(dumps(r["rows"]["gsc"]["page"]),
            R"({"https://example.com/blog/": {"clicks": 2.0, "impressions": 20.0, )"
            R"("position": 2.0, "ctr": 0.1}, "HTTPS://Other.example/x": {"clicks": 1.0, )"
            R"("impressions": 0.0, "ctr": 0.0}})");
  r = read((dir / "p.csv").string());
  EXPECT_TRUE(r["rows"]["gsc"]["page"].contains("/blog/")) << "without a start it stays";
}

TEST(Read, TablesWithoutAHeaderOrWithoutValuesAreTold) {
  ScratchDir dir;
  // a.csv has no known heading. b.csv has a good header, but its one row lacks the page address.
  // Neither makes the read fail; each is reported with its own reason.
  write_zip(dir / "two.zip",
            {{"a.csv", "nothing,known\n1,2\n"}, {"b.csv", "Page,Clicks,Impressions\n,1,2\n"}});
  EXPECT_EQ(tables_said(read((dir / "two.zip").string())),
            Json::array({"a.csv: no column names Zelto knows in its first 15 lines",
                         "b.csv: no row with a value Zelto reads"}));
}

TEST(Read, ABingPagesExport) {
  ScratchDir dir;
  // The commas inside the quoted numbers mark thousands and must be dropped. Page URL also heads a
  // Clarity export below, so that column alone cannot decide the source.
  write_bytes(dir / "bing.csv",
              "Page URL,Clicks,Impressions,Avg. CTR,Avg. Position\n"
              "https://example.com/,\"1,234\",\"12,345\",10%,2\n");
  Json r = read((dir / "bing.csv").string());
  EXPECT_EQ(dumps(r["rows"]), R"({"bing": {"page": {"https://example.com/": {"clicks": 1234.0, )"
                              R"("impressions": 12345.0, "position": 2.0}}}})");
}

TEST(Read, ClarityExportsByPageAndOfCitedPages) {
  ScratchDir dir;
  // In flat.csv the given dead_pct of 12.5 is kept, though 30 / 200 would be 15, while the rage
  // share is worked out: 250 / 200 is 125%, capped at 100. Friction adds the shares, 12.5 + 100 =
  // 112.5. Tracking parameters and fragments are cut from addresses, so the two cited rows add up
  // to 5. In answer.json two metrics meet on one address, and 4 / 40 gives 10%.
  struct Case {
    const char* file;
    std::string bytes;
    // Counts the file does not give are printed as 0 and those it gives as 200.0. A missing scroll
    // depth is left out, not set to 0.
    const char* rows;
  } cases[] = {
      {"flat.csv",
       "Page URL,Sessions,Dead clicks,Rage clicks,Scroll depth,dead_pct\n"
       "https://example.com/a?utm_source=x,200,30,250,\"40%\",12.5\n",
       R"({"clarity": {"page": {"https://example.com/a": {"sessions": 200.0, "bot_sessions": 0, )"
       R"("users": 0, "dead": 30.0, "rage": 250.0, "quickback": 0, "excessive": 0, )"
       R"("script_errors": 0, "error_clicks": 0, "scroll": 40.0, "dead_pct": 12.5, )"
       R"("rage_pct": 100.0, "quickback_pct": 0.0, "excessive_pct": 0.0, )"
       R"("script_errors_pct": 0.0, "error_clicks_pct": 0.0, "friction": 112.5, "days": 1}}}})"},
      {"cited.csv", "Cited page,Citations\nhttps://example.com/a,3\nhttps://example.com/a#x,2\n",
       R"({"clarity": {"cited": {"https://example.com/a": {"citations": 5.0}}}})"},
      {"answer.json",
       R"([{"metricName": "Traffic", "information": [{"URL": "https://example.com/b", )"
       R"("totalSessionCount": "40"}]}, {"metricName": "DeadClickCount", "information": )"
       R"([{"URL": "https://example.com/b", "subTotal": 4}]}])",
       R"({"clarity": {"page": {"https://example.com/b": {"sessions": 40.0, "bot_sessions": 0, )"
       R"("users": 0, "dead": 4.0, "rage": 0, "quickback": 0, "excessive": 0, )"
       R"("script_errors": 0, "error_clicks": 0, "dead_pct": 10.0, "rage_pct": 0.0, )"
       R"("quickback_pct": 0.0, "excessive_pct": 0.0, "script_errors_pct": 0.0, )"
       R"("error_clicks_pct": 0.0, "friction": 10.0, "days": 1}}}})"},
  };
  for (const auto& c : cases) {
    write_bytes(dir / c.file, c.bytes);
    EXPECT_EQ(dumps(read((dir / c.file).string())["rows"]), c.rows) << c.file;
  }
}

// Bing AI Performance exports: the kind from the first record's headers,
// every record kept as trimmed text under its key, a repeated key keeping
// the later record while both count.
TEST(Read, BingAiPerformanceTablesKeepEachRecordUnderItsKind) {
  ScratchDir dir;
  // The doubled blank in the heading closes up to one, and the heading goes to lower case in the
  // record.
  struct Case {
    const char* file;
    const char* bytes;
    const char* rows;
    const char* kind;
    // Records read, not keys kept: three rows leave the two keys shoes and boots. The page tables
    // above count distinct addresses instead.
    long count;
  } cases[] = {
      {"ai.csv", "Grounding  Query,Citations\nshoes, 3 \nshoes,4\nboots,1\n",
       R"({"bing": {"ai_query": {"shoes": {"grounding query": "shoes", "citations": "4"}, )"
       R"("boots": {"grounding query": "boots", "citations": "1"}}}})",
       "ai_query", 3},
  };
  for (const Case& c : cases) {
    write_bytes(dir / c.file, c.bytes);
    Json r = read((dir / c.file).string());
    EXPECT_EQ(dumps(r["rows"]), c.rows) << c.file;
    // Stops the test on a wrong count, because the checks below take the first table.
    ASSERT_EQ(r["tables"].size(), 1u) << c.file;
    const Json& said = r["tables"][0];
    EXPECT_EQ(said["used"], true) << c.file;
    EXPECT_EQ(said["source"], "bing") << c.file;
    EXPECT_EQ(said["kind"], c.kind) << c.file;
    EXPECT_EQ(said["rows"], c.count) << c.file;
  }
}

}  // namespace
}  // namespace zelto::dataimport
