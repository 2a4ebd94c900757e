// Report files cut into tables by their bytes: zip archives read member by
// member in code point order (folders, hidden files and other kinds passed
// over), gzip streams of every kind, workbooks saved by openpyxl and by
// LibreOffice, the Excel 97 refusal, and archives that are damaged,
// encrypted or inflate past the caps refused with a sentence naming them.
#include <gtest/gtest.h>

#include "../../folders/paths/scratch.h"
#include "archives.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

using namespace testing;
using zelto::testing::ScratchDir;

// Keeps the order of the tables, so comparing the names also checks the order of reading.
std::vector<std::string> names_of(const std::vector<Table>& ts) {
  std::vector<std::string> out;
  for (const Table& t : ts) out.push_back(t.name);
  return out;
}

// Takes the texts alone; a number stored beside a text is not compared here and needs a check
// through num.
std::vector<std::vector<std::string>> texts_of(const Table& t) {
  std::vector<std::vector<std::string>> out;
  for (const Cells& row : t.rows) {
    out.emplace_back();
    for (const Cell& c : row) out.back().push_back(c.text);
  }
  return out;
}

// Runs fn and returns the message of the exception it throws. If nothing is thrown it returns a
// marker that matches none of the wanted sentences, so a refusal that fails to happen shows up as
// a readable mismatch.
template <typename Fn>
std::string error_of(Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Tables, ZipMembersInCodePointOrder) {
  ScratchDir dir;
  // Capitals come before small letters in code point order, so B.csv is read first although it was
  // written last. The .xls member is left out without a word, whereas a lone file with the same
  // first bytes is refused.
  write_zip(dir / "perf.zip", {{"b/Queries.csv", "Query,Clicks\nx,1\n"},
                               {"a/Pages.tsv", "Page\tClicks\n/a\t2\n"},
                               {"__MACOSX/a/._Pages.tsv", "junk"},
                               {"a/"},
                               {".DS_Store", "junk"},
                               {"notes.pdf", "%PDF"},
                               {"old.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"},
                               {"inner.zip", "PK\x03\x04"},
                               {"B.csv", "K,V\n"}});
  std::vector<Table> ts = tables((dir / "perf.zip").string());
  // An archive inside is named, with why it was not read.
  EXPECT_EQ(names_of(ts),
            (std::vector<std::string>{"B.csv", "Pages.tsv", "Queries.csv", "inner.zip"}));
  // Index 1 is a/Pages.tsv after sorting. Its cells are parted at the tab, and its folder is gone
  // from the name.
  EXPECT_EQ(texts_of(ts[1]),
            (std::vector<std::vector<std::string>>{{"Page", "Clicks"}, {"/a", "2"}}));
  EXPECT_TRUE(ts[3].rows.empty());
  EXPECT_EQ(ts[3].passed_over,
            "an archive inside the archive, which Zelto does not open: unpack it and choose the "
            "reports it holds");
  // The reason must also reach the list that read() gives. The entry is looked up whole, so its
  // used flag and its wording are both checked, wherever it stands.
  Json said = read((dir / "perf.zip").string(), {})["tables"];
  EXPECT_NE(std::find(said.begin(), said.end(),
                      Json{{"table", "inner.zip"}, {"used", false}, {"why", ts[3].passed_over}}),
            said.end())
      << said.dump();
}

// The limit of report files in one archive is a count Zelto reads: an
// archive of exactly that many is read, one more is refused.
TEST(Tables, AThousandReportsAreReadAndOneMoreIsRefused) {
  ScratchDir dir;
  std::vector<Member> members;
  // Counting from 1000 gives each name four digits, so code point order is also number order.
  for (int i = 0; i < 1000; ++i)
    members.push_back({"r" + std::to_string(1000 + i) + ".csv", "Page,Clicks\n/a,1\n"});
  members.push_back({"__MACOSX/._r.csv", "junk"});  // passed over, not counted
  ASSERT_TRUE(write_zip(dir / "edge.zip", members));
  EXPECT_EQ(tables((dir / "edge.zip").string()).size(), 1000u);
  members.push_back({"r9999.csv", "Page,Clicks\n/a,1\n"});
  ASSERT_TRUE(write_zip(dir / "over.zip", members));
  // The archive now has 1,002 members; the sentence says 1,001 because the junk member is not a
  // report.
  EXPECT_EQ(error_of([&] { tables((dir / "over.zip").string()); }),
            "over.zip holds 1,001 report files, more than the 1,000 Zelto reads from one zip "
            "archive: put fewer reports in each archive, or unpack it and choose the reports you "
            "need.");
}

