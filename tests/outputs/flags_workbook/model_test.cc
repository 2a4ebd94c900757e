// The workbook model on its own: sheet order after inserts and removals,
// cells restyled and unlinked after they were written, merges and lists of
// choices, and Excel's limits, read back with openpyxl.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "outputs/workbook/workbook.h"
#include "scratch_folder.h"
#include "workbook_io.h"

namespace zelto::workbook {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  // The folder is made at the first call and shared by the tests of this process, so each test
  // saves under a file name of its own.
  static const fs::path d = testkit::scratch_folder("zelto-model", "files");
  return d / name;
}

TEST(WorkbookModel, SheetsKeepTheOrderTheyAreInsertedIn) {
  Book book;
  book.add_sheet("A");
  book.add_sheet("D");
  // Positions count from zero. A, D becomes A, B, D, then A, B, C, D; E goes to the end, and
  // removing D leaves A, B, C, E.
  book.insert_sheet(1, "B");
  book.insert_sheet(2, "C");
  book.add_sheet("E");
  book.remove_sheet("D");
  EXPECT_EQ(book.names(), (std::vector<std::string>{"A", "B", "C", "E"}));
  // The refused sheet leaves the book as it was: the saved file still has four tabs.
  EXPECT_THROW(book.add_sheet("B"), Error) << "a tab name is used once";
  EXPECT_EQ(book.find("D"), nullptr);
  fs::path file = scratch("order.xlsx");
  book.save(file);
  EXPECT_EQ(xlsx::testing::read_back(file)["sheets"], Json::array({"A", "B", "C", "E"}));
}

TEST(WorkbookModel, CellsCanBeRestyledUnlinkedMergedAndOffered) {
  Book book;
  Sheet& ws = book.add_sheet("S");
  Style bold;
  bold.bold = true;
  Style link;
  link.color = 0x1A56DB;
  link.underline = true;
  link.fill = 0xEEEEEE;
  StyleId link_id = book.style(link);
  EXPECT_EQ(book.style(link), link_id) << "one id per look";
  ws.append({"=1+1", 2, nullptr, Value::flag(true)});
  std::int64_t r = ws.append({"https://x.test/"});
  EXPECT_TRUE(ws.link(r, 1, "https://x.test/", link_id));
  // A target that begins with # points inside the workbook. Cell B2 gets this link and loses it
  // again, so the file must not list it.
  ws.link(r, 2, "#'S'!A1", link_id);
  ws.unlink(r, 2);
  // Style and link are kept apart: the new style drops the link's font but keeps its fill, and the
  // address stays on the cell.
  ws.style(r, 1, book.style(book.style_of(link_id).without_font()));
  // A range is first row, first column, last row, last column, counted from one: {4, 1, 4, 3} is
  // A4:C4.
  ws.merge({4, 1, 4, 3}, "merged", book.style(bold));
  ws.choices({5, 1, 6, 1}, {"Yes", "No"});
  ws.set(7, 1, std::string(40000, 'y'));
  EXPECT_EQ(ws.max_row(), 7);
  EXPECT_EQ(ws.value_at(1, 2).number(), 2);
  EXPECT_EQ(ws.value_at(1, 3).kind(), Value::Kind::blank);
  fs::path file = scratch("cells.xlsx");
  book.save(file);
  Json wb = xlsx::testing::read_back(file);
  const Json& s = wb["tabs"]["S"];
  EXPECT_EQ(s["rows"][0][0], "=1+1") << "a text is never a formula";
  EXPECT_EQ(s["types"][0][0], "s");
  EXPECT_EQ(s["rows"][0][3], true);
  EXPECT_EQ(wb["formulas"], 0);
  EXPECT_EQ(s["links"]["A2"], "https://x.test/") << "the link stays when only the font goes";
  EXPECT_EQ(s["fonts"]["A2"][3], s["fonts"]["A1"][3]) << "the font is the plain one";
  EXPECT_EQ(s["fills"]["A2"], "FFEEEEEE") << "the fill stays";
  EXPECT_FALSE(s["links"].contains("B2"));
  EXPECT_EQ(s["merged"], Json::array({"A4:C4"}));
  EXPECT_EQ(s["rows"][3][0], "merged");
  EXPECT_EQ(s["choices"], Json::parse(R"([["A5:A6", "list", "\"Yes,No\""]])"));
  EXPECT_EQ(s["rows"][6][0].get<std::string>().size(), 32766u + 3u) << "cut with an ellipsis";
}

