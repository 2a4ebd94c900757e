// The Standard format of the export sheet through the engine host: a crawl
// of a small loopback site with a redirect, a missing page, an image and a
// sitemap, exported as one CSV file per table, each read back.
#include <gtest/gtest.h>

#include "core/csv.h"
#include "core/files.h"
#include "core/json.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "scratch_folder.h"

namespace zelto::xport {
namespace {

namespace fs = std::filesystem;
using testkit::Answer;
using testkit::shell_quote;

// Finds a table by the piece of its file name that runs from " - " through " for Standard - ", and
// returns the parsed CSV of the first match with the header as row 0. A missing file is recorded
// as a non-fatal failure and gives an empty vector, so a caller must check for that before it
// takes table[0] or size() - 1. The test does so once per table in its loop; the later calls for
// flags and URLs rely on that loop having ended the test if either was empty.
std::vector<std::vector<std::string>> table_of(const Json& files, const std::string& content) {
  for (const Json& f : files) {
    if (f["name"].get<std::string>().find(" - " + content + " for Standard - ") !=
        std::string::npos)
      return csv_parse(read_file(f["path"].get<std::string>()));
  }
  ADD_FAILURE() << "no " << content << " file in " << files.dump();
  return {};
}

TEST(StandardTables, EveryTableOfTheCrawlIsOneFile) {
  // The home page links to /gone, which gets no answer here: it is the missing page that the flags
  // check further down needs. The sitemap is linked from no page.
  testkit::FixtureServer site;
  site.answer("/", Answer::html("<title>Tea</title><h1>Tea</h1><img src='/leaf.png' alt='Leaf'>"
                                "<a href='/green'>Green tea</a><a href='/old'>Old page</a>"
                                "<a href='/gone'>Gone</a>"));
  site.answer("/green", Answer::html("<title>Green</title><h1>Green</h1><a href='/'>Home</a>"));
  site.answer("/old", Answer::redirect("/green"));
  site.answer("/leaf.png", Answer::with_status(200, "PNG"));
  site.answer("/sitemap.xml",
              Answer::with_status(200,
                                  "<?xml version='1.0'?><urlset xmlns="
                                  "'http://www.sitemaps.org/schemas/sitemap/0.9'><url><loc>" +
                                      site.url("/green") + "</loc></url></urlset>"));
  const fs::path home = testkit::scratch_folder("standard", "tables");
  fs::create_directories(home / "runs");
  // The exports are dated in the computer's zone: here one with summer time.
  const std::string host =
      "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME TZ=America/Chicago HOME=" +
      shell_quote(home.string()) + " ZELTO_DATA=" + shell_quote((home / "data").string()) +
      " ZELTO_RUNS=" + shell_quote((home / "runs").string()) +
      " ZELTO_DOWNLOADS=" + shell_quote((home / "dl").string()) + " " +
      shell_quote((fs::path(ZELTO_ENGINE_DIR) / "app" / "bridge").string()) + " ";
  // The error stream is merged so that a failed crawl shows its messages in the assertion.
  auto crawl = testkit::run_command(host + "crawl " + shell_quote(site.url("/")) +
                                    " --rps=100 --max=20 2>&1");
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  // The run's name comes from the JSON after the last "RESULT " in the output; 7 is the length of
  // that marker with its space.
  const std::string run = loads(crawl.output.substr(crawl.output.rfind("RESULT ") + 7))["run"];

  // Here the error stream is not merged, because the whole output is parsed as JSON. The variables
  // in host stand after the pipe, so they apply to the engine and not to echo.
  auto made = testkit::run_command("echo '{\"to\": \"\"}' | " + host + "exportall make " +
                                   shell_quote(run));
  ASSERT_EQ(made.status, 0) << made.output;
  const Json answer = loads(made.output);
  EXPECT_EQ(answer["folder"], (home / "dl" / (run + " tables")).string());
  EXPECT_EQ(answer["to"], "");
  const Json& files = answer["files"];
  long rows = 0;
  for (const Json& f : files) rows += f["rows"].get<long>();
  EXPECT_EQ(answer["rows"], rows) << "the total is the sum of the files";

  struct Expect {
    std::string content, first_header;
    std::string must_hold;  // a cell some row holds
  };
  // Each value follows from the small site: "Green tea" is the text of a link, and /green is where
  // /old redirects. The addresses are built at run time through site.url, as the crawl's start
  // address is.
  const Expect expected[] = {
      {"URLs", "Address", site.url("/green")},
      {"flags", "Check", ""},
      {"Inlinks", "Address", "Green tea"},
      {"redirects", "Address", site.url("/green")},
      {"resources", "Page", site.url("/leaf.png")},
      {"XML Sitemaps", "Sitemap", site.url("/sitemap.xml")},
      {"tickets", "state", ""},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.content);
    const auto table = table_of(files, e.content);
    // Guards both table[0][0] and the unsigned size() - 1 below, which would wrap round on an
    // empty table.
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table[0][0], e.first_header);
    // An entry with no must_hold counts as held from the start, so only its header and row count
    // are tested. Otherwise one cell must equal the value whole, not merely contain it.
    bool held = e.must_hold.empty();
    for (const auto& row : table)
      for (const auto& cell : row) held = held || cell == e.must_hold;
    EXPECT_TRUE(held) << "no cell holds " << e.must_hold;
    for (const Json& f : files) {
      // The parsed table includes its header: a file of 4 lines parses to size 4 and must be
      // reported as 3 rows.
      if (f["name"].get<std::string>().find(" - " + e.content + " for ") != std::string::npos) {
        EXPECT_EQ(f["rows"].get<std::size_t>(), table.size() - 1) << "rows counted as written";
      }
    }
  }

