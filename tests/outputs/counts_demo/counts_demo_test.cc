// One demo crawl's counts are the same on every surface: the window's crawl
// data, the crawl entry the terminal command prints, the report and the
// workbook. Each surface once counted on its own (error pages among the HTML
// pages, folded checks left out of Must Fix, the checks held taken for the
// checks that ran).
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "core/files.h"
#include "core/numbers.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "folders/runs/runs.h"
#include "front/cli/commands.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "outputs/report/report.h"
#include "workbook_io.h"

namespace zelto {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;

// The count the report prints before a label of its own, read from the
// report's text with the markup taken out ("" when the label is missing).
std::string report_count(const std::string& text, const std::string& label) {
  std::smatch m;
  std::regex before("([0-9][0-9,]*) " + label);
  return std::regex_search(text, m, before) ? m[1].str() : "";
}

std::string plain(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

std::string thousands(const Json& n) {
  return format_thousands(n.get<std::int64_t>());
}

TEST(DemoCounts, EverySurfaceShowsTheSameCounts) {
  testkit::FixtureServer server, other;
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-counts-demo-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawl =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), other.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;
  const std::string run = crawl.run.filename().string();

  // The window.
  Json window = loads(runs::crawl_data(home / "runs", run))["summary"];
  for (const char* key : {"html_pages", "must_fix", "review", "ran", "checks"}) {
    ASSERT_TRUE(window.contains(key) && window[key].is_number_integer())
        << "the window's crawl data has no count \"" << key << "\": " << dumps(window);
  }
  EXPECT_GT(window["html_pages"], 50);
  EXPECT_GT(window["must_fix"], 10);
  EXPECT_GT(window["review"], 10);
  EXPECT_LT(window["ran"], window["checks"]) << "the demo crawl cannot run every check";

  // The terminal command's crawl entry.
  Json entry = runs::crawl_entry(crawl.run);
  EXPECT_EQ(entry["html200"], window["html_pages"]);
  EXPECT_EQ(entry["counts"], window);

  // The report, as its text reads.
  std::string report = plain(report::build(crawl.run, Json::object(), {.today = "x"}).doc);
  struct Case {
    const char* label;
    const char* key;
  };
  const Case cases[] = {{"HTML pages answering 200", "html_pages"},
                        {"Must Fix checks \\(with a Must Fix flag\\)", "must_fix"},
                        {"Review checks \\(flagged, none Must Fix\\)", "review"},
                        {"of (the )?[0-9,]+ checks for this crawl ran", "ran"}};
  for (const auto& c : cases) {
    EXPECT_EQ(report_count(report, c.label), thousands(window[c.key])) << c.label;
  }
  EXPECT_NE(report.find("Checks that ran " + thousands(window["ran"]) + " of " +
                        thousands(window["checks"])),
            std::string::npos);

  // The report's flags by category: each row's Must Fix and Review checks
  // are among its checks that ran, and the rows add up to the crawl's: the
  // checks that ran, of those that could run (the counted checks but those
  // with nothing to judge).
  const std::string doc = report::build(crawl.run, Json::object(), {.today = "x"}).doc;
  const std::size_t table = doc.find("<h3>Flags by category</h3>");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = doc.substr(table, doc.find("</table>", table) - table);
  std::regex row_re(
      "<tr><td>([^<]*)</td><td class=\"n\">([0-9,]+) / ([0-9,]+)</td><td "
      "class=\"n\">([0-9,]+)</td><td "
      "class=\"n\">([0-9,]+)</td>");
  std::int64_t fix = 0, review = 0, ran = 0, could = 0;
  auto number = [](const std::string& t) {
    return std::stoll(std::regex_replace(t, std::regex(","), ""));
  };
  for (auto it = std::sregex_iterator(rows.begin(), rows.end(), row_re);
       it != std::sregex_iterator(); ++it) {
    const std::int64_t checks = number((*it)[2]), of = number((*it)[3]), f = number((*it)[4]),
                       r = number((*it)[5]);
    EXPECT_LE(f + r, checks) << (*it)[1] << ": more flagged checks than checks that ran";
    EXPECT_LE(checks, of) << (*it)[1];
    fix += f;
    review += r;
    ran += checks;
    could += of;
  }
  EXPECT_EQ(fix, window["must_fix"]);
  EXPECT_EQ(review, window["review"]);
  EXPECT_EQ(ran, window["ran"]);
  EXPECT_EQ(could,
            window["checks"].get<std::int64_t>() - window["not_applicable"].get<std::int64_t>());
  EXPECT_NE(doc.find("Checks run: the checks that ran, of those that could run"),
            std::string::npos);

  // The terminal's crawl summary.
  const std::string said = cli::summary(entry, 10, false);
  EXPECT_NE(said.find(thousands(window["html_pages"]) + " HTML pages"), std::string::npos) << said;
  EXPECT_NE(said.find(thousands(window["flags"]) + " flags from " + thousands(window["ran"]) +
                      " checks that ran of " + thousands(window["checks"])),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(thousands(window["must_fix"]) + " Must Fix checks (with a Must Fix flag), " +
                      thousands(window["review"]) + " Review checks"),
            std::string::npos)
      << said;

  // The workbook: the counts line under the Summary, and the HTML Pages note.
  fs::path out = home / "out";
  xlsx::build(crawl.run, {.out = out.string(), .name = "demo.xlsx"});
  Json wb = xlsx::testing::read_back(out / "demo.xlsx");
  std::string line;
  for (const auto& row : wb["tabs"]["Summary"]["rows"]) {
    if (row.is_array() && !row.empty() && row[0].is_string() &&
        row[0].get<std::string>().find("Must Fix checks") != std::string::npos)
      line = row[0].get<std::string>();
  }
  for (const auto& c : cases) {
    EXPECT_EQ(report_count(line, c.label), thousands(window[c.key])) << c.label << ": " << line;
  }
  EXPECT_EQ(report_count(line, "flags of those checks"), thousands(window["flags"])) << line;
  const Json& note = wb["tabs"]["HTML Pages"]["rows"].back()[0];
  EXPECT_EQ(note.get<std::string>().rfind(thousands(window["html_pages"]) + " of " +
                                              thousands(window["html_pages"]) + " HTML pages",
                                          0),
            0u)
      << note;
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto
