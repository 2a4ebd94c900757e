// Hostile report files, each made by the test and read in a child measured
// by wait4: a one-cell CSV of 900 MiB refused without holding its cell, ten million
// cells counted right with CR LF line ends, a zip member that lies about its
// size stopped at its claim, and a zip of 100,000 members refused at once.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "../../folders/paths/scratch.h"
#include "archives.h"
#include "core/json.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "measured_child.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

namespace fs = std::filesystem;
using testing::write_bytes;
using testing::write_lying_zip;
using zelto::testing::EnvGuard;
using zelto::testing::ScratchDir;
constexpr std::uint64_t kMiB = 1 << 20;

// The tables of a report, or the sentence the reading stopped with.
std::string tables_said(const fs::path& path, const Limits& limits = {}) {
  Json out = Json::array();
  for (const Table& t : tables(path.string(), limits)) {
    std::uint64_t cells = 0, longest = 0;
    for (const Cells& row : t.rows) {
      cells += row.size();
      for (const Cell& c : row) longest = std::max<std::uint64_t>(longest, c.text.size());
    }
    out.push_back(
        Json{{"name", t.name}, {"rows", t.rows.size()}, {"cells", cells}, {"longest", longest}});
  }
  return dumps(out);
}

// A one-cell CSV of 900 MiB: its cell is past what Zelto reads in one cell,
// so the reading stops with the sentence an export of pages gives, through
// the tables and through the whole reading an import's detect answers
// from, having held no more of the cell than the bound.
TEST(HostileReports, AOneCellCsvOf900MiBIsRefusedWithoutHoldingTheCell) {
  ScratchDir dir;
  const fs::path csv = dir / "one.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    std::string block(kMiB, 'x');
    for (int i = 0; i < 900; ++i) out << block;
  }
  const std::uint64_t size = fs::file_size(csv);
  const std::string sentence =
      "one.csv: the cell in row 1, column A is longer than 2,097,152 characters, more than Zelto "
      "reads in one cell, so nothing of the file was imported; check that it is the export you "
      "meant, or export it again.";
  const std::function<std::string()> readings[] = {
      [&] { return tables_said(csv); }, [&] { return dumps(read(csv.string())["tables"]); }};
  for (const auto& reading : readings) {
    testkit::Measured m = testkit::measure_child(reading, 120);
    ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
    EXPECT_EQ(m.exit_code, 1) << m.said;
    EXPECT_EQ(strip(m.said), sentence);
    EXPECT_LT(m.peak_bytes, size / 4) << "peak " << m.peak_bytes << " for " << size << " bytes";
    RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  }
}

// Ten million one-digit cells on one line: more columns than a spreadsheet
// has, refused as the line is read, before its cells are made.
TEST(HostileReports, TenMillionCellsOnOneLineAreRefusedAsTheLineIsRead) {
  ScratchDir dir;
  const fs::path csv = dir / "line.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    std::string cells;
    for (int i = 0; i < 1000; ++i) cells += "1,";
    for (int i = 0; i < 9'999; ++i) out << cells;  // and one more: 9,999,001 cells
    out << "1\n";
  }
  testkit::Measured m =
      testkit::measure_child([&] { return dumps(read(csv.string())["tables"]); }, 120);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  EXPECT_EQ(m.exit_code, 1) << m.said;
  EXPECT_EQ(m.said,
            "line.csv has a line of 9,999,001 cells, more than the 16,384 columns a spreadsheet "
            "holds, so it is no report Zelto reads: check that it is the file you meant, or "
            "export the report again.");
  // Its cells past the 16,384th are counted as they are read, never kept
  // (the line's list of ten million cells took 587 MiB), and its separator
  // is chosen from views of its start (copies of it took 56 MiB).
  EXPECT_LT(m.peak_bytes, 48 * kMiB) << "peak " << m.peak_bytes;
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
}

