// The audit workbook of the demo crawl, as a user makes it from the
// terminal: nine tabs in order with their colours, the Action Plan's lists
// and date check, the Overview's cards, Fix First rows, charts and guide,
// notes on the head cells, frozen panes, hidden gridlines, the Roboto
// Normal font, no formula anywhere, and LibreOffice reading every tab as
// openpyxl does.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/clock.h"
#include "core/json.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "outputs/pack/pack.h"
#include "sheet_io.h"
#include "workbook_io.h"

namespace zelto::sheet {
namespace {

namespace fs = std::filesystem;
using xlsx::testing::quote;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

TEST(DemoSheet, TheNineTabsOfTheDemoCrawl) {
  testkit::FixtureServer server, other;
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-sheet-demo-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawl =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), other.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  Json d = pack::pack(crawl.run).record;

  fs::path out = home / "out";
  auto ran = xlsx::testing::run_cmd(
      "env -u ZELTO_SHEET_CELLS -u ZELTO_SHEET_URLS -u ZELTO_SHEET_FLAGS ZELTO_HOME=" +
          quote(kEngine.string()) + " ZELTO_DATA=" + quote((home / "data").string()) + " " +
          quote((kEngine / "app" / "bridge").string()) + " -m zelto_sheet " +
          quote(crawl.run.string()) + " --out " + quote(out.string()) + " --version 4.2.0",
      home / "sheet-stderr.txt");
  ASSERT_EQ(ran.status, 0) << ran.err;
  Json line = Json::parse(ran.out);
  std::string name = line["name"];
  // The demo's host carries its port; the file name holds it after a blank,
  // as every export names a site.
  std::string host = line["host"];
  ASSERT_NE(host.find(':'), std::string::npos) << host;
  std::string file_host = host;
  file_host[host.find(':')] = ' ';
  // Dated in the one zone of the exports, not this machine's: the day
  // differs between them for hours around midnight.
  EXPECT_EQ(name, "SEO Audit - " + file_host + " - " + export_date() + ".xlsx");
  EXPECT_EQ(line["urls_all"], d["pages"].size());
  EXPECT_EQ(line["flags_all"], d["findings"].size());
  ASSERT_GT(line["flags_all"].get<int>(), 20) << "the demo site plants many faults";

  Json got = testing::read_sheet(out / name);
  EXPECT_EQ(got["sheets"], Json::parse(R"j(["Overview", "Action Plan", "Issues", "URLs", "Flags",
      "Page Groups", "Redirects & Errors", "Rendering & AI", "About"])j"));
  EXPECT_EQ(got["formulas"], 0);
  EXPECT_EQ(got["normal_font"], Json::parse(R"j(["Roboto", 10.0, "FF2E2B45"])j"));
  const Json& tabs = got["tabs"];
  const char* colours[] = {"FF5B4BD5", "FFC0262D", "FFF2A93B", "FF2FA66A", "FF7C6CF2",
                           "FF4C8DFF", "FFE5484D", "FF0E9F9A", "FF667085"};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(tabs[got["sheets"][i].get<std::string>()]["tab"], colours[i]) << got["sheets"][i];
  }
  EXPECT_EQ(tabs["Overview"]["gridlines"], false);
  EXPECT_EQ(tabs["About"]["gridlines"], false);
  const std::pair<const char*, const char*> freezes[] = {
      {"Action Plan", "D2"},   {"Issues", "C2"},      {"URLs", "B2"},
      {"Flags", "B2"},         {"Page Groups", "B2"}, {"Redirects & Errors", "B2"},
      {"Rendering & AI", "A2"}};
  for (const auto& [tab, at] : freezes) EXPECT_EQ(tabs[tab]["freeze"], at) << tab;

  const Json& ap = tabs["Action Plan"];
  std::size_t tickets = line["tickets"];
  if (tickets > 0) {
    std::string last = std::to_string(tickets + 1);
    ASSERT_EQ(ap["checks"].size(), 3u);
    EXPECT_EQ(ap["checks"][0][0], "M2:M" + last);
    EXPECT_EQ(ap["checks"][0][3], "\"To Do,In Progress,Done,Won't Fix\"");
    EXPECT_EQ(ap["checks"][1][0], "L2:L" + last);
    EXPECT_EQ(ap["checks"][2][1], "date");
  }
  for (const char* tab : {"Action Plan", "Issues", "URLs", "Flags", "Redirects & Errors"}) {
    int notes = 0;
    for (const auto& [ref, cell] : tabs[tab]["cells"].items()) {
      if (ref.size() == 2 && ref[1] == '1' && cell.contains("note")) ++notes;
    }
    EXPECT_GT(notes, 0) << tab << " has notes on its heads";
  }

  const Json& ov = tabs["Overview"];
  EXPECT_EQ(ov["rows"][1][1], "SEO Audit");
  const char* cards[] = {"HTML PAGES", "INDEXABLE", "MUST FIX TICKETS", "REVIEW TICKETS"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ov["rows"][4][1 + 2 * k], cards[k]);
  EXPECT_EQ(ov["rows"][8][1], "4XX AND 5XX");
  EXPECT_EQ(ov["rows"][12][1], "Fix First");
  ASSERT_EQ(ov["charts"].size(), 2u) << "the demo crawl has flagged checks";
  std::size_t shown = std::min<std::size_t>(10, tickets);
  std::int64_t nlast = shown ? 14 + static_cast<std::int64_t>(shown) : 15;
  if (shown) {
    EXPECT_EQ(ov["cells"]["I15"]["link"], "#'Action Plan'!A2");
  }
  std::string anchor = ov["charts"][0]["anchor"];
  std::int64_t chart_row = std::stoll(anchor.substr(1));
  EXPECT_GE(chart_row, nlast + 10);
  EXPECT_EQ(ov["rows"][chart_row + 16][1], "How to Use This Sheet");

  const Json& about = tabs["About"];
  EXPECT_EQ(about["rows"][9][2], "Zelto SEO Platform 4.2.0");
  EXPECT_EQ(about["rows"][3][2], line["host"]);

  std::string why;
  EXPECT_TRUE(xlsx::testing::libreoffice_agrees(out / name, home, why)) << why;
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::sheet
