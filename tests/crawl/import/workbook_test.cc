// Workbook exports: cell texts agree with what python3-openpyxl reads from
// the same file; libxlsxwriter's workbooks read like the CSV of the same
// table; the sheet with the most rows wins; workbooks that inflate past the
// limits, or that declare a document type, stop with a sentence.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "../../folders/paths/scratch.h"
#include "core/json.h"
#include "crawl/import/import.h"
#include "folders/workbook_reader/workbook_reader.h"
#include "largest_xml_block.h"
#include "measured_child.h"

namespace zelto::import {
namespace {
namespace fs = std::filesystem;
using zelto::testing::ScratchDir;

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

std::string python(const ScratchDir& dir, const std::string& script, const std::string& arg) {
  std::ofstream(dir / "script.py") << script;
  return run("/usr/bin/python3 '" + (dir / "script.py").string() + "' '" + arg + "'");
}

Json as_json(const Rows& rows) {
  Json out = Json::array();
  for (const Row& row : rows) out.push_back(row);
  return out;
}

// openpyxl writes the workbook and reads it back read-only, values only,
// giving each value's text by the export's cell-text rule.
constexpr const char* kOpenpyxlScript = R"(
import sys, json, datetime, openpyxl
path = sys.argv[1]
wb = openpyxl.Workbook()
small = wb.active
small.title = 'Summary'
small.append(['Crawl summary'])
small.append(['Pages', 3])
pages = wb.create_sheet('Pages')
pages.append(['Address', 'Status Code', 'Size', 'Ratio', 'Indexable', 'Crawled', 'Day', 'Time', 'Took', 'Big', 'Tiny', 'Formula'])
pages.append(['https://example.com/', 200.0, 2048, 2.5, True, datetime.datetime(2024, 1, 9, 23, 59, 59), datetime.date(2024, 1, 10), datetime.time(10, 30, 15), datetime.timedelta(days=1, hours=2, minutes=3), 1e20, 0.00001, '=1+1'])
pages.append(['  https://example.com/a  ', '301', -4, -0.5, False, datetime.datetime(2024, 1, 9, 8, 0, 0, 250000), None, None, datetime.timedelta(hours=5), None, None, None])
pages.append([None, None, None])
pages.append(['https://example.com/b', 404, None, None, None, None, None, None, None, None, None, 'caf\u00e9 \u2713'])
wb.save(path)

def text(v):
    if v is None: return ''
    if isinstance(v, float) and v.is_integer(): return str(int(v)).strip()
    return str(v).strip()

best = []
for ws in openpyxl.load_workbook(path, read_only=True, data_only=True).worksheets:
    rows = [[text(v) for v in row] for row in ws.iter_rows(values_only=True)]
    rows = [r for r in rows if any(r)]
    if len(rows) > len(best): best = rows
print(json.dumps(best))
)";

TEST(Workbooks, CellTextsAgreeWithOpenpyxl) {
  ScratchDir dir;
  fs::path book = dir / "pages.xlsx";
  Json want = loads(python(dir, kOpenpyxlScript, book.string()));
  Json got = as_json(raw_rows(book.string()));
  // This openpyxl reads an elapsed-time format ([h]:mm:ss) as a date; the
  // column of durations is checked on its own below.
  Json others = got;
  for (Json& row : others) row.erase(row.begin() + 8);
  for (Json& row : want) row.erase(row.begin() + 8);
  EXPECT_EQ(others, want);
  // The values the rule names, spelled out.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1][1], "200");
  EXPECT_EQ(got[1][3], "2.5");
  EXPECT_EQ(got[1][9], "100000000000000000000");
  EXPECT_EQ(got[1][10], "1e-05");
  EXPECT_EQ(got[1][8], "1 day, 2:03:00");
  EXPECT_EQ(got[2][8], "5:00:00");
  EXPECT_EQ(got[2][0], "https://example.com/a");
}

TEST(Workbooks, LibxlsxwriterTableReadsLikeItsCsv) {
  ScratchDir dir;
  fs::path book = dir / "internal_all.XLSM";
  lxw_workbook* wb = workbook_new(book.c_str());
  lxw_worksheet* first = workbook_add_worksheet(wb, "Few");
  worksheet_write_string(first, 0, 0, "one row", nullptr);
  lxw_worksheet* sheet = workbook_add_worksheet(wb, "Internal");
  const std::vector<std::vector<std::string>> table = {{"Address", "Status Code", "Title 1"},
                                                       {"https://example.com/", "200", "Home"},
                                                       {"https://example.com/old", "301", ""}};
  for (std::size_t r = 0; r < table.size(); ++r) {
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      const std::string& v = table[r][c];
      if (v.empty()) continue;
      if (r > 0 && c == 1) {
        worksheet_write_number(sheet, r, c, std::stod(v), nullptr);
      } else {
        worksheet_write_string(sheet, r, c, v.c_str(), nullptr);
      }
    }
  }
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  Rows want = table;
  EXPECT_EQ(as_json(raw_rows(book.string())), as_json(want));
  // A workbook inside a gzip file is read from the inflated bytes.
  run("gzip -k '" + book.string() + "'");
  EXPECT_EQ(as_json(raw_rows(book.string() + ".gz")), as_json(want));
  // A workbook named .csv is read as text, not as a workbook.
  fs::copy_file(book, dir / "really.csv");
  EXPECT_NE(as_json(raw_rows((dir / "really.csv").string())), as_json(want));
}

