// The workbook model's features that the audit workbook draws with: fonts
// by face, borders, indents, notes with their box, merges, checks of
// values, value rules, colour scales, charts, sheet views and the Normal
// font, written through the model and read back with openpyxl; and the
// shared reader's hyperlinks.
#include <gtest/gtest.h>

#include <fstream>

#include "folders/workbook_reader/workbook_reader.h"
#include "outputs/workbook/normal_font.h"
#include "outputs/workbook/workbook.h"
#include "scratch_folder.h"
#include "sheet_io.h"

namespace zelto::workbook {
namespace {

namespace fs = std::filesystem;

// The Features suite builds one workbook, saves it and reads it back once into JSON that its tests
// share and only look at, so a change to a cell, range or colour in the setup has to be matched in
// the test that checks it. The standalone tests at the end write small files of their own, one for
// the Normal font and one for links. All of them take their paths from this function, whose folder
// is made on the first call and shared afterwards, so each file needs its own name.
fs::path scratch(const std::string& name) {
  static const fs::path d = testkit::scratch_folder("zelto-model-features", "files");
  return d / name;
}

// One sheet with every feature, saved once for all the tests below.
class Features : public ::testing::Test {
 protected:
  // Rows and columns count from 1, row first, and a range is first row, first column, last row,
  // last column: {2, 13, 9, 13} is M2:M9. The places are chosen so that the features don't
  // overlap, apart from the row banding over the cards and the amber rule.
  static void SetUpTestSuite() {
    Book book;
    book.default_font({"Roboto", 10, 0x2E2B45});
    Sheet& ws = book.add_sheet("Over View");
    Style card;
    card.font = "Roboto";
    card.size = 24;
    card.bold = true;
    card.color = 0xC0262D;
    card.fill = 0xF6F5FC;
    card.top = {Side::Line::medium, 0xC0262D};
    card.halign = HAlign::left;
    card.valign = VAlign::center;
    card.indent = 1;
    ws.set(2, 2, 42.0, book.style(card));
    Style rule_row;
    rule_row.font = "Roboto";
    rule_row.bottom = {Side::Line::thin, 0xE4E2F0};
    rule_row.valign = VAlign::top;
    // Passed as plain text, so it has to stay text: a crawled value that begins with an equals
    // sign must not turn into a formula that fetches something.
    ws.set(3, 2, "=IMPORTXML(\"http://127.0.0.1:1/x\",\"//a\")", book.style(rule_row));
    // The merge takes a value and style for the joined cell, so those just written to B3 are
    // handed back to it.
    ws.merge({3, 2, 3, 3}, ws.value_at(3, 2), ws.style_at(3, 2));
    ws.set(4, 2, "Head");
    ws.note(4, 2, {"What the column holds.", "Zelto", 320, 110});
    // Fills rows 6 to 10 with names in B and two number columns in D and E; both charts draw from
    // this block, with the heads of row 5 as series names.
    for (int i = 0; i < 5; ++i) {
      ws.set(6 + i, 2, "Class " + std::to_string(i));
      ws.set(6 + i, 4, static_cast<double>(i + 1));
      ws.set(6 + i, 5, static_cast<double>(i));
    }
    ws.set(5, 4, "Must Fix");
    ws.set(5, 5, "Review");
    ws.validate({2, 13, 9, 13}, {.kind = Validation::Kind::list, .items = {"To Do", "Won't Fix"}});
    ws.validate({2, 14, 9, 14},
                {.kind = Validation::Kind::date_after, .formula = "DATE(2020,1,1)"});
    Rule chip;
    chip.op = Rule::Op::equal;
    // The value is an expression, so a text to compare with needs its own quote marks inside the
    // string.
    chip.value = "\"Done\"";
    chip.style.font = "Roboto";
    chip.style.bold = true;
    chip.style.color = 0x1E7B45;
    chip.style.fill = 0xE3F4EA;
    ws.rule({2, 13, 9, 13}, chip);
    // Colours values outside 30 to 60 and sets no fill, which the test of the rules checks as
    // well.
    Rule amber;
    amber.op = Rule::Op::not_between;
    amber.value = "30";
    amber.value2 = "60";
    amber.style.font = "Roboto";
    amber.style.bold = true;
    amber.style.color = 0x9A5B00;
    ws.rule({2, 7, 9, 7}, amber);
    Rule band;
    band.kind = Rule::Kind::formula;
    // ROW() is worked out for each cell of the range, so the even rows get the fill.
    band.value = "MOD(ROW(),2)=0";
    band.style.fill = 0xFAF9FE;
    ws.rule({2, 1, 9, 7}, band);
    Rule scale;
    scale.kind = Rule::Kind::color_scale;
    scale.low = 200;
    scale.high = 2000;
    scale.low_color = 0xFFFFFF;
    scale.high_color = 0xF6C7C9;
    ws.rule({2, 8, 9, 8}, scale);
    Chart pie;
    pie.title = "URLs by Answer";
    Chart::Series s;
    s.values = {6, 4, 10, 4};
    s.categories = {6, 2, 10, 2};
    // One colour a slice, in the order of the five rows of values.
    s.points = {0x2FA66A, 0xF2A93B, 0xE5484D, 0x9B1C1C, 0x98A2B3};
    pie.series.push_back(s);
    // There are 360,000 EMU to a centimetre, so this is 12.5 by 7.5 cm.
    pie.width_emu = 4500000;
    pie.height_emu = 2700000;
    pie.row = 20;
    pie.col = 2;
    ws.chart(pie);
    Chart bar;
    bar.kind = Chart::Kind::bar_stacked;
    bar.title = "Checks With Flags";
    // A full overlap puts the stacked series on one bar; with less they would stand shifted
    // against each other.
    bar.overlap = 100;
    bar.gap = 60;
    bar.legend = Chart::Legend::bottom;
    // The first pass draws column D and the second column E, both against the names in B, each
    // named by its head in D5 or E5.
    for (int i = 0; i < 2; ++i) {
      Chart::Series b;
      b.values = {6, 4 + i, 10, 4 + i};
      b.categories = {6, 2, 10, 2};
      b.name_cell = {5, 4 + i};
      b.color = i == 0 ? 0xE5484D : 0xF2A93B;
      bar.series.push_back(b);
    }
    bar.row = 20;
    bar.col = 6;
    ws.chart(bar);
    ws.hide_gridlines();
    ws.zoom(150);
    // A second sheet left almost bare, to show that hidden gridlines and the zoom belong to one
    // sheet and that the Normal font reaches a cell without a style.
    Sheet& plain = book.add_sheet("Plain");
    plain.set(1, 1, "plain");
    plain.zoom(100);
    file_ = new fs::path(scratch("features.xlsx"));
    book.save(*file_);
    // The file has to be saved by now; it is read a single time and the tests share the result.
    got_ = new Json(sheet::testing::read_sheet(*file_));
  }
  static const Json& tab() { return (*got_)["tabs"]["Over View"]; }
  static fs::path* file_;
  static Json* got_;
};
fs::path* Features::file_ = nullptr;
Json* Features::got_ = nullptr;

// Colours are set as RGB and come back with a leading FF for full opacity, so 0xC0262D reads as
// FFC0262D.
TEST_F(Features, CellsCarryFaceBordersAndIndents) {
  const Json& cells = tab()["cells"];
  EXPECT_EQ(cells["B2"]["font"], Json::parse(R"j(["Roboto", 24.0, true, false, "FFC0262D"])j"));
  EXPECT_EQ(cells["B2"]["fill"], "FFF6F5FC");
  EXPECT_EQ(cells["B2"]["top"], Json::parse(R"j(["medium", "FFC0262D"])j"));
  EXPECT_FALSE(cells["B2"].contains("bottom")) << "a top rule only";
  EXPECT_EQ(cells["B2"]["align"], Json::parse(R"j(["left", "center", false, 1.0])j"));
  EXPECT_EQ(cells["B3"]["bottom"], Json::parse(R"j(["thin", "FFE4E2F0"])j"));
  EXPECT_EQ(cells["B3"]["align"][1], "top");
  EXPECT_EQ(tab()["merged"], Json::array({"B3:C3"}));
}

TEST_F(Features, TextThatLooksLikeAFormulaStaysText) {
  EXPECT_EQ((*got_)["formulas"], 0);
  // The rows read back count from 0, so [2][1] is cell B3.
  EXPECT_EQ(tab()["rows"][2][1], "=IMPORTXML(\"http://127.0.0.1:1/x\",\"//a\")");
}

// The box is set in pixels and stored in points at 0.75 a pixel: 320 gives 240 and 110 gives 82.5.
TEST_F(Features, NotesKeepTheirAuthorAndBox) {
  EXPECT_EQ(tab()["cells"]["B4"]["note"], Json::parse(R"j(["What the column holds.", "Zelto"])j"));
  EXPECT_EQ((*got_)["note_boxes"], Json::array({"width:240pt;height:82.5pt"}))
      << "320 by 110 pixels";
}

// The list items are stored as one quoted text joined by commas, so an item with a comma of its
// own would come back as two.
TEST_F(Features, ChecksOfValuesLetOtherValuesStay) {
  EXPECT_EQ(tab()["checks"], Json::parse(R"j([["M2:M9", "list", null, "\"To Do,Won't Fix\"", true],
                            ["N2:N9", "date", "greaterThan", "DATE(2020,1,1)", true]])j"));
  EXPECT_EQ((*got_)["error_messages"], 0) << "a value outside a check stays in its cell";
}

TEST_F(Features, RulesColourByValueExpressionAndScale) {
  const Json& rules = tab()["rules"];
  ASSERT_EQ(rules.size(), 4u);
  struct Want {
    std::string range, type, op;
    Json formula, font, fill;
  } want[] = {
      {"M2:M9", "cellIs", "equal", {"\"Done\""}, {true, "FF1E7B45", "Roboto"}, "FFE3F4EA"},
      {"G2:G9", "cellIs", "notBetween", {"30", "60"}, {true, "FF9A5B00", "Roboto"}, nullptr},
      {"A2:G9", "expression", "", {"MOD(ROW(),2)=0"}, nullptr, "FFFAF9FE"},
  };
  // Rules are looked up by their range, so the test doesn't depend on the order in which they are
  // stored.
  auto at = [&](const std::string& range) {
    for (const auto& r : rules) {
      if (r["range"] == range) return r;
    }
    return Json();
  };
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const Json r = at(want[i].range);
    EXPECT_EQ(r["range"], want[i].range) << i;
    EXPECT_EQ(r["type"], want[i].type) << i;
    // A formula rule has no operator, so an empty one in the table means it isn't compared.
    if (!want[i].op.empty()) {
      EXPECT_EQ(r["operator"], want[i].op) << i;
    }
    EXPECT_EQ(r["formula"], want[i].formula) << i;
    // An absent font in the table is skipped, but an absent fill is compared below: the amber rule
    // must really have none.
    if (!want[i].font.is_null()) {
      EXPECT_EQ(r["font"], want[i].font) << i;
    }
    EXPECT_EQ(r["fill"], want[i].fill) << i;
  }
  EXPECT_EQ(at("H2:H9")["type"], "colorScale");
  // Both number stops come first and then their two colours, in the same order from low to high.
  EXPECT_EQ(at("H2:H9")["scale"],
            Json::parse(R"j([["num", 200.0], ["num", 2000.0], ["FFFFFFFF"], ["FFF6C7C9"]])j"));
}

