// The All flags workbook of the demo crawl: every flagged check of the run
// pack has its Summary row, its own tab linked from it and a back link
// where the register says; every finding up to the cap stands on All
// flags; no cell is a formula; LibreOffice reads every tab as openpyxl
// does; the brief workbook keeps the overview only. The same crawl shows
// that every check carries its definition: each check run stores an
// acceptance text and a source, the Summary's Rule and Learn more columns
// are filled, and each ticket states its rule and its source.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>

#include "core/files.h"
#include "core/sqlite.h"
#include "demo_crawl.h"
#include "fixture_server.h"
#include "outputs/flags_workbook/flags_workbook.h"
#include "outputs/pack/pack.h"
#include "workbook_io.h"

namespace zelto::xlsx {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZELTO_SOURCE_DIR;
const fs::path kEngine = ZELTO_ENGINE_DIR;
const std::string BACK = "\xe2\x86\x90 Back to Summary";

std::string text_at(const Json& row, std::size_t i) {
  return row.is_array() && i < row.size() && row[i].is_string() ? row[i].get<std::string>() : "";
}

// Every check run of the crawl has the acceptance text and the source of
// its definition, whether the check found something or not.
void expect_check_runs_defined(const fs::path& run) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  auto rows = db.query("SELECT check_id, acceptance, source FROM checks_run ORDER BY check_id");
  ASSERT_GT(rows.size(), 400u) << "the demo crawl runs every built group";
  for (const auto& r : rows) {
    EXPECT_FALSE(r[1].as_text().empty()) << r[0].as_text() << " has no acceptance text";
    EXPECT_TRUE(r[2].as_text().starts_with("https://")) << r[0].as_text() << " has no source";
  }
}

// The Summary's Rule and Learn more columns, the second a live link.
void expect_summary_defined(const Json& summary) {
  const Json& head = summary["rows"][0];
  ASSERT_EQ(text_at(head, 9), "Rule");
  ASSERT_EQ(text_at(head, 10), "Learn more");
  for (std::size_t i = 1; i < summary["rows"].size(); ++i) {
    const Json& row = summary["rows"][i];
    const std::string id = text_at(row, 11);
    if (id.empty()) continue;  // the footer
    EXPECT_FALSE(text_at(row, 9).empty()) << id << " has no rule";
    const std::string source = text_at(row, 10);
    EXPECT_TRUE(source.starts_with("https://")) << id << " has no source";
    // The workbook keeps a #fragment as the link's location, which the
    // reader does not return with the target.
    const std::string cell = "K" + std::to_string(i + 1);
    EXPECT_EQ(summary["links"].value(cell, ""), source.substr(0, source.find('#')))
        << id << " " << cell;
  }
}

// Each ticket says the rule (its title, then the acceptance text on the
// next line) and the source it follows.
void expect_tickets_defined(const fs::path& run) {
  Json tickets = loads(read_file(run / "tickets" / "tickets.json"));
  ASSERT_GT(tickets.size(), 10u) << "the demo crawl opens tickets";
  for (const auto& t : tickets) {
    const std::string key = t.value("key", "");
    const std::string d = t.value("description", "");
    const std::string rule = "*The rule:* ";
    auto at = d.find(rule);
    ASSERT_NE(at, std::string::npos) << key;
    auto title_end = d.find('\n', at);
    ASSERT_NE(title_end, std::string::npos) << key;
    auto accept_end = d.find('\n', title_end + 1);
    EXPECT_GT(accept_end, title_end + 1) << key << ": the rule line has no acceptance text";
    const std::string source = t.value("source", "");
    EXPECT_TRUE(source.starts_with("https://")) << key << " has no source";
    EXPECT_NE(d.find("*Source:* " + source), std::string::npos) << key;
  }
}

TEST(DemoWorkbook, EveryFlaggedCheckIsListedLinkedAndBackLinked) {
  testkit::FixtureServer server, other;
  server.serve_folder(kSource / "demo" / "site");
  other.serve_folder(kSource / "demo" / "other");
  fs::path home = fs::temp_directory_path() / ("zelto-xlsx-demo-" + std::to_string(::getpid()));
  fs::remove_all(home);
  testkit::DemoCrawl crawl =
      testkit::crawl_demo(kEngine, server.url("/"), server.port(), other.origin(), home);
  ASSERT_EQ(crawl.status, 0) << crawl.output;

  Json d = pack::pack(crawl.run).record;
  std::map<std::string, int> findings;
  for (const auto& f : d["findings"]) findings[f["check_id"].get<std::string>()] += 1;
  std::set<std::string> flagged;
  for (const auto& c : d["checks"]) {
    if (findings.count(c["check_id"].get<std::string>())) flagged.insert(c["check_id"]);
  }
  ASSERT_GT(flagged.size(), 10u) << "the demo site plants many faults";

  fs::path out = home / "out";
  Json res = build(crawl.run, {.out = out.string(), .name = "demo.xlsx"});
  EXPECT_EQ(res["flags"], flagged.size());
  Json wb = testing::read_back(out / "demo.xlsx");
  EXPECT_EQ(wb["formulas"], 0);
  const Json& names = wb["sheets"];
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "Summary");
  std::size_t at = names[1] == "Tickets" ? 3 : 1;
  EXPECT_EQ(names[at], "HTML Pages");
  EXPECT_EQ(names[at + 1], "Rendering and AI Visibility");
  EXPECT_EQ(names[at + 2], "All flags");
  EXPECT_EQ(names.size(), at + 3 + flagged.size()) << "one tab per flagged check";

  const Json& summary = wb["tabs"]["Summary"];
  expect_check_runs_defined(crawl.run);
  expect_summary_defined(summary);
  expect_tickets_defined(crawl.run);
  std::set<std::string> listed;
  for (const auto& e : res["links"]["summary"]) {
    std::size_t row = e[0].get<std::size_t>();
    std::string tab = e[1];
    listed.insert(summary["rows"][row - 1][11].get<std::string>());
    EXPECT_EQ(summary["links"]["B" + std::to_string(row)], "#'" + tab + "'!A1");
    ASSERT_TRUE(wb["tabs"].contains(tab)) << tab;
    std::size_t back = res["links"]["back"][tab].get<std::size_t>();
    EXPECT_EQ(wb["tabs"][tab]["rows"][back - 1][0], BACK) << tab;
    EXPECT_EQ(wb["tabs"][tab]["freeze"], "B2");
  }
  EXPECT_EQ(listed, flagged);
  std::size_t rows_on_all = wb["tabs"]["All flags"]["rows"].size() - 1;
  std::size_t capped = 0;
  for (const auto& [id, n] : findings) capped += flagged.count(id) ? std::min(n, 1000) : 0;
  EXPECT_EQ(rows_on_all, capped);

  std::string why;
  EXPECT_TRUE(testing::libreoffice_agrees(out / "demo.xlsx", home, why)) << why;

  Json brief = build(crawl.run, {.out = out.string(), .name = "brief.xlsx", .brief = true});
  Json bw = testing::read_back(out / "brief.xlsx");
  EXPECT_EQ(bw["sheets"].size(), at + 2) << "the overview tabs only";
  for (const auto& [tab, sheet] : bw["tabs"].items()) {
    for (const auto& [cell, target] : sheet["links"].items()) {
      std::string t = target;
      EXPECT_FALSE(t.starts_with("#")) << tab << "!" << cell << " still links into the workbook";
    }
  }
  fs::remove_all(home);
}

}  // namespace
}  // namespace zelto::xlsx