constexpr const char* kHostileScript = R"(
import sys, zipfile
kind = sys.argv[1].rsplit('/', 1)[1]
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 'xl/workbook.xml': '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
 'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
}
head = '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
  for name, body in parts.items(): z.writestr(name, body)
  if kind == 'zeros.xlsx':
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
      block = b'\0' * (1 << 24)
      for _ in range(4): f.write(block)
  elif kind == 'bomb.xlsx':
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
      f.write(head.encode())
      block = b' ' * (1 << 24)
      for _ in range(8): f.write(block)
      f.write(b'</sheetData></worksheet>')
  elif kind in ('crowded.xlsx', 'twin.xlsx'):
    names = ['d%d' % i for i in range(120000)]
    row = ('<row ' + ' '.join('%s="1"' % n for n in names) + ' r="1">' if kind == 'crowded.xlsx'
           else '<row r="1" data="' + ' '.join('%s=1' % n for n in names) + '">')
    z.writestr('xl/worksheets/sheet1.xml', head + row + '<c r="A1" t="inlineStr"><is><t>Address</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>https://example.com/</t></is></c></row></sheetData></worksheet>')
  elif kind == 'defaults.xlsx':
    defaults = ''.join(' a%d CDATA ""' % i for i in range(40000))
    z.writestr('xl/worksheets/sheet1.xml', '<?xml version="1.0"?><!DOCTYPE worksheet [<!ATTLIST worksheet' + defaults + '><!ATTLIST row' + defaults + '>]>' + head + '<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c></row></sheetData></worksheet>')
  else:
    z.writestr('xl/worksheets/sheet1.xml', '<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;">]>' + head + '<row r="1"><c r="A1" t="inlineStr"><is><t>&b;</t></is></c></row></sheetData></worksheet>')
)";

TEST(Workbooks, HostileWorkbooksStopWithASentence) {
  ScratchDir dir;
  python(dir, kHostileScript, (dir / "entities.xlsx").string());
  sheets::ReadLimits small{.max_bytes = 32u << 20, .ratio_floor = 1u << 20, .max_ratio = 50};
  // A part of whitespace past the limit, and one of zeros that the XML
  // parser would give up on at once: both refused by their size, the second
  // before it is inflated.
  for (const char* name : {"bomb.xlsx", "zeros.xlsx"}) {
    python(dir, kHostileScript, (dir / name).string());
    try {
      auto book = sheets::Workbook::open_file((dir / name).string(), name, small);
      book.rows(0, [](std::int64_t, sheets::CellRow&&) {});
      ADD_FAILURE() << name << " was read";
    } catch (const sheets::WorkbookError& e) {
      EXPECT_TRUE(
          std::string(e.what()).starts_with(std::string(name) + " unpacks to more than 32 MiB"))
          << e.what();
    }
  }
  try {
    raw_rows((dir / "entities.xlsx").string());
    ADD_FAILURE() << "a document type was read";
  } catch (const sheets::WorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("declares a document type"), std::string::npos);
  }
  // A document type's defaults for the root and every row: refused, and
  // at no more cost than its twin's bytes without one.
  python(dir, kHostileScript, (dir / "defaults.xlsx").string());
  try {
    const std::size_t block =
        testkit::largest_xml_block([&] { raw_rows((dir / "defaults.xlsx").string()); });
    ADD_FAILURE() << "a document type was read (" << block << ")";
  } catch (const sheets::WorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("declares a document type"), std::string::npos);
  }
  std::ofstream(dir / "fake.xlsx") << "Address,Status\n";
  EXPECT_THROW(raw_rows((dir / "fake.xlsx").string()), sheets::WorkbookError);
}

