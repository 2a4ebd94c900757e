// Export files to rows: one table saved the ways exports arrive (UTF-16 with
// semicolons, TSV, gzip, zip) reads the same; the CSV dialect agrees with
// Python's csv module; archives that inflate past the limits stop with a
// sentence and bounded memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "../../folders/paths/scratch.h"
#include "core/json.h"
#include "core/text.h"
#include "crawl/import/import.h"

namespace zelto::import {
namespace {
namespace fs = std::filesystem;
using zelto::testing::ScratchDir;

// Binary mode keeps CR LF pairs, byte order marks and zero bytes as given. The stream is a
// temporary, so the file is flushed and closed when the statement ends and can be read on the next
// line.
void write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The command goes through the shell, so callers quote their paths. Standard output is drained to
// its end before pclose; standard error is not captured. A failing command marks the test failed,
// but the text read so far is still returned.
std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// Comparing as Json checks rows, cells and their order at once and lets a failed expectation print
// both tables.
Json as_json(const Rows& rows) {
  Json out = Json::array();
  for (const Row& row : rows) out.push_back(row);
  return out;
}

// Python's csv module on the same text, as the reference of the dialect.
Rows python_rows(const ScratchDir& dir, const std::string& text, char delimiter) {
  write(dir / "case.csv", text);
  // The script sits inside double quotes on the shell's command line, so it may use only single
  // quotes itself. newline='' stops Python from translating line ends before the csv module sees
  // them, which the CR and CR LF cases depend on.
  std::string script =
      "import csv, json, sys; csv.field_size_limit(2**30); "
      "f = open(sys.argv[1], newline='', encoding='utf-8'); "
      "print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2]))))";
  // The delimiter is quoted as well: a bare ; would end the shell command.
  std::string out = capture("/usr/bin/python3 -c \"" + script + "\" '" +
                            (dir / "case.csv").string() + "' '" + std::string(1, delimiter) + "'");
  Rows rows;
  for (const Json& row : loads(out)) rows.push_back(row.get<Row>());
  return rows;
}

TEST(CsvDialect, AgreesWithPythonCsv) {
  ScratchDir dir;
  const std::vector<std::string> cases = {
      "a,b,c\r\n1,2,3\r\n",
      "a,b\n\"x\ny\",2\n",           // a quoted line break
      "a,b\n\"x\r\ny\",2\r\n",       // CR LF inside quotes stays
      "\"he said \"\"hi\"\"\",2\n",  // doubled quotes
      "\"ab\"cd,e\n",                // text after the closing quote
      "a\"b\",c\n",                  // a quote inside an unquoted field
      " \"a\",b\n",                  // a space before the quote
      "a,b,\n,\n",                   // trailing delimiters
      "a,b\n\n\nc,d",                // empty lines, no final line end
      "a\rb\rc",                     // CR alone ends records
      "x,\"open to the end\nstill",  // a quote left open
      "caf\xC3\xA9,na\xC3\xAFve\n",
      "\"\",\"\"\"\"\n",
  };
  for (const std::string& text : cases) {
    // Every text is read with both delimiters, so the comma texts also show that a delimiter not
    // in use is plain cell text.
    for (char d : {',', ';'}) {
      EXPECT_EQ(as_json(csv_records(text, d)), as_json(python_rows(dir, text, d))) << text;
    }
  }
}

// The tab case holds three tabs against one comma over its two lines. In the quoted case the two
// semicolons inside the quotes outnumber the one comma outside them.
TEST(CsvDialect, DelimiterFromTheFirstTwoLines) {
  const std::vector<std::pair<std::string, char>> cases = {
      {"a,b;c\nd,e;f\n", ','},  // a tie goes to the comma
      {"a\tb\tc\nd,e\tf\n", '\t'},
      {"a;b\nc;d\n", ';'},
      {"a\nb\nc;d;e;f\n", ','},  // the third line does not count
      {"plain\n", ','},
      {"\"a;b;c\",d\n", ';'},  // quotes are not looked into
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(choose_delimiter(text), want) << text;
}

// A byte order mark decides first, then valid UTF-8, then Windows-1252. E9 before a space is not
// valid UTF-8, so the fourth case falls to Windows-1252, where 80 is the euro sign. 81 has no
// character there, so the last case goes back to UTF-8 and both bad bytes become U+FFFD.
TEST(TableText, EncodingsInOrder) {
  ScratchDir dir;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xEF\xBB\xBFUrl,\xC3\xA9", "Url,\xC3\xA9"},            // UTF-8 mark removed
      {std::string("\xFF\xFEU\0r\0\xE9\0", 8), "Ur\xC3\xA9"},  // UTF-16 LE
      {std::string("\xFE\xFF\0U\0r\0\xE9", 8), "Ur\xC3\xA9"},  // UTF-16 BE
      {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},            // Windows-1252
      {"caf\xE9 \x81", "caf\xEF\xBF\xBD \xEF\xBF\xBD"},        // a hole: UTF-8 replaced
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(table_text("", bytes), want);
  // After the mark, one byte is left over, half a UTF-16 unit.
  EXPECT_THROW(table_text("", std::string("\xFF\xFEU", 3)), ParseError);
  // 00 D8 is the unit D800, a high surrogate with no low one after it. The explicit length is
  // needed because the text contains a zero byte.
  EXPECT_THROW(table_text("", std::string("\xFF\xFE\x00\xD8", 4)), ParseError);
}

std::string gzip(std::string_view data) {
  std::string out(compressBound(data.size()) + 64, '\0');
  z_stream z{};
  // Window bits of 15 + 16 ask zlib for a gzip header and trailer instead of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = data.size();
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = out.size();
  // One call finishes the stream because the output was sized by compressBound, with 64 bytes to
  // spare for the larger gzip wrapper.
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Each code point becomes one two-byte unit, low byte first: U+00E9 is written E9 00. No surrogate
// pairs are made, so the input must stay at or below U+FFFF.
std::string utf16le_with_mark(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (char32_t c : to_u32(utf8)) {
    out.push_back(static_cast<char>(c & 0xff));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Builds the archive with a generated Python script, members in the order given. Bodies travel as
// hex, so any byte passes unchanged. The script is left beside the archive as make.py, and a later
// call in the same directory overwrites it.
void make_zip(const fs::path& zip,
              const std::vector<std::pair<std::string, std::string>>& members) {
  std::string script =
      "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
  for (const auto& [name, body] : members) {
    script += "z.writestr(" + dumps(Json(name)) + ", bytes.fromhex('";
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes from 80 up; a negative value would
    // index outside kHex.
    for (unsigned char c : body) {
      static constexpr char kHex[] = "0123456789abcdef";
      script.push_back(kHex[c >> 4]);
      script.push_back(kHex[c & 15]);
    }
    script += "'))\n";
  }
  script += "z.close()\n";
  write(zip.parent_path() / "make.py", script);
  capture("/usr/bin/python3 '" + (zip.parent_path() / "make.py").string() + "' '" + zip.string() +
          "'");
}

TEST(RawRows, OneTableSavedEveryWayReadsTheSame) {
  ScratchDir dir;
  const Rows want = {{"Address", "Status Code", "Title 1"},
                     {"https://example.com/", "200", "Home; caf\xC3\xA9"},
                     {"https://example.com/old", "301", "Old, \"moved\""}};
  // The row holding only spaces and a comma is absent from the wanted rows: a row of blank cells
  // is dropped.
  std::string csv =
      "Address,Status Code,Title 1\r\nhttps://example.com/,200,Home; caf\xC3\xA9\r\n"
      "  ,  \r\nhttps://example.com/old,301,\"Old, \"\"moved\"\"\"\r\n";
  std::string semicolons =
      "Address;Status Code;Title 1\r\nhttps://example.com/;200;\"Home; caf\xC3\xA9\"\r\n"
      "https://example.com/old;301;\"Old, \"\"moved\"\"\"\r\n";
  std::string tsv =
      "Address\tStatus Code\tTitle 1\nhttps://example.com/\t200\tHome; caf\xC3\xA9\n"
      "https://example.com/old\t301\t\"Old, \"\"moved\"\"\"\n";
  write(dir / "export.csv", csv);
  write(dir / "export-utf16.csv", utf16le_with_mark(semicolons));
  write(dir / "export.tsv", tsv);
  write(dir / "export.CSV.GZ", gzip(csv));
  // The __MACOSX entry ends in .csv and is larger than either table, the PDF is larger still, and
  // small.csv comes before the real export. Neither size, suffix nor position alone would find the
  // right member.
  make_zip(dir / "export.zip", {{"__MACOSX/._internal_all.csv", std::string(5000, 'x')},
                                {"exports/small.csv", "a,b\n1,2\n"},
                                {"exports/internal_all.csv", csv},
                                {"readme.pdf", std::string(9000, 'y')}});
  for (const char* name :
       {"export.csv", "export-utf16.csv", "export.tsv", "export.CSV.GZ", "export.zip"}) {
    EXPECT_EQ(as_json(raw_rows((dir / name).string())), as_json(want)) << name;
  }
  EXPECT_EQ(unpack((dir / "export.zip").string()).name, "exports/internal_all.csv");
}

// The files hold no real workbook, so the refusal has to come from the name, also under .gz. An
// .xls inside a zip does not count as a readable table.
TEST(RawRows, RefusedExportsSayWhy) {
  ScratchDir dir;
  write(dir / "report.XLS", "not read");
  write(dir / "old.xls.gz", gzip("not read"));
  make_zip(dir / "images.zip", {{"a.png", "x"}, {"b.xls", "y"}});
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c :
       {Case{"report.XLS",
             "report.XLS is an Excel 97 workbook (.xls), which Zelto does not read: "
             "open it in Excel, Numbers or LibreOffice and save it as .xlsx or CSV"},
        Case{"old.xls.gz", "old.xls.gz is an Excel 97 workbook (.xls)"},
        Case{"images.zip", "images.zip holds no CSV, TSV or Excel file"}}) {
    try {
      raw_rows((dir / c.name).string());
      ADD_FAILURE() << c.name << " was read";
    } catch (const ExportError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
  }
  // No bytes at all, or line ends alone, give no rows and no error.
  write(dir / "empty.csv", "");
  write(dir / "breaks.csv", "\n\r\n\n");
  EXPECT_TRUE(raw_rows((dir / "empty.csv").string()).empty());
  EXPECT_TRUE(raw_rows((dir / "breaks.csv").string()).empty());
}

// A cell longer than the crawler reads of a page stops the reading with a
// sentence naming the file and the cell's row and column as a spreadsheet
// shows them; a cell of exactly the bound is read.
TEST(RawRows, ACellPastTheBoundIsRefusedByItsRowAndColumn) {
  ScratchDir dir;
  const std::string over(kMaxCellChars + 1, 'z');
  std::string wide = "h";
  // 28 columns, so the last one is past Z: Z is 26, AA 27, AB 28.
  for (int i = 1; i < 28; ++i) wide += ",h";
  struct Case {
    std::string text;
    std::string place;  // empty: read
  } cases[] = {
      {"a,b,c\nx,y," + over + "\n", "row 2, column C"},
      {"a\n\"one\nline\"\n\"" + over + "\"\n", "row 3, column A"},
      {wide + "\n" + std::string(27, ',') + over, "row 2, column AB"},
      {"a,b\n1,\"" + std::string(kMaxCellChars / 2, 'q') + "\"\"" +
           std::string(kMaxCellChars / 2, 'q') + "\"\n",
       "row 2, column B"},
      {"a,b\n1," + std::string(kMaxCellChars, 'k') + "\n", ""},
  };
  for (const Case& c : cases) {
    write(dir / "long.csv", c.text);
    if (c.place.empty()) {
      Rows rows = raw_rows((dir / "long.csv").string());
      ASSERT_EQ(rows.size(), 2u);
      EXPECT_EQ(rows[1][1].size(), kMaxCellChars);
      continue;
    }
    try {
      raw_rows((dir / "long.csv").string());
      ADD_FAILURE() << c.place << " was read";
    } catch (const ExportError& e) {
      EXPECT_EQ(std::string(e.what()),
                "long.csv: the cell in " + c.place +
                    " is longer than 2,097,152 characters, more than Zelto reads in one cell, so "
                    "nothing of the file was imported; check that it is the export you meant, or "
                    "export it again.");
    }
  }
}

// Linux reports ru_maxrss in KiB. It is the peak since the process began and never falls, so
// earlier tests in the same run count too; child processes do not.
long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void expect_size_sentence(const fs::path& path) {
  try {
    unpack(path.string());
    ADD_FAILURE() << path << " was inflated whole";
  } catch (const ExportError& e) {
    std::string what = e.what();
    EXPECT_TRUE(what.starts_with(path.filename().string() + " unpacks to more than 1 GiB")) << what;
  }
}

TEST(Bombs, GzipOfTenGigabytesOfZerosStops) {
  ScratchDir dir;
  // 1024 members of 10 MiB of zeros each: 10 GiB inflated, ~10 MB packed.
  std::string member = gzip(std::string(10u << 20, '\0'));
  {
    // The block closes the stream, so the whole file is on disk before its size is checked. One
    // packed member is written 1024 times, which gzip allows, so the test itself never holds the
    // inflated data. The total passes 1 GiB in the 103rd member.
    std::ofstream out(dir / "bomb.csv.gz", std::ios::binary);
    for (int i = 0; i < 1024; ++i) out << member;
  }
  ASSERT_LT(fs::file_size(dir / "bomb.csv.gz"), 20u << 20);
  expect_size_sentence(dir / "bomb.csv.gz");
  // Well below 1 GiB, so holding the output up to that limit before stopping would fail here.
  EXPECT_LT(peak_rss_mib(), 400);
}

TEST(Bombs, ZipMemberOverTheLimitStops) {
  ScratchDir dir;
  // 24 blocks of 16 MiB make 384 MiB, less than the 1 GiB the sentence names, so the stop cannot
  // rest on that size alone.
  write(dir / "make.py",
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  with z.open('internal_all.csv', 'w', force_zip64=True) as f:\n"
        "    block = bytes(1 << 24)\n"
        "    for _ in range(24): f.write(block)\n");
  capture("/usr/bin/python3 '" + (dir / "make.py").string() + "' '" + (dir / "bomb.zip").string() +
          "'");
  expect_size_sentence(dir / "bomb.zip");
  // A dense member under the ratio floor is read.
  UnpackLimits small{.max_bytes = 1u << 20, .ratio_floor = 1u << 10, .max_ratio = 2};
  make_zip(dir / "ok.zip", {{"a.csv", "a,b\n1,2\n"}});
  // The member is 8 bytes, far below the floor of 1024, so the ratio limit of 2 does not come into
  // play.
  EXPECT_EQ(*unpack((dir / "ok.zip").string(), small).content, "a,b\n1,2\n");
  EXPECT_THROW(unpack((dir / "bomb.zip").string(), small), ExportError);
}

}  // namespace
}  // namespace zelto::import