  // The flags and URLs files hold every row the store holds.
  sql::Db db(home / "runs" / run / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_EQ(table_of(files, "flags").size() - 1,
            static_cast<std::size_t>(db.scalar("SELECT count(*) FROM findings").as_int()));
  // Without this, the comparison above would also pass with no findings in the store and only a
  // header in the file.
  EXPECT_GT(table_of(files, "flags").size(), 1u) << "the missing page is flagged";
  EXPECT_EQ(table_of(files, "URLs").size() - 1,
            static_cast<std::size_t>(db.scalar("SELECT count(*) FROM urls").as_int()));
  // "Fetched at" is a date and time in the computer's zone, named, not a Unix time.
  const auto urls = table_of(files, "URLs");
  // The loop below reads the last cell of each row, so the column's place is settled first.
  ASSERT_EQ(urls[0].back(), "Fetched at");
  std::size_t fetched = 0;
  for (std::size_t i = 1; i < urls.size(); ++i) {
    // Rows without a time are passed over; the count after the loop keeps the test from passing
    // when every one is blank.
    if (urls[i].back().empty()) continue;
    ++fetched;
    // America/Chicago gives CST or CDT depending on the date, so both pass, as in "2026-07-01
    // 09:05:00 CDT". The anchors make the pattern cover the whole cell.
    EXPECT_TRUE(Regex(R"(\A\d{4}-\d\d-\d\d \d\d:\d\d:\d\d C[DS]T\z)").test(urls[i].back()))
        << urls[i].back();
  }
  EXPECT_GT(fetched, 0u);

  // The crawl's list of made files holds the folder's files, and get lists it.
  auto listed = testkit::run_command(host + "exportall get " + shell_quote(run));
  ASSERT_EQ(listed.status, 0) << listed.output;
  const Json made_list = loads(listed.output)["made"];
  // Must come before back(), which has no valid result on an empty array.
  ASSERT_FALSE(made_list.empty()) << listed.output;
  EXPECT_EQ(made_list.back()["kind"], "export:standard");

  // An unknown format must end with status 1 exactly and say why; the streams are merged so that
  // the message is found on either.
  auto wrong = testkit::run_command("echo '{\"format\": \"pdf\"}' | " + host + "exportall make " +
                                    shell_quote(run) + " 2>&1");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.output.find("is not one Zelto writes"), std::string::npos) << wrong.output;
}

}  // namespace
}  // namespace zelto::xport