// A row of 120,000 attributes reaches the parser as little as its twin of
// the same bytes in one attribute: libxml2 compares each attribute of a tag
// with every one before it.
TEST(Workbooks, ACrowdedRowCostsWhatItsTwinCosts) {
  ScratchDir dir;
  Json rows[2];
  std::size_t blocks[2];
  const char* names[] = {"twin.xlsx", "crowded.xlsx"};
  for (int i = 0; i < 2; ++i) {
    python(dir, kHostileScript, (dir / names[i]).string());
    blocks[i] =
        testkit::largest_xml_block([&] { rows[i] = as_json(raw_rows((dir / names[i]).string())); });
  }
  EXPECT_EQ(rows[1], rows[0]);
  EXPECT_EQ(rows[0], Json::parse(R"([["Address"], ["https://example.com/"]])"));
  EXPECT_LE(blocks[1], blocks[0]) << "the crowded row reached the parser (" << blocks[1]
                                  << " bytes against " << blocks[0] << ")";
}

}  // namespace
}  // namespace zelto::import

namespace zelto::import {
namespace {

// A workbook of a few hundred bytes that declares the whole grid and holds
// one cell in its last row and column.
constexpr const char* kSparseScript = R"(
import sys, zipfile
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 'xl/workbook.xml': '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
 'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
 'xl/worksheets/sheet1.xml': '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1:XFD1048576"/><sheetData><row r="3"><c r="B3" t="inlineStr"><is><t>near</t></is></c></row><row r="1048576"><c r="C1048576" t="inlineStr"><is><t>far</t></is></c></row></sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
  for name, body in parts.items(): z.writestr(name, body)
)";

TEST(Workbooks, SparseWorkbookMakesOnlyTheRowsAndCellsItHolds) {
  ScratchDir dir;
  fs::path book = dir / "sparse.xlsx";
  python(dir, kSparseScript, book.string());
  ASSERT_LT(fs::file_size(book), 2000u);
  testkit::Measured m = testkit::measure_child(
      [&] {
        std::vector<std::int64_t> numbers;
        std::size_t cells = 0;
        auto wb = sheets::Workbook::open_file(book.string(), "sparse.xlsx");
        wb.rows(0, [&](std::int64_t number, sheets::CellRow&& row) {
          numbers.push_back(number);
          cells += row.size();
        });
        Json preview = as_json(raw_rows(book.string()));
        return dumps(Json{{"numbers", numbers}, {"cells", cells}, {"preview", preview}});
      },
      10);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  EXPECT_LT(m.seconds, 1.0);
  Json said = loads(m.said);
  EXPECT_EQ(said["numbers"], Json::array({3, 1048576}));
  EXPECT_EQ(said["cells"], 5);  // B3 from column A, C1048576 from column A
  EXPECT_EQ(said["preview"], loads(R"([["", "near", ""], ["", "", "far"]])"));
}

// Four million shared strings and one cell using the last of them.
constexpr const char* kSharedScript = R"(
import sys, zipfile
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 'xl/workbook.xml': '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
 'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
 'xl/worksheets/sheet1.xml': '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>3999999</v></c></row></sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
  for name, body in parts.items(): z.writestr(name, body)
  with z.open('xl/sharedStrings.xml', 'w') as f:
    f.write(b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">')
    for block in range(400):
      f.write(''.join('<si><t>%d</t></si>' % (block * 10000 + i) for i in range(10000)).encode())
    f.write(b'</sst>')
)";

TEST(Workbooks, MillionsOfSharedStringsCostTheirBytes) {
  ScratchDir dir;
  fs::path book = dir / "shared.xlsx";
  python(dir, kSharedScript, book.string());
  testkit::Measured m =
      testkit::measure_child([&] { return dumps(as_json(raw_rows(book.string()))); }, 60);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  EXPECT_EQ(m.said, R"([["3999999"]])");
  EXPECT_LT(m.peak_bytes, 120u << 20) << "peak " << m.peak_bytes;
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
}

}  // namespace
}  // namespace zelto::import

