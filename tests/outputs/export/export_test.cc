// The export of a run to each kind of destination, read back byte for byte
// and through Python's csv module; the destination table, the row forms,
// the three text forms of a description, the tracker-file copy without
// retired checks, file names and the Chicago day, the command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/clock.h"
#include "demo_crawl.h"
#include "outputs/export/export.h"
#include "run_fixture.h"
#include "scratch_folder.h"

namespace zelto::xport {
namespace {

using test::RunFolder;
using test::ticket;
using testkit::shell_quote;

// Drives the export functions directly and, in its last test, through the bridge program, and
// compares bytes, cells and error sentences with fixed expected values. The small forms come first
// (text, rows, one written table), then whole exports of a run folder into a scratch folder. Raw
// bytes are compared where quoting, line ends or a byte order mark matter, and Python's csv reader
// is used where the cells matter. Day stamps depend on the process's time zone and clock, so tests
// that pin a date set TZ or run the program under faketime.
const fs::path kEngine = ZELTO_ENGINE_DIR;
const std::string kPython = "/usr/bin/python3";

fs::path scratch(const std::string& name) {
  return testkit::scratch_folder("zelto-export", name);
}

// Python's csv module's reading of a file: [[cells]] as JSON.
Json python_rows(const fs::path& file, const std::string& encoding = "utf-8") {
  // newline='' hands the line ends to the csv module untouched, so a line feed inside a quoted
  // cell stays part of that cell. The encoding matters for files with a byte order mark:
  // "utf-8-sig" takes the mark off, while plain "utf-8" would leave it stuck to the first header
  // cell.
  std::string code =
      "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
      "newline='', encoding='" +
      encoding + "')))))";
  // Both arguments need quoting: the code holds apostrophes and parentheses, and the exported file
  // names hold blanks.
  auto r =
      testkit::run_command(kPython + " -c " + shell_quote(code) + " " + shell_quote(file.string()));
  // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that return
  // void.
  EXPECT_EQ(r.status, 0) << r.output;
  return loads(r.output);
}

// A library whose retired list holds ids.
library::Library retiring(const fs::path& dir, const std::vector<std::string>& ids) {
  fs::create_directories(dir / "checks");
  write_atomic(dir / "checks" / "retired.json", dumps(Json{{"ids", ids}}));
  return library::Library(dir);
}

TEST(Destinations, SixteenInTableOrderWithTheDisplayKeysOnly) {
  Json d = destinations();
  std::vector<std::string> ids;
  for (const Json& x : d) {
    ids.push_back(x["id"]);
    std::vector<std::string> keys;
    for (const auto& [k, v] : x.items()) keys.push_back(k);
    // Comparing the whole list of names fails on an added key, a missing key and a changed order
    // alike. The order is not alphabetical, so it also shows that Json keeps keys as they were
    // inserted.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "name", "group", "what", "doc", "csv", "instead"}));
    bool refused = x["id"] == "trello" || x["id"] == "github";
    // The two flags are tied together: a destination without CSV must have a text in "instead",
    // and one with CSV must leave it empty.
    EXPECT_EQ(x["csv"].get<bool>(), !refused) << x["id"];
    EXPECT_EQ(x["instead"].get<std::string>().empty(), !refused) << x["id"];
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"jira", "linear", "asana", "clickup", "monday", "azure",
                                           "notion", "airtable", "smartsheet", "basecamp", "trello",
                                           "github", "csv", "sheets", "excel", "looker"}));
  // Index 12 counts from zero in the list above and is "csv", which has no documentation link.
  EXPECT_EQ(d[12]["doc"], "");
}