// 1,000,000 rows of ten one-digit cells, CR LF after every row; with a
// header row of Search Console's page report in place of the first.
void write_digits(const fs::path& csv, bool header) {
  std::ofstream out(csv, std::ios::binary);
  std::string rows;
  for (int r = 0; r < 1000; ++r) rows += "1,2,3,4,5,6,7,8,9,0\r\n";
  if (header) out << "Top pages,Clicks,Impressions,CTR,Position,a,b,c,d,e\r\n";
  for (int i = 0; i < 1000; ++i) out << (header && i == 0 ? rows.substr(21) : rows);
}

TEST(HostileReports, TenMillionCellsAreReadAndCountedOnceWithCrLf) {
  ScratchDir dir;
  const fs::path csv = dir / "digits.csv";
  write_digits(csv, true);
  testkit::Measured m = testkit::measure_child([&] { return tables_said(csv); }, 120);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  EXPECT_EQ(loads(m.said)[0]["cells"], 10'000'000);
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  // One more cell is one too many.
  std::ofstream(csv, std::ios::binary | std::ios::app) << "1\r\n";
  m = testkit::measure_child([&] { return tables_said(csv); }, 120);
  ASSERT_TRUE(m.finished);
  EXPECT_EQ(m.exit_code, 1) << m.said;
  EXPECT_EQ(m.said,
            "digits.csv holds more than 10,000,000 cells, more than Zelto reads in one report: "
            "export a shorter period or fewer columns.");
}

// Ten million cells under no header row Zelto knows: the table is named
// unused from its first lines, and the rest of it is never held.
TEST(HostileReports, TenMillionCellsWithoutAHeaderAreReadInAFewTimesTheirSize) {
  ScratchDir dir;
  const fs::path csv = dir / "digits.csv";
  write_digits(csv, false);
  const std::uint64_t size = fs::file_size(csv);
  testkit::Measured m =
      testkit::measure_child([&] { return dumps(read(csv.string())["tables"]); }, 120);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  EXPECT_EQ(loads(m.said)[0]["why"], "no column names Zelto knows in its first 15 lines") << m.said;
  EXPECT_LT(m.peak_bytes, 3 * size) << "peak " << m.peak_bytes << " for " << size << " bytes";
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
}