TEST_F(Features, ChartsStandAtTheirCellsWithTheirLook) {
  const Json& charts = tab()["charts"];
  ASSERT_EQ(charts.size(), 2u);
  const Json& pie = charts[0];
  EXPECT_EQ(pie["type"], "PieChart");
  EXPECT_EQ(pie["title"], "URLs by Answer");
  EXPECT_EQ(pie["anchor"], "B20");
  // The sheet name has a space, so references to it must be in quotes.
  EXPECT_EQ(pie["series"][0]["val"], "'Over View'!$D$6:$D$10");
  EXPECT_EQ(pie["series"][0]["cat"], "'Over View'!$B$6:$B$10");
  ASSERT_EQ(pie["series"][0]["points"].size(), 5u);
  // Points count from 0, so index 3 is the fourth colour of the setup.
  EXPECT_EQ(pie["series"][0]["points"][3], Json::parse(R"j([3, "9B1C1C", "FFFFFF"])j"));
  const Json& bar = charts[1];
  EXPECT_EQ(bar["type"], "BarChart");
  EXPECT_EQ(bar["bar_dir"], "bar");
  EXPECT_EQ(bar["grouping"], "stacked");
  EXPECT_EQ(bar["overlap"], 100);
  EXPECT_EQ(bar["gap"], 60);
  EXPECT_EQ(bar["legend"], "b");
  EXPECT_EQ(bar["anchor"], "F20");
  EXPECT_EQ(bar["series"][1]["name"], "'Over View'!$E$5");
  EXPECT_EQ(bar["series"][0]["fill"], "E5484D");
  ASSERT_GE((*got_)["chart_sizes"].size(), 1u);
  const Json& size = (*got_)["chart_sizes"][0];
  // The tolerance of 9525 EMU is one pixel at 96 dpi, as a size may be rounded to whole pixels on
  // the way.
  EXPECT_NEAR(size[0].get<double>(), 4500000, 9525) << "12.5 cm wide";
  EXPECT_NEAR(size[1].get<double>(), 2700000, 9525) << "7.5 cm high";
}