TEST(TextForms, BoldMarkersInEachForm) {
  struct Case {
    std::string in, plain, markdown, html;
  } cases[] = {
      {"*Done when:* ok", "Done when: ok", "**Done when:** ok", "<b>Done when:</b> ok"},
      {"a *b* *c*", "a b c", "a **b** **c**", "a <b>b</b> <b>c</b>"},
      {"*b*c*", "bc*", "**b**c*", "<b>b</b>c*"},     // one marker, the last star stays
      {"**x** y", "**x** y", "**x** y", "**x** y"},  // a double star is no marker
      {"*a\nb*", "*a\nb*", "*a\nb*", "*a<br>b*"},    // no marker across a line feed
      {"lone * star", "lone * star", "lone * star", "lone * star"},
      {"<a & \"q\" 'p'>", "<a & \"q\" 'p'>", "<a & \"q\" 'p'>",
       "&lt;a &amp; &quot;q&quot; &#x27;p&#x27;&gt;"},
      {"*a&b*\nnext", "a&b\nnext", "**a&b**\nnext", "<b>a&amp;b</b><br>next"},
  };
  // One input goes through all three forms, so they must agree on what a marker is. In "*b*c*" the
  // first two stars are used up by b, which leaves "c*" with nothing to pair with. Only the HTML
  // form escapes characters and turns line feeds into <br>, inside a marker too.
  for (const Case& c : cases) {
    EXPECT_EQ(plain(c.in), c.plain) << c.in;
    EXPECT_EQ(markdown(c.in), c.markdown) << c.in;
    EXPECT_EQ(html(c.in), c.html) << c.in;
  }
}

TEST(Body, ListsAtMostFiftyUrlsAndNeverConvertsThem) {
  Json t = {{"description", "*x*"}, {"url_list", Json::array()}};
  // With no URLs the heading still appears with its zero, and the line feed after it ends the
  // text.
  EXPECT_EQ(body(t), "x\n\nAffected URLs (0):\n");
  // 51 URLs are one more than the list shows. They are numbered from 0, so the fiftieth and last
  // one listed ends in /49.
  for (int i = 0; i < 51; ++i) t["url_list"].push_back("https://s/" + std::to_string(i) + "?a&b");
  // The converter is applied to the description only: "*x*" becomes bold, while the & in each URL
  // stays a bare & and not &amp;.
  std::string b = body(t, html);
  EXPECT_TRUE(b.starts_with("<b>x</b>\n\nAffected URLs (51, the first 50):\nhttps://s/0?a&b\n"));
  EXPECT_TRUE(b.ends_with("https://s/49?a&b"));
  // Removing index 50 leaves exactly fifty, the largest count at which the heading does not say
  // that the list was cut.
  t["url_list"].erase(50);
  EXPECT_TRUE(body(t).starts_with("x\n\nAffected URLs (50):\n"));
}

TEST(RowForms, TitlesPrioritiesAndTags) {
  Json fixt = ticket("IN-001|home", "Fix", std::string(300, 's'));
  // ticket() does not fill url_list, and the body of a row reads it, so each ticket gets one here
  // by hand.
  fixt["url_list"] = Json::array({"https://s/"});
  // A stored priority that contradicts the kind shows which of the two the row uses: a Fix comes
  // out as High although Low is stored.
  fixt["priority"] = "Low";
  // "Optional" is a kind other than Fix, and the rows name its group "Review".
  Json review = ticket("ON-002|t-1", "Optional", "short");
  review["url_list"] = Json::array();
  Row a = asana_row(fixt);
  // The summary of 300 characters is cut to 255 for the Asana title.
  EXPECT_EQ(a[0].get<std::string>().size(), 255u);
  EXPECT_EQ(a[2], "Must Fix");
  EXPECT_EQ(a[3], "High") << "the kind, not the stored priority";
  EXPECT_EQ(asana_row(review)[2], "Review");
  EXPECT_EQ(monday_row(review)[1], "Medium");
  EXPECT_EQ(clickup_row(fixt)[2], 2);
  EXPECT_EQ(clickup_row(review)[2], 3);
  // The same tags differ by destination: ClickUp gets them joined by bare commas with the kind in
  // lower case, Azure gets them joined by a semicolon and a blank with the case kept.
  EXPECT_EQ(clickup_row(fixt)[3], "seo,zelto,IN-001,fix");
  EXPECT_EQ(azure_row(fixt)[4], "SEO; Zelto; IN-001; Fix");
  EXPECT_EQ(azure_row(fixt)[2],
            "<b>Done when:</b> the page is fixed.\n\nAffected URLs (1):\nhttps://s/");
  EXPECT_EQ(task_row(review)[1], "Review");
  EXPECT_EQ(task_row(fixt)[4], 2);
}