TEST(Tables, AnArchiveOfNothingReadableIsNoError) {
  ScratchDir dir;
  write_zip(dir / "empty.zip", {{"a/"}, {".hidden.csv", "a,b"}, {"x.pdf", "%PDF"}});
  // An empty list, not an exception: .hidden.csv would be a report but for the dot at its start.
  EXPECT_TRUE(tables((dir / "empty.zip").string()).empty());
}

TEST(Tables, GzipIsUnpackedWhateverItHolds) {
  ScratchDir dir;
  // Two gzip members: both are read.
  write_bytes(dir / "Pages.CSV.GZ", gzip_member("Page,Clicks\n") + gzip_member("/a,1\n"));
  std::vector<Table> ts = tables((dir / "Pages.CSV.GZ").string());
  // The ending is recognised in capitals too, and just that ending is cut off; the rest keeps its
  // case.
  ASSERT_EQ(names_of(ts), std::vector<std::string>{"Pages.CSV"});
  // The header comes from the first gzip member and the row from the second, so a reader that
  // stopped after one would give a single row.
  EXPECT_EQ(ts[0].rows.size(), 2u);

  write_zip(dir / "inner.zip", {{"one.csv", "a,b\n"}, {"two.csv", "c,d\n"}});
  // What comes out of gzip is judged anew by its bytes, so this zip is opened, unlike a zip inside
  // a zip.
  write_bytes(dir / "Report.zip.gz", gzip_member(read_bytes(dir / "inner.zip")));
  EXPECT_EQ(names_of(tables((dir / "Report.zip.gz").string())),
            (std::vector<std::string>{"one.csv", "two.csv"}));

  write_bytes(dir / "plain.gz", "a,b\n");  // named .gz but not gzip: kept whole
  EXPECT_EQ(names_of(tables((dir / "plain.gz").string())), std::vector<std::string>{"plain.gz"});
}

TEST(Tables, TheContentDecidesNotTheName) {
  ScratchDir dir;
  write_bytes(dir / "sheet.xlsx", "Page,Clicks\n/a,1\n");
  // Two rows show that the text was split as CSV in spite of the .xlsx name.
  EXPECT_EQ(tables((dir / "sheet.xlsx").string())[0].rows.size(), 2u);
  std::filesystem::copy_file(std::string(DATAIMPORT_FIXTURES) + "/pages-openpyxl.xlsx",
                             dir / "book.csv");
  // The workbook is recognised under a .csv name, and the tables keep that name, followed by an
  // angle sign and the sheet's name.
  EXPECT_EQ(
      names_of(tables((dir / "book.csv").string())),
      (std::vector<std::string>{"book.csv \xE2\x80\xBA Notes", "book.csv \xE2\x80\xBA Pages"}));
}

TEST(Tables, ExcelNinetySevenIsRefusedWithItsSentence) {
  ScratchDir dir;
  // The name says CSV, so the refusal can rest only on the eight bytes at the start.
  write_bytes(dir / "old.csv", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + "rest");
  EXPECT_EQ(error_of([&] { tables((dir / "old.csv").string()); }),
            "old.csv is an Excel 97 workbook (.xls), which Zelto does not read: save it as .xlsx "
            "or CSV, or export CSV.");
}

TEST(Tables, JsonThatIsNoClarityExportIsText) {
  ScratchDir dir;
  write_bytes(dir / "numbers.json", "[1,2]");
  // Valid JSON, but a list of numbers and not of objects, so it is cut at its comma like any CSV
  // line.
  EXPECT_EQ(texts_of(tables((dir / "numbers.json").string())[0]),
            (std::vector<std::vector<std::string>>{{"[1", "2]"}}));
  write_bytes(dir / "clarity.json", "[{\"URL\": \"https://example.com/\", \"Dead clicks\": 3}]");
  // The keys of the object become the header row, and the number 3 becomes the text "3".
  EXPECT_EQ(texts_of(tables((dir / "clarity.json").string())[0]),
            (std::vector<std::vector<std::string>>{{"URL", "Dead clicks"},
                                                   {"https://example.com/", "3"}}));
}

