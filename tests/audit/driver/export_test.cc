// The checklist workbook as a definitions list, and the definitions export.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include "audit/driver/driver.h"
#include "core/files.h"
#include "fixture.h"

namespace zelto::checks {
namespace {

namespace fs = std::filesystem;

using Cells = std::vector<std::string>;  // "#n" writes the number n

// Puts a "Notes" sheet first, so a reader that took the first sheet instead of looking for the
// name would fail. The cells reach the disk when the workbook is closed.
void write_workbook(const fs::path& file, const std::string& sheet,
                    const std::vector<Cells>& rows) {
  lxw_workbook* wb = workbook_new(file.c_str());
  lxw_worksheet* other = workbook_add_worksheet(wb, "Notes");
  worksheet_write_string(other, 0, 0, "not this sheet", nullptr);
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.c_str());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& v = rows[r][c];
      // An empty string leaves no cell in the file, so a row may have gaps and the reader has to
      // place later cells by their column.
      if (v.empty()) continue;
      if (v[0] == '#') {
        worksheet_write_number(ws, r, c, std::stod(v.substr(1)), nullptr);
      } else {
        worksheet_write_string(ws, r, c, v.c_str(), nullptr);
      }
    }
  }
  // A failed ASSERT leaves this helper but not the test that called it, which goes on to load the
  // file.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// A row of 19 cells A..S with the given id, title, accept and verdict.
Cells row(const std::string& index, const std::string& id, const std::string& title,
          const std::string& accept, const std::string& verdict) {
  // The positions are the sheet's columns: index in B, id in C, title in D, accept in I, the refA
  // address in M and the verdict in S.
  Cells c(19);
  c[0] = "check";
  c[1] = index;
  c[2] = id;
  c[3] = title;
  c[8] = accept;
  c[12] = "https://example.test/" + id;
  c[18] = verdict;
  return c;
}

class Workbook : public ::testing::Test {
 protected:
  void SetUp() override { root = testing::temp_folder("workbook"); }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

// Six rows follow the heading. The one without an id and the one whose verdict starts with
// "RETIRED" are dropped, which leaves four rows under three ids in order of first appearance.
// "Retired" and " RETIRED" stay, so the match depends on letter case and on the very start of the
// cell.
TEST_F(Workbook, RowsAreFiledByIdAndVerdictsDropRows) {
  fs::path file = root / "list.xlsx";
  write_workbook(
      file, "v13-5",
      {Cells(19, "heading"), row("#3", "ON-037", "Title over 60", "Review flag: long.", ""),
       row("#1.5", "", "no id, skipped", "", ""),
       row("4", "IN-001", "retired", "", "RETIRED in 2024"),
       row("5", "IN-002", "kept", "", "Retired"), row("6", "IN-003", "kept too", "", " RETIRED"),
       row("7", "ON-037", "Second row", "", "")});
  Definitions defs = load_definitions(file);
  ASSERT_EQ(defs.size(), 3u);
  EXPECT_EQ(defs[0].first, "ON-037");
  ASSERT_EQ(defs[0].second.size(), 2u);
  EXPECT_EQ(defs[0].second[0]["index"], "3");  // a number's plain text form
  EXPECT_EQ(defs[0].second[0]["refA"], "https://example.test/ON-037");
  // Every column has a field, even though most cells of this row were never written.
  EXPECT_EQ(defs[0].second[0].size(), 19u);
  EXPECT_EQ(defs[0].second[1]["title"], "Second row");
  EXPECT_EQ(defs[1].first, "IN-002");
  EXPECT_EQ(defs[2].first, "IN-003");
}

TEST_F(Workbook, ShortRowsAndMissingSheetsFail) {
  Cells short_row = row("1", "ON-001", "t", "", "");
  // The verdict here is empty and would not be written anyway, so what makes the sheet end at R is
  // the heading cut to 18 cells. With a heading of 19, rows with an empty verdict load, as the
  // test above shows.
  short_row.resize(18);  // ends at column R
  write_workbook(root / "short.xlsx", "v13-5", {Cells(18, "h"), short_row});
  EXPECT_THROW(load_definitions(root / "short.xlsx"), ParseError);
  // The sheet is looked up by its exact name, so "v13-4" does not stand in for "v13-5".
  write_workbook(root / "other.xlsx", "v13-4", {Cells(19, "h")});
  EXPECT_THROW(load_definitions(root / "other.xlsx"), Error);
  write_atomic(root / "text.xlsx", "not a zip");
  EXPECT_THROW(load_definitions(root / "text.xlsx"), Error);
}

TEST_F(Workbook, ExportWritesTheImplementedChecks) {
  auto engine = testing::make_engine(root / "engine", {"indexation"});
  fs::path file = root / "list.xlsx";
  write_workbook(file, "v13-5",
                 {Cells(19, "h"), row("1", "TG-001", "A bad title check", "Warn: titles.", ""),
                  row("2", "TG-002", "Robots meta in body", "Fail: moved.", ""),
                  row("3", "TG-005", "Maybe Café", "Fail: x", "")});
  fs::path out = root / "out.json";
  ::testing::internal::CaptureStdout();
  // The order of the field names is the order in the output, with the id put first. The test group
  // has seven checks and the workbook rows for three of them, hence "3 of 7".
  export_definitions(file, out, {"title", "severity", "accept"}, engine);
  std::string line = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(line, "3 of 7 implemented checks written to " + out.string() +
                      " with title, severity, accept\n");
  Json doc = loads(read_file(out));
  EXPECT_EQ(doc["from"], "list.xlsx, sheet v13-5");
  EXPECT_EQ(dumps(doc["checks"]["TG-001"]),
            R"({"id": "TG-001", "title": "A bad title check", "severity": "review", )"
            R"("accept": "Warn: titles."})");
  // The accept text starts with "Fail:", yet the severity set by the group is the one exported.
  EXPECT_EQ(doc["checks"]["TG-002"]["severity"], "optional");  // the group's table
  std::string text = read_file(out);
  // Characters outside ASCII are written as escapes, so the search is for the six characters of
  // the escape and not for the letter.
  EXPECT_NE(text.find("Caf\\u00e9"), std::string::npos);
  EXPECT_FALSE(text.ends_with("\n"));

  // The exported file reads back as a definitions list.
  fs::path json = root / "checks.json";
  fs::copy_file(out, json);
  // The "from" entry beside "checks" is not taken for a definition, so the count stays at three.
  EXPECT_EQ(load_definitions(json).size(), 3u);
}

}  // namespace
}  // namespace zelto::checks