TEST(Write, CsvAsSpreadsheetsReadIt) {
  fs::path dir = scratch("write");
  write(dir / "a.csv", {"h1", "h2"},
        {{"a,b", "say \"hi\""},
         {" lead", "two\nlines"},
         {1, 0.5},
         {true, nullptr},
         {"=cmd|' /C calc'!A0", "-5"},
         {Json("")}});
  // A comma, a quote or a line feed puts a cell in quotes, and a leading blank does not. True is
  // written as Python writes it and null as an empty cell. The cell starting with = gets an
  // apostrophe in front so that a spreadsheet reads it as text, while "-5" is a number and stays.
  // A row of one empty string is written as "" because a blank line would read back as a row
  // without cells.
  EXPECT_EQ(read_file(dir / "a.csv"),
            "h1,h2\r\n\"a,b\",\"say \"\"hi\"\"\"\r\n lead,\"two\nlines\"\r\n1,0.5\r\nTrue,\r\n"
            "'=cmd|' /C calc'!A0,-5\r\n\"\"\r\n");
  // The last argument asks for the UTF-8 byte order mark, which comes once, before the header.
  // Without rows the file is still a valid table of one header line.
  write(dir / "b.csv", {"h"}, {}, true);
  EXPECT_EQ(read_file(dir / "b.csv"), "\xEF\xBB\xBFh\r\n");
}