namespace zelto::import {
namespace {

// A workbook whose cell B2 holds a text of 3 MiB, past what Excel writes.
constexpr const char* kLongCellScript = R"(
import sys, zipfile
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 'xl/workbook.xml': '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
 'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>',
 'xl/worksheets/sheet1.xml': '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Address</t></is></c><c r="B1" t="inlineStr"><is><t>Title</t></is></c></row><row r="2"><c r="A2" t="inlineStr"><is><t>https://e.com/</t></is></c><c r="B2" t="inlineStr"><is><t>' + 't' * (3 << 20) + '</t></is></c></row></sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
  for name, body in parts.items(): z.writestr(name, body)
)";

// A workbook cell longer than an export of pages may hold is refused as a
// CSV cell is, by its row and column.
TEST(Workbooks, ACellPastTheBoundIsRefusedByItsRowAndColumn) {
  ScratchDir dir;
  python(dir, kLongCellScript, (dir / "long.xlsx").string());
  try {
    raw_rows((dir / "long.xlsx").string());
    ADD_FAILURE() << "the long cell was read";
  } catch (const ExportError& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(
        "long.xlsx: the cell in row 2, column B is longer than 2,097,152 characters"))
        << e.what();
  }
}

}  // namespace
}  // namespace zelto::import

namespace zelto::import {
namespace {

// A workbook of one sheet whose cells are given as its sheetData's XML, with
// a strings part of two strings.
constexpr const char* kDamagedScript = R"(
import sys, zipfile
ns = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'
rel = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
parts = {
 '[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
 'xl/workbook.xml': '<workbook xmlns="' + ns + '" xmlns:r="' + rel + '"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>',
 'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="' + rel + '/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="' + rel + '/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
 'xl/sharedStrings.xml': '<sst xmlns="' + ns + '"><si><t>Address</t></si><si><t>Status Code</t></si></sst>',
 'xl/worksheets/sheet1.xml': '<worksheet xmlns="' + ns + '"><sheetData>' + sys.argv[2] + '</sheetData></worksheet>',
}
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
  for name, body in parts.items(): z.writestr(name, body)
)";

// Damage the reader once read as empty cells or as an empty sheet: a
// shared string index past the strings (or no index at all), and a row
// numbered past the last row a sheet has. Each is refused by where it is.
TEST(Workbooks, DamagedCellsAndRowsAreRefusedByWhereTheyAre) {
  ScratchDir dir;
  const std::string header =
      R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)";
  struct Case {
    std::string rows;
    std::string said;
  } cases[] = {
      {header + R"(<row r="2"><c r="A2" t="s"><v>999999</v></c></row>)",
       "the cell A2 names the shared string 999999, but the workbook holds only 2 (numbered from "
       "0); the workbook is damaged: save it again from the spreadsheet program."},
      {header + R"(<row r="2"><c r="B2" t="s"><v>-1</v></c></row>)",
       "the cell B2 names the shared string -1"},
      // One past the last string: a bound check off by one reads past the
      // end of the strings' offsets.
      {header + R"(<row r="2"><c r="A2" t="s"><v>2</v></c></row>)",
       "the cell A2 names the shared string 2, but the workbook holds only 2 (numbered from 0)"},
      {header + R"(<row r="2"><c r="A2" t="s"><v>100000000000000000000000</v></c></row>)",
       "the cell A2 names the shared string 100000000000000000000000"},
      {R"(<row r="1048576"><c r="XFD1048576" t="s"><v>0</v></c></row>)"
       R"(<row r="4000000000"><c r="A4000000000" t="s"><v>1</v></c></row>)",
       "the worksheet S numbers a row 4000000000, past the last row a sheet has (1,048,576)"},
  };
  for (const Case& c : cases) {
    const fs::path book = dir / "damaged.xlsx";
    std::ofstream(dir / "script.py") << kDamagedScript;
    run("/usr/bin/python3 '" + (dir / "script.py").string() + "' '" + book.string() + "' '" +
        c.rows + "'");
    try {
      raw_rows(book.string());
      ADD_FAILURE() << c.rows << " was read";
    } catch (const sheets::WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace zelto::import