TEST(Tables, ZipSignatureWithoutAnArchiveIsDamaged) {
  ScratchDir dir;
  // Four bytes that open a member's header, with nothing behind them: enough to be taken for a
  // zip, too little to be read as one.
  write_bytes(dir / "cut.zip", "PK\x03\x04");
  EXPECT_NE(error_of([&] {
              tables((dir / "cut.zip").string());
            }).find("cut.zip begins like a zip archive but cannot be read as one"),
            std::string::npos);
  // The end record alone is no archive start: read as text.
  write_bytes(dir / "end.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  // These 4 + 18 = 22 bytes are a complete end record, which is all that an empty zip consists of.
  // They still give one table of text and no error.
  EXPECT_EQ(tables((dir / "end.zip").string()).size(), 1u);
}

TEST(Tables, ADamagedMemberIsNamed) {
  ScratchDir dir;
  std::string text(4000, 'x');
  // Plain x's would pack into a few dozen bytes; breaking the run at every seventh place keeps the
  // packed data long enough to reach the offsets damaged below.
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  write_zip(dir / "bad.zip", {{"Pages.csv", text}});
  std::string bytes = read_bytes(dir / "bad.zip");
  // A member's header takes 30 bytes and the name Pages.csv 9 more, so packed data cannot start
  // before offset 39. XOR with a value other than zero is sure to change the byte.
  bytes[60] = static_cast<char>(bytes[60] ^ 0x55);  // inside the deflated data
  bytes[70] = static_cast<char>(bytes[70] ^ 0x55);
  write_bytes(dir / "bad.zip", bytes);
  std::string said = error_of([&] { tables((dir / "bad.zip").string()); });
  // Damage may show as a broken stream or as a wrong checksum, so the test asks for the two names
  // and leaves the rest of the sentence open.
  EXPECT_NE(said.find("Pages.csv in bad.zip"), std::string::npos) << said;
}

TEST(Tables, AnEncryptedMemberIsNamed) {
  ScratchDir dir;
  // The third text of the member is its password. write_zip returns false where libzip lacks
  // encryption, and the test is then skipped, not failed.
  if (!write_zip(dir / "locked.zip", {{"Pages.csv", "Page,Clicks\n", "secret"}})) {
    GTEST_SKIP() << "libzip cannot encrypt on this machine";
  }
  EXPECT_EQ(error_of([&] { tables((dir / "locked.zip").string()); }),
            "Pages.csv in locked.zip is protected by a password, which Zelto does not read: "
            "unpack it yourself and choose the file inside.");
}

TEST(Tables, BombsAreRefusedWithinTheCaps) {
  ScratchDir dir;
  const Limits small{.max_bytes = 8 << 20, .ratio_floor = 1 << 20, .max_ratio = 200};
  // 16 MiB of one character is twice the cap and packs to far less than a 200th, so either bound
  // can stop it; the sentence names both.
  const std::string zeros(16 << 20, '0');
  write_zip(dir / "bomb.zip", {{"Pages.csv", zeros}});
  std::string said = error_of([&] { tables((dir / "bomb.zip").string(), small); });
  EXPECT_NE(said.find("Pages.csv in bomb.zip unpacks to more than 8 MiB in all, or to more "
                      "than 200 times its packed size"),
            std::string::npos)
      << said;
  // The same content as a bare gzip stream: there is no member, so the message names the file
  // itself.
  write_bytes(dir / "bomb.csv.gz", gzip_member(zeros));
  said = error_of([&] { tables((dir / "bomb.csv.gz").string(), small); });
  EXPECT_NE(said.find("bomb.csv.gz unpacks to more than"), std::string::npos) << said;

  // Members that pack poorly but pass the cap together, in lines of cells
  // a report may hold.
  std::string noise;
  // A fixed seed gives the same noise on each run.
  std::uint32_t x = 1;
  for (int i = 0; i < (3 << 20); ++i) {
    x = x * 1103515245u + 12345u;
    // A line break after every 999 letters keeps the cells short, so that the cap on bytes is what
    // stops the reading, not the bound on one cell. Random letters pack to little less than their
    // size, so the ratio plays no part either.
    noise.push_back(i % 1000 == 999 ? '\n' : static_cast<char>('a' + (x >> 16) % 26));
  }
  // Three members of 3 MiB: the first two make 6 MiB and pass, the third brings the sum to 9 and
  // is the one named.
  write_zip(dir / "many.zip", {{"a.csv", noise}, {"b.csv", noise}, {"c.csv", noise}});
  said = error_of([&] { tables((dir / "many.zip").string(), small); });
  EXPECT_NE(said.find("c.csv in many.zip unpacks to more than 8 MiB in all"), std::string::npos)
      << said;
}

TEST(Tables, TooManyCellsAreRefusedBeforeTheyAreMade) {
  ScratchDir dir;
  std::string many = "Page,Clicks,Impressions,CTR,Position\n";
  // With the header this makes 2,000 rows of five cells, 10,000 in all: one more than the first
  // cap allows, one fewer than the second.
  for (int i = 1; i < 2000; ++i) many += "a,b,c,d,e\n";
  write_bytes(dir / "many.csv", many);
  const Limits few{.max_cells = 9999};
  EXPECT_EQ(error_of([&] { tables((dir / "many.csv").string(), few); }),
            "many.csv holds more than 9,999 cells, more than Zelto reads in one report: export a "
            "shorter period or fewer columns.");
  EXPECT_EQ(tables((dir / "many.csv").string(), {.max_cells = 10001})[0].rows.size(), 2000u);
  // Under no header row Zelto knows, only the lines it is looked for in are kept.
  write_bytes(dir / "many.csv", many.substr(many.find('\n') + 1));
  const std::vector<Table> headless = tables((dir / "many.csv").string(), {.max_cells = 10001});
  // 1,999 rows are left in the file, and the table keeps just the window in which a header is
  // looked for.
  EXPECT_EQ(headless[0].rows.size(), kHeaderWindow);
  // The flag tells a table cut short for want of a header from one that really is that short.
  EXPECT_TRUE(headless[0].headless);
  std::string book = read_bytes(std::string(DATAIMPORT_FIXTURES) + "/pages-openpyxl.xlsx");
  EXPECT_NE(error_of([&] {
              // The cap holds for workbooks too: the Pages sheet alone, blanks included, has 7 + 7
              // + 7 + 5 = 26 cells.
              xlsx_tables(book, "pages.xlsx", {.max_cells = 20});
            }).find("pages.xlsx holds more than 20 cells"),
            std::string::npos);
}

TEST(Tables, ALargeFileIsRefusedBeforeItIsRead) {
  ScratchDir dir;
  write_bytes(dir / "big.csv", std::string(2 << 20, 'a'));
  // The bound on unpacked data also bounds a plain file. The sentence gives the limit, not the
  // size of the file.
  std::string said = error_of([&] { tables((dir / "big.csv").string(), {.max_bytes = 1 << 20}); });
  EXPECT_EQ(said,
            "big.csv is larger than 1 MiB, more than Zelto reads in one report: export a shorter "
            "period or fewer rows.");
}

// What both workbooks hold: the number 12.0 as 12, 0.125 as itself, a date
// cell with its time, an empty row dropped, a row with a value only in its
// fifth cell keeping four empty cells in front, the Empty sheet left out.
const std::vector<std::vector<std::string>> kPages = {
    {"Page", "Clicks", "Impressions", "CTR", "Position", "Day", "Doubled"},
    {"https://example.com/", "12", "100", "0.125", "2.5", "2024-01-05 00:00:00", "24"},
    {"https://example.com/a", "-3", "50", "5e-05", "1", "2024-01-06 10:20:30", "-6"},
    {"", "", "", "", "True"},
};

TEST(XlsxTables, OpenpyxlAndLibreOfficeGiveTheSameCellTexts) {
  for (const char* file : {"pages-openpyxl.xlsx", "pages-libreoffice.xlsx"}) {
    std::string bytes = read_bytes(std::string(DATAIMPORT_FIXTURES) + "/" + file);
    // The name is passed with folders in front, which must not appear in the names of the tables.
    std::vector<Table> ts = xlsx_tables(bytes, std::string("exports/2024/") + file);
    ASSERT_EQ(ts.size(), 2u) << file;
    EXPECT_EQ(ts[0].name, std::string(file) + " \xE2\x80\xBA Notes");
    EXPECT_EQ(ts[1].name, std::string(file) + " \xE2\x80\xBA Pages");
    std::vector<std::vector<std::string>> got = texts_of(ts[1]);
    // A copy for each workbook, so the blanks set for openpyxl do not reach the comparison with
    // LibreOffice.
    std::vector<std::vector<std::string>> want = kPages;
    if (std::string(file) == "pages-openpyxl.xlsx") {
      // openpyxl stores formulas without their results.
      want[1][6] = "";
      want[2][6] = "";
    }
    // Fatal, because the loop below indexes got by the length of want.
    ASSERT_EQ(got.size(), want.size()) << file;
    for (std::size_t i = 0; i < want.size(); ++i) {
      got[i].resize(want[i].size());  // LibreOffice pads short rows to the sheet's width
      EXPECT_EQ(got[i], want[i]) << file << " row " << i;
    }
    // The text of this cell would be read as 125, so 0.125 proves that the number came along with
    // it.
    EXPECT_EQ(num(ts[1].rows[1][3]), 0.125) << "a number cell keeps its number";
  }
}

TEST(XlsxTables, AWorkbookInsideAZipIsNamedByItsMember) {
  ScratchDir dir;
  std::string book = read_bytes(std::string(DATAIMPORT_FIXTURES) + "/pages-openpyxl.xlsx");
  // A workbook is a zip itself, yet it is opened here where another archive would be passed over.
  // Export.csv comes first because a capital E sorts before the small e of exports.
  write_zip(dir / "exports.zip", {{"exports/2024/perf.xlsx", book}, {"Export.csv", "a,b\n"}});
  EXPECT_EQ(names_of(tables((dir / "exports.zip").string())),
            (std::vector<std::string>{"Export.csv", "perf.xlsx \xE2\x80\xBA Notes",
                                      "perf.xlsx \xE2\x80\xBA Pages"}));
}

}  // namespace
}  // namespace zelto::dataimport