// The day stamp is the computer's own: 03:00 UTC on March 6 is still March
// 5 in Chicago.
struct Zone {
  // TZ belongs to the whole process, and tzset makes the C library read it again after each
  // change. The destructor does the same on the way out, so the zone ends with the block that
  // holds the object.
  explicit Zone(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~Zone() {
    ::unsetenv("TZ");
    ::tzset();
  }
};

TEST(Names, SiteAndTheComputersDay) {
  struct Case {
    std::string start, site;
  } cases[] = {{"https://www.shop.test/a/b", "shop.test"},
               {"http://shop.test:8080/", "shop.test:8080"},
               {"HTTPS://Shop.test/x", "Shop.test"},  // no ":" reaches a file name
               {"https://WWW.shop.test/", "WWW.shop.test"}};
  for (const Case& c : cases) {
    RunFolder r(c.start);
    EXPECT_EQ(site_of(r.path()), c.site) << c.start;
  }
  {
    // The inner braces end this zone before the next one begins: two objects alive at once would
    // fight over the same TZ.
    Zone chicago("America/Chicago");
    EXPECT_EQ(stamp_of(parse_iso8601("2026-03-06T03:00:00Z")), "March 5, 2026");
    // Daylight time begins in Chicago on March 8, 2026, so 18:00 UTC is 13:00 there on March 10
    // and 12:00 on March 1. Both stay on the same day, and the 1 is written without a leading
    // zero.
    EXPECT_EQ(stamp_of(parse_iso8601("2026-03-10T18:00:00Z")), "March 10, 2026");
    EXPECT_EQ(stamp_of(parse_iso8601("2026-03-01T18:00:00Z")), "March 1, 2026");
  }
  {
    Zone utc("UTC");
    EXPECT_EQ(stamp_of(parse_iso8601("2026-03-06T03:00:00Z")), "March 6, 2026");
  }
  // Compared as text, jira-10 would come before jira-2; the sort has to compare the runs of digits
  // as numbers.
  std::vector<fs::path> p = {"t/jira-10.csv", "t/jira-2.csv", "t/jira-1.csv"};
  natural_sort(p);
  EXPECT_EQ(p, (std::vector<fs::path>{"t/jira-1.csv", "t/jira-2.csv", "t/jira-10.csv"}));
}

TEST(TicketCsv, CopiesByteForByteOrDropsRetiredRows) {
  fs::path dir = scratch("copy");
  library::Library lib = retiring(dir / "lib", {"IN-009"});
  // The first record has a CRLF inside its quoted cell, so counting lines would give four rows
  // where there are three. The last record is one cell shorter than the header and must survive as
  // it is.
  std::string jira =
      "Summary,Description,Issue Type,Priority,Labels,Labels\r\n"
      "a,\"x\r\ny\",Task,High,seo,IN-001\r\nb,d,Task,High,seo,IN-009\r\nc,d,Task,Low,seo\r\n";
  write_atomic(dir / "jira-1.csv", jira);
  EXPECT_EQ(ticket_csv(dir / "jira-1.csv", dir / "kept.csv"), 3);
  EXPECT_EQ(read_file(dir / "kept.csv"), jira);
  // With a library the row labelled IN-009 goes, and the header and the other rows keep their
  // exact bytes, the inner CRLF included.
  EXPECT_EQ(ticket_csv(dir / "jira-1.csv", dir / "dropped.csv", lib), 2);
  EXPECT_EQ(read_file(dir / "dropped.csv"),
            "Summary,Description,Issue Type,Priority,Labels,Labels\r\n"
            "a,\"x\r\ny\",Task,High,seo,IN-001\r\nc,d,Task,Low,seo\r\n");
  // Here the labels share one cell. "SEO, Zelto, IN-009, Fix" splits into four pieces, one of
  // which is the retired id, so the row goes. "IN-009,Fix" has no blank after its comma and stays
  // one piece that equals no id, so the row is kept.
  write_atomic(dir / "linear.csv",
               "Title,Description,Priority,Labels\r\nx,d,2,\"SEO, Zelto, IN-009, Fix\"\r\n"
               "y,d,2,\"IN-009,Fix\"\r\n");
  EXPECT_EQ(ticket_csv(dir / "linear.csv", dir / "l.csv", lib), 1)
      << "pieces split at a comma and a blank only";
}

TEST(TicketsOf, RetiredLeftOutKindFilledUrlListsRead) {
  RunFolder r;
  // The kind is stored empty, so the "Fix" expected below can only come from tickets_of.
  Json a = ticket("IN-001|home", "", "a");
  Json b = ticket("IN-009|home", "Fix", "b");
  // The blanks around the second URL must be trimmed when the list file is read.
  r.add(a, {"https://s/1", " https://s/2 "});
  r.add(b, {});
  fs::path dir = scratch("tickets");
  Json t = tickets_of(r.path(), retiring(dir, {"IN-009"}));
  // ASSERT stops the test here when the list is empty, before t[0] is read.
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["kind"], "Fix");
  EXPECT_EQ(t[0]["url_list"], Json::array({"https://s/1", "https://s/2"}));
  EXPECT_TRUE(fix(t[0]));
}