TEST_F(Features, SheetViewsAndTheNormalFont) {
  EXPECT_EQ(tab()["gridlines"], false);
  EXPECT_EQ(tab()["zoom"], 150);
  // Compared with "not false", so a sheet that says nothing about gridlines passes as well as one
  // that turns them on.
  EXPECT_NE((*got_)["tabs"]["Plain"]["gridlines"], false);
  EXPECT_EQ((*got_)["normal_font"], Json::parse(R"j(["Roboto", 10.0, "FF2E2B45"])j"));
  EXPECT_EQ((*got_)["tabs"]["Plain"]["cells"]["A1"]["font"][0], "Roboto")
      << "a cell with no font of its own shows the Normal font";
}

TEST(NormalFont, AFileThatCannotBeRewrittenIsLeftAsItWas) {
  fs::path junk = scratch("not-a-workbook.xlsx");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the font
  // is set.
  std::ofstream(junk) << "not a zip";
  EXPECT_FALSE(set_normal_font(junk, Book::Font{"Roboto", 10, 0}));
  std::ifstream in(junk);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "not a zip");
  Book book;
  book.add_sheet("S").set(1, 1, "x");
  fs::path plain = scratch("calibri.xlsx");
  book.save(plain);
  EXPECT_EQ(sheet::testing::read_sheet(plain)["normal_font"][0], "Calibri")
      << "without a Normal font the library's stays";
}

TEST(ReaderLinks, InternalAndOutsideTargetsComeBack) {
  Book book;
  Sheet& a = book.add_sheet("Action Plan");
  a.set(1, 1, "Open");
  // A leading "#" marks a target inside the workbook. The reader gives it back as location without
  // that sign, while a web address comes back as target.
  a.link(1, 1, "#'Action Plan'!A5", 0);
  a.set(2, 2, "https://shop.test/a");
  a.link(2, 2, "https://shop.test/a", 0);
  fs::path file = scratch("links.xlsx");
  book.save(file);
  auto wb = sheets::Workbook::open_file(file.string(), "links.xlsx");
  auto links = wb.links(0);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].ref, "A1");
  EXPECT_EQ(links[0].location, "'Action Plan'!A5");
  EXPECT_EQ(links[1].ref, "B2");
  EXPECT_EQ(links[1].target, "https://shop.test/a");
}

}  // namespace
}  // namespace zelto::workbook