// A page report of 300,000 rows: each page is found among those read
// before through an index, not by looking at each of them (which took
// minutes at a million rows).
TEST(HostileReports, AReportOfManyPagesIsReadInTimeLinearInItsRows) {
  ScratchDir dir;
  const fs::path csv = dir / "pages.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    out << "Top pages,Clicks,Impressions,CTR,Position\n";
    for (int i = 0; i < 300'000; ++i) out << "https://example.com/p" << i << ",1,2,50%,3.1\n";
  }
  testkit::Measured m =
      testkit::measure_child([&] { return dumps(summary(read(csv.string()))); }, 60);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  ASSERT_EQ(m.exit_code, 0) << m.said;
  EXPECT_EQ(loads(m.said)[0]["rows"], 300'000) << m.said;
  RecordProperty("cpu_seconds", std::to_string(m.cpu_seconds));
}

// The exports a site owner really has: a million rows of Search Console's
// pages and of Analytics' landing pages. Detecting and adding each (the
// window's import preview and its import) converts the rows as they are
// read and keeps a page's key and a few sums, so either stays near twice
// the file's size (a page's address and five numbers are most of a row);
// they took 1,000 MiB and more, 20 times the file, when every row was held.
TEST(HostileReports, AMillionRowExportIsDetectedAndAddedInUnderThreeTimesItsSize) {
  ScratchDir dir;
  EnvGuard env;
  env.set("ZELTO_DATA", (dir / "data").string());
  env.unset("HOME");
  env.unset("XDG_DATA_HOME");
  const fs::path run = dir / "run";
  fs::create_directories(run);
  {
    sql::Db db(run / "crawl.sqlite");
    db.script("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)");
    db.execute("INSERT INTO settings VALUES ('start', 'https://example.com/')");
    db.commit();
  }
  constexpr int kRows = 1'000'000;
  struct Case {
    const char* file;
    std::function<void(std::ostream&, int)> row;
    const char* header;
    const char* source;
    const char* kind;
  } cases[] = {
      {"gsc-pages.csv",
       [](std::ostream& out, int i) {
         out << "https://example.com/section-" << i % 97 << "/page-" << i << ',' << i % 50 << ','
             << i % 900 + 50 << ',' << i % 100 / 10 << '.' << i % 10 << "%," << i % 40 + 1
             << ".5\n";
       },
       "Top pages,Clicks,Impressions,CTR,Position\n", "gsc", "page"},
      {"ga4-pages.csv",
       [](std::ostream& out, int i) {
         out << "/section-" << i % 97 << "/page-" << i << ",Organic Search," << i % 300 + 1 << ','
             << i % 200 << ",0." << i % 90 + 10 << '\n';
       },
       "# Landing page report\n# Start date: 20260101\n# End date: 20260131\n"
       "Landing page,Session default channel group,Sessions,Engaged sessions,Bounce rate\n",
       "ga4", "landing_organic"},
  };
  for (const Case& c : cases) {
    const fs::path csv = dir / c.file;
    {
      std::ofstream out(csv, std::ios::binary);
      out << c.header;
      for (int i = 0; i < kRows; ++i) c.row(out, i);
    }
    const std::uint64_t size = fs::file_size(csv);
    testkit::Measured detected =
        testkit::measure_child([&] { return dumps(detect(csv.string(), {})["found"]); }, 300);
    ASSERT_TRUE(detected.finished) << c.file << " still detecting after " << detected.seconds;
    ASSERT_EQ(detected.exit_code, 0) << detected.said;
    EXPECT_EQ(loads(detected.said),
              loads(dumps(Json::array({Json{{"source", c.source},
                                            {"kind", c.kind},
                                            {"rows", kRows},
                                            {"what", *label_of(c.source, c.kind)}}}))));
    EXPECT_LT(detected.peak_bytes, 3 * size)
        << c.file << ": detect peaks at " << (detected.peak_bytes >> 20) << " MiB for "
        << (size >> 20) << " MiB";
    testkit::Measured added = testkit::measure_child(
        [&] { return dumps(add(run.string(), csv.string())["found"]); }, 300);
    ASSERT_TRUE(added.finished) << c.file << " still adding after " << added.seconds;
    ASSERT_EQ(added.exit_code, 0) << added.said;
    EXPECT_EQ(added.said, detected.said);
    EXPECT_LT(added.peak_bytes, 3 * size) << c.file << ": add peaks at " << (added.peak_bytes >> 20)
                                          << " MiB for " << (size >> 20) << " MiB";
    sql::Db db(run / "crawl.sqlite");
    auto stored = db.query_one("SELECT count(*) FROM source_rows WHERE source = ? AND kind = ?",
                               {std::string(c.source), std::string(c.kind)});
    EXPECT_EQ((*stored)[0].as_int(), kRows) << c.file;
    RecordProperty(std::string(c.source) + "_detect_peak_bytes",
                   std::to_string(detected.peak_bytes));
    RecordProperty(std::string(c.source) + "_add_peak_bytes", std::to_string(added.peak_bytes));
    fs::remove(csv);
  }
}

TEST(HostileReports, LineEndsCountOnceAgainstTheCellCap) {
  ScratchDir dir;
  struct Case {
    std::string text;
    bool read;
    const char* why;
  } cases[] = {
      {[] {
         std::string t;
         for (int i = 0; i < 60; ++i) t += "a\r\n";
         return t;
       }(),
       true, "60 one-cell CR LF rows are 60 cells, not 121"},
      {[] {
         std::string t;
         for (int i = 0; i < 10; ++i) t += "a,b,c,d,e,f,g,h,i,j\n";
         return t;
       }(),
       true, "exactly the cap, with a line end after the last row"},
      {[] {
         std::string t;
         for (int i = 0; i < 10; ++i) t += "a,b,c,d,e,f,g,h,i,j\r";
         return t + "k";
       }(),
       false, "one past the cap, with old Mac line ends"},
  };
  for (const Case& c : cases) {
    write_bytes(dir / "r.csv", c.text);
    try {
      std::vector<Table> got = tables((dir / "r.csv").string(), {.max_cells = 100});
      EXPECT_TRUE(c.read) << c.why;
    } catch (const ReportError& e) {
      EXPECT_FALSE(c.read) << c.why << ": " << e.what();
    }
  }
}

TEST(HostileReports, AZipMemberThatLiesAboutItsSizeStopsAtItsClaim) {
  ScratchDir dir;
  // 512 MiB inflated from about 5 MB, declared as 100 bytes.
  write_lying_zip(
      dir / "report.zip", "pages.csv", 512 * kMiB / 4096,
      [](std::string& out, std::size_t i) {
        out.assign(4096, ',');
        std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + 1;
        for (int k = 0; k < 24; ++k) {
          x = x * 1664525u + 1013904223u;
          out[x % 4096] = static_cast<char>('a' + (x >> 24) % 26);
        }
      },
      100);
  testkit::Measured m = testkit::measure_child([&] { return tables_said(dir / "report.zip"); }, 60);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  EXPECT_EQ(m.exit_code, 1) << m.said;
  EXPECT_EQ(m.said,
            "pages.csv in report.zip holds more than the 100 bytes the archive declares for it, "
            "so the archive is damaged or made to mislead; download the report again.");
  EXPECT_LT(m.peak_bytes, 200 * kMiB);
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
}

TEST(HostileReports, AZipOfAHundredThousandMembersIsRefusedAtOnce) {
  ScratchDir dir;
  {
    int err = 0;
    zip_t* archive = zip_open((dir / "many.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(archive);
    static const std::string body = "Page,Clicks\n/a,1\n";
    for (int i = 0; i < 100'000; ++i) {
      zip_source_t* source = zip_source_buffer(archive, body.data(), body.size(), 0);
      std::string name = "r" + std::to_string(i) + ".csv";
      zip_file_add(archive, name.c_str(), source, 0);
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
  }
  testkit::Measured m = testkit::measure_child([&] { return tables_said(dir / "many.zip"); }, 60);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  EXPECT_EQ(m.exit_code, 1) << m.said;
  EXPECT_EQ(m.said,
            "many.zip holds 100,000 report files, more than the 1,000 Zelto reads from one zip "
            "archive: put fewer reports in each archive, or unpack it and choose the reports you "
            "need.");
  EXPECT_LT(m.cpu_seconds, 5.0);
  EXPECT_LT(m.peak_bytes, 200 * kMiB);
  RecordProperty("cpu_seconds", std::to_string(m.cpu_seconds));
}

// A workbook of a hundred thousand one-cell sheets, every sheet a part of
// its own: refused from its list of sheets, before a sheet is read.
TEST(HostileReports, AWorkbookOfAHundredThousandSheetsIsRefusedAtOnce) {
  ScratchDir dir;
  constexpr int kSheets = 100'000;
  {
    std::vector<testing::Member> members;
    std::string book =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    std::string rels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const std::string sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Page</t></is></c></row>"
        "</sheetData></worksheet>";
    for (int i = 1; i <= kSheets; ++i) {
      const std::string n = std::to_string(i);
      book += "<sheet name=\"S" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
      rels += "<Relationship Id=\"rId" + n +
              "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
              "worksheet\" Target=\"worksheets/sheet" +
              n + ".xml\"/>";
      members.push_back({"xl/worksheets/sheet" + n + ".xml", sheet});
    }
    members.push_back({"xl/workbook.xml", book + "</sheets></workbook>"});
    members.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
    ASSERT_TRUE(testing::write_zip(dir / "sheets.xlsx", members));
  }
  testkit::Measured m =
      testkit::measure_child([&] { return tables_said(dir / "sheets.xlsx"); }, 120);
  ASSERT_TRUE(m.finished) << "still reading after " << m.seconds << " s";
  EXPECT_EQ(m.exit_code, 1) << m.said.substr(0, 300);
  EXPECT_EQ(m.said,
            "sheets.xlsx holds 100,000 sheets, more than the 1,000 Zelto reads from one workbook: "
            "save the sheets you need as a workbook of their own, or export each report as CSV.");
  EXPECT_LT(m.peak_bytes, 200 * kMiB);
  RecordProperty("peak_bytes", std::to_string(m.peak_bytes));
  RecordProperty("seconds", std::to_string(m.seconds));
}

}  // namespace
}  // namespace zelto::dataimport