TEST(Export, StopsForUnknownAndRefusedDestinationsBeforeWriting) {
  RunFolder r;
  // The scratch folder exists, but "out" inside it does not. That is what lets the check further
  // down prove that a refused export made nothing.
  fs::path out = scratch("stops") / "out";
  try {
    export_run(r.path(), "x", out);
    // FAIL records the failure and returns from the test without throwing, so the catch below sees
    // only errors of the export itself.
    FAIL();
  } catch (const StopError& e) {
    EXPECT_EQ(std::string(e.what()),
              "no export for x; known: jira, linear, asana, clickup, monday, azure, notion, "
              "airtable, smartsheet, basecamp, trello, github, csv, sheets, excel, looker");
  }
  try {
    export_run(r.path(), "github", out);
    FAIL();
  } catch (const StopError& e) {
    EXPECT_EQ(std::string(e.what()),
              "GitHub Issues has no CSV import of its own: GitHub has no CSV import: issues are "
              "made one by one or through its API, like Send to Jira");
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_THROW(export_run(r.path(), "asana", out), StopError) << "no tickets yet";
  // Jira is exported from the tracker files in the tickets folder, and this run has none.
  EXPECT_THROW(export_run(r.path(), "jira", out), StopError);
}

TEST(Export, JiraFilesInNaturalOrderAsParts) {
  RunFolder r;
  // The files are written out of order on purpose. Part numbers follow the sorted position and not
  // the number in the name, so jira-10 becomes part 3.
  for (int n : {10, 1, 2}) {
    r.file("jira-" + std::to_string(n) + ".csv",
           "Summary,Labels\r\ns" + std::to_string(n) + ",seo\r\n");
  }
  fs::path out = scratch("jira");
  Json res = export_run(r.path(), "jira", out);
  std::string day = stamp();
  ASSERT_EQ(res["files"].size(), 4u) << "three parts and the read-me";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(res["files"][i]["name"], "shop.test - Zelto tickets for Jira part " +
                                           std::to_string(i + 1) + " - " + day + ".csv");
  }
  EXPECT_EQ(read_file(out / res["files"][2]["name"].get<std::string>()),
            "Summary,Labels\r\ns10,seo\r\n");
  EXPECT_EQ(res["files"][3]["name"],
            "shop.test - read me, crawled without rendering - " + day + ".txt");
  // The read-me counts no rows, which keeps the total below at the three ticket rows.
  EXPECT_EQ(res["files"][3]["rows"], 0);
  EXPECT_EQ(res["rendering"], false);
  EXPECT_TRUE(res["note"].get<std::string>().starts_with("Crawled without JavaScript rendering"));
  EXPECT_EQ(res["rows"], 3);
}

TEST(Export, AsanaCutsAtItsLimitAndPythonReadsBothParts) {
  RunFolder r("https://www.shop.test/", true);
  Json list = Json::array();
  // One ticket more than fits in a part: the first file reads back as 2001 lines, the header and
  // 2000 tickets, and the second as 2, the header and the one left over.
  for (int i = 0; i < 2001; ++i) {
    Json t = ticket("IN-" + std::to_string(i) + "|home", i % 2 ? "Review" : "Fix",
                    i == 0 ? "=cmd|' /C calc'!A0" : "title " + std::to_string(i));
    list.push_back(t);
  }
  // Writing the list once replaces the fixture's empty one. Going through add() would rewrite it
  // and open the database for each of the 2001 tickets.
  write_atomic(r.path() / "tickets" / "tickets.json", dumps(list));
  fs::path out = scratch("asana");
  Json res = export_run(r.path(), "asana", out);
  ASSERT_EQ(res["files"].size(), 2u) << "no read-me: the crawl rendered pages";
  EXPECT_EQ(res["rendering"], true);
  EXPECT_EQ(res["note"], "");
  EXPECT_EQ(res["rows"], 2001);
  Json first = python_rows(res["files"][0]["path"].get<std::string>());
  Json second = python_rows(res["files"][1]["path"].get<std::string>());
  EXPECT_EQ(first.size(), 2001u);
  EXPECT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0][0], "Task Name");
  EXPECT_EQ(first[1][0], "'=cmd|' /C calc'!A0") << "crawled text never becomes a formula";
  EXPECT_EQ(first[1][3], "High");
  EXPECT_EQ(first[2][3], "Medium");
  EXPECT_TRUE(res["files"][1]["name"].get<std::string>().find("for Asana part 2 - ") !=
              std::string::npos);
}