TEST(WorkbookModel, ASheetTakesExcelsLinkLimit) {
  Book book;
  Sheet& ws = book.add_sheet("L");
  std::size_t set = 0;
  // More rows than Excel's 65,530 links per sheet. Past the cap link() returns false and the
  // address stays as text, so the count of true answers must equal MAX_LINKS.
  for (int i = 0; i < 65540; ++i) {
    std::string url = "https://x.test/" + std::to_string(i);
    std::int64_t r = ws.append({url});
    set += ws.link(r, 1, url, 0) ? 1 : 0;
  }
  EXPECT_EQ(set, MAX_LINKS);
  EXPECT_TRUE(ws.links_cut());
  std::int64_t r = ws.append({"long"});
  EXPECT_FALSE(ws.link(r, 1, "https://x.test/" + std::string(2100, 'a'), 0));
  // Rows and columns start at 1, and 16,384 is the last column Excel has. A cell outside throws
  // instead of being dropped.
  EXPECT_THROW(ws.set(0, 1, "x"), Error);
  EXPECT_THROW(ws.set(1, 16385, "x"), Error);
}

// Excel opens a link of at most 2,079 characters: on a sheet far from its
// link cap, a longer address stays in its cell as plain text.
TEST(WorkbookModel, ALinkOfExcelsLongestLengthIsKeptAndALongerOneIsText) {
  struct Case {
    std::size_t length;
    bool linked;
  } cases[] = {{2078, true}, {2079, true}, {2080, false}, {2081, false}};
  Book book;
  Sheet& ws = book.add_sheet("U");
  for (const Case& c : cases) {
    const std::string base = "https://x.test/";
    // The base has 15 characters, so a length of 2,079 takes 2,064 letters after it.
    const std::string url = base + std::string(c.length - base.size(), 'a');
    const std::int64_t r = ws.append({url});
    EXPECT_EQ(ws.link(r, 1, url, 0), c.linked) << c.length << " characters";
    EXPECT_EQ(ws.link_at(r, 1).has_value(), c.linked) << c.length << " characters";
  }
  // links_cut() tells only of the cap. A link refused for its length does not set it.
  EXPECT_FALSE(ws.links_cut()) << "the cap was never reached";
  fs::path file = scratch("lengths.xlsx");
  book.save(file);
  const Json book_read = xlsx::testing::read_back(file);
  const Json& u = book_read["tabs"]["U"];
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string cell = "A" + std::to_string(i + 1);
    EXPECT_EQ(u["links"].contains(cell), cases[i].linked) << cases[i].length << " characters";
    EXPECT_EQ(u["rows"][i][0].get<std::string>().size(), cases[i].length)
        << "the address is kept whole as the cell's text";
  }
}

// Saving while letting go of each sheet's cells writes the very workbook a
// plain save writes: cells, links, notes and merges of sheets written
// after one another, rows set out of order and a reserved sheet.
TEST(WorkbookModel, ASaveThatLetsGoOfTheCellsWritesTheSameBook) {
  // Both books are filled by the same code, so any difference in the files comes from the way they
  // were saved.
  auto fill = [](Book& book) {
    Style bold;
    bold.bold = true;
    StyleId b = book.style(bold);
    Sheet& first = book.add_sheet("First");
    first.reserve(3, 64);
    // Rows are set from the last to the first, yet the file has to hold them in rising order.
    first.set(3, 1, "third");
    first.set(2, 2, 2.5);
    first.set(1, 1, "first", b);
    first.link(3, 1, "https://x.test/3", b);
    first.note(2, 2, Note{"a note", "Zelto", 0, 0});
    // Made second but placed first, so the tab order differs from the order in which the sheets
    // were made.
    Sheet& second = book.insert_sheet(0, "Second");
    for (int i = 0; i < 50; ++i) {
      std::int64_t r = second.append({"https://y.test/" + std::to_string(i), i});
      second.link(r, 1, "https://y.test/" + std::to_string(i), 0);
    }
    // The 50 addresses fill rows 1 to 50 and row 51 stays empty, so both saves must also cope with
    // a gap. Row 53 has a link but no value.
    second.merge({52, 1, 52, 2}, "merged", b);
    second.link(53, 1, "#'First'!A1", b);
  };
  Book kept, emptied;
  fill(kept);
  fill(emptied);
  fs::path a = scratch("kept.xlsx"), e = scratch("emptied.xlsx");
  kept.save(a);
  emptied.save_and_empty(e);
  Json read_a = xlsx::testing::read_back(a), read_e = xlsx::testing::read_back(e);
  // What openpyxl reads is compared, not the bytes of the two files.
  EXPECT_EQ(read_a, read_e);
  EXPECT_EQ(read_a["sheets"], Json::array({"Second", "First"}));
  // The sheet itself can still be found after the save; only its cells now read as blank.
  EXPECT_EQ(emptied.find("First")->value_at(1, 1).kind(), Value::Kind::blank)
      << "the cells are gone once written";
}

TEST(WorkbookModel, AnUnwritableFolderIsASentence) {
  Book book;
  book.add_sheet("S");
  try {
    // Linux lets nobody create a folder under /proc, not even root, so the save fails whoever runs
    // the test.
    book.save("/proc/no-such-folder/x.xlsx");
    // Reached only if save() does not throw, which would mean the failure went unreported.
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("writable"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelto::workbook