TEST(Export, TablesForExcelLookerAndBasecamp) {
  RunFolder r;
  // The doubled blank, the line feed and the trailing blank must all be folded, because the
  // Basecamp list needs each ticket on one line: "- Fix it now".
  r.add(ticket("IN-001|home", "Fix", "Fix  it\nnow "), {"https://s/1"});
  r.add(ticket("ON-002|home", "Review", "Look"), {});
  fs::path out = scratch("tables");
  Json excel = export_run(r.path(), "excel", out);
  // Three tables and the read-me, since this run was crawled without rendering.
  ASSERT_EQ(excel["files"].size(), 4u);
  for (int i = 0; i < 3; ++i) {
    std::string bytes = read_file(excel["files"][i]["path"].get<std::string>());
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF")) << excel["files"][i]["name"];
  }
  Json flags = python_rows(excel["files"][1]["path"].get<std::string>(), "utf-8-sig");
  EXPECT_EQ(flags[0], Json::array({"check_id", "type", "url", "evidence", "severity"}));
  // The fixture's two findings have the severities "fail" and "advisory", which come out as the
  // types Fix and Review.
  EXPECT_EQ(flags[1][1], "Fix");
  EXPECT_EQ(flags[2][1], "Review");
  Json pages = python_rows(excel["files"][0]["path"].get<std::string>(), "utf-8-sig");
  // The title comes from the fixture's second page. All cells are searched, so the check does not
  // depend on which column holds it.
  bool guarded = false;
  for (const Json& row : pages) {
    for (const Json& c : row) guarded |= c == "'=cmd|' /C calc'!A0";
  }
  EXPECT_TRUE(guarded) << "a crawled title starting with = is written as text";
  Json looker = export_run(r.path(), "looker", out);
  for (int i = 0; i < 3; ++i) {
    std::string bytes = read_file(looker["files"][i]["path"].get<std::string>());
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    for (const Json& row : python_rows(looker["files"][i]["path"].get<std::string>())) {
      // The fixture stores a line feed in a page title and in a finding's evidence, so this fails
      // if either reaches Looker's tables unfolded.
      for (const Json& c : row) EXPECT_EQ(c.get<std::string>().find('\n'), std::string::npos) << c;
    }
  }
  Json todo = export_run(r.path(), "basecamp", out);
  EXPECT_EQ(read_file(todo["files"][0]["path"].get<std::string>()),
            "# Must Fix\n\n- Fix it now\n\n# Review\n\n- Look\n\n");
  EXPECT_EQ(todo["files"][0]["rows"], 2);
}

// HOME and ZELTO_DATA point into the scratch folder, so the program does not work on the data of
// the person running the tests. Starting with env lets a caller put another command, such as
// faketime, in front.
std::string bridge(const fs::path& home) {
  return "env HOME=" + shell_quote(home.string()) +
         " ZELTO_DATA=" + shell_quote((home / "data").string()) + " " +
         shell_quote((kEngine / "app" / "bridge").string());
}

TEST(CommandLine, ListsSixteenAndExportsUnderAFakedClock) {
  fs::path home = scratch("cli");
  auto list = testkit::run_command(bridge(home) + " -m zelto_export --list");
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_EQ(loads(list.output).size(), 16u);
  // Pins the printed form as well: an indent of one blank per level, and id as the first key.
  EXPECT_TRUE(list.output.starts_with("[\n {\n  \"id\": \"jira\",\n"));
  RunFolder r;
  fs::path out = home / "out";
  // 03:00 UTC on a computer in Chicago: still March 5 there.
  std::string faked = "TZ=America/Chicago faketime '2026-03-06 03:00:00 UTC' ";
  auto made = testkit::run_command(faked + bridge(home) + " -m zelto_export " +
                                   shell_quote(r.path().string()) + " excel --out " +
                                   shell_quote(out.string()));
  ASSERT_EQ(made.status, 0) << made.output;
  Json res = loads(made.output);
  EXPECT_EQ(res["files"][0]["name"], "shop.test - URLs for Microsoft Excel - March 5, 2026.csv");
  EXPECT_EQ(
      read_file(out / "shop.test - flags for Microsoft Excel - March 5, 2026.csv").substr(0, 3),
      "\xEF\xBB\xBF");
  auto bad = testkit::run_command(bridge(home) + " -m zelto_export " +
                                  shell_quote(r.path().string()) + " trello 2>&1");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(bad.output.starts_with("Trello has no CSV import of its own: ")) << bad.output;
  // The order of the redirections matters: standard error first takes over the captured output,
  // then standard output is thrown away. What is compared is therefore the error text alone.
  auto none = testkit::run_command(bridge(home) + " -m zelto_export 2>&1 >/dev/null");
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.output.starts_with("no export for ")) << none.output;
}

}  // namespace
}  // namespace zelto::xport
