// Delimited report text: odd quoting read as python3's csv.reader reads it
// (the oracle, run on the same bytes), one table saved in four encodings
// read alike, and the separator chosen from the first three sample lines.
#include <gtest/gtest.h>

#include "../../core/formats/python_oracle.h"
#include "core/json.h"
#include "sources/dataimport/dataimport.h"

namespace zelto::dataimport {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Takes the path of a JSON file with the text and the delimiter. The empty newline setting keeps
// line breaks as given, so a carriage return inside quotes reaches csv.reader unchanged. Rows with
// only blank cells are dropped because csv_rows drops them too.
constexpr const char* kOracle = R"(
import csv, io, json, sys
given = json.load(open(sys.argv[1]))
rows = [r for r in csv.reader(io.StringIO(given['text'], newline=''), delimiter=given['delimiter'])
        if any(c.strip() for c in r)]
print(json.dumps(rows))
)";

// No value means that Python gave no answer, which the test turns into a skip; an empty list of
// rows is a real answer.
std::optional<Rows> python_rows(const std::string& text, char delimiter) {
  auto out = zelto::testing::run_python(kOracle,
                                        {{"text", text}, {"delimiter", std::string(1, delimiter)}});
  if (!out) return std::nullopt;
  return out->get<Rows>();
}

// The delimiter goes to Python alone. csv_rows gets just the text and must find the same one by
// itself, so the text has to point to it.
struct QuotingCase {
  const char* text;
  char delimiter;  // the one the sample gives
  const char* why;
};

TEST(CsvRows, OddQuotingReadsAsPythonsCsvReader) {
  const QuotingCase cases[] = {
      {"a,b\n\"ab\"c,d\n", ',', "text after a closing quote joins the cell"},
      {"a,b\n\"open,quote\nto the end", ',', "a quote open at the end takes the rest"},
      {"a,b\n\"two\nlines\",x\r\n\"three\r\nlines\",y\n", ',', "line breaks inside quotes"},
      {"a,b,c\n1\n1,2,3,4\n", ',', "ragged rows"},
      {"a,b\n\n , \n,,\n1,2\n", ',', "wholly blank records dropped"},
      {"a,b\n x\"y\",\"he said \"\"hi\"\"\"\n", ',',
       "quotes inside unquoted cells, doubled quotes"},
      {" \"a\",b\n", ',', "a blank before a quote makes the cell unquoted"},
      {"a\tb\tc\n1\t\"2\t3\"\t4\n", '\t', "tabs"},
      {"a;b\n\"1;2\";3\r", ';', "semicolons and a bare carriage return"},
      {"a,b\r\n1,2", ',', "no line end at the end"},
  };
  for (const QuotingCase& c : cases) {
    std::optional<Rows> want = python_rows(c.text, c.delimiter);
    // Has to come before want is dereferenced below.
    SKIP_WITHOUT_PYTHON(want);
    EXPECT_EQ(csv_rows(c.text), *want) << c.why;
  }
}

TEST(CsvRows, OneTableInFourEncodingsGivesTheSameRows) {
  const Rows want = {{"Page", "Clicks"}, {"https://example.com/caf\xC3\xA9", "3"}};
  const std::string utf8 = "Page,Clicks\r\nhttps://example.com/caf\xC3\xA9,3\r\n";
  const std::string bom = "\xEF\xBB\xBF" + utf8;
  // E9 followed by a comma is not valid UTF-8, which sends this text on to Windows-1252.
  const std::string cp1252 = "Page,Clicks\r\nhttps://example.com/caf\xE9,3\r\n";
  std::string utf16 = "\xFF\xFE";
  // Writes the low byte first, as the mark FF FE says, so U+00E9 becomes E9 00. Two bytes are
  // enough because no character here is above FFFF. This copy has tabs, so the separator is found
  // anew after decoding.
  for (char32_t c : std::u32string(U"Page\tClicks\r\nhttps://example.com/caf\u00e9\t3\r\n")) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  EXPECT_EQ(csv_rows(utf8), want);
  EXPECT_EQ(csv_rows(bom), want);
  EXPECT_EQ(csv_rows(cp1252), want);
  EXPECT_EQ(csv_rows(utf16), want);
}

struct DecodeCase {
  std::string raw;
  std::string want;
  const char* why;
};

TEST(TextOf, TriesTheEncodingsInOrder) {
  // Once 0x81 rules out Windows-1252, the whole text is read another way, so E9 becomes a
  // replacement character too. Literals are split after a hex escape because a following c or a
  // would count as a hex digit. The big-endian text gives its length because it begins with a zero
  // byte.
  const DecodeCase cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9", "valid UTF-8 stays UTF-8"},
      {"caf\xE9", "caf\xC3\xA9", "Windows-1252 when not UTF-8"},
      {"\xEF\xBB\xBF"
       "caf\xE9",
       "\xC3\xAF\xC2\xBB\xC2\xBF"
       "caf\xC3\xA9",
       "a mark on text that is not UTF-8 becomes three characters"},
      {"a\x81\xE9", "a\xEF\xBF\xBD\xEF\xBF\xBD", "0x81 has no Windows-1252 character"},
      {"\xFE\xFF" + std::string("\0a", 2), "a", "UTF-16 big-endian by its mark"},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(text_of(c.raw), c.want) << c.why;
  EXPECT_THROW(text_of("\xFF\xFE"
                       "a"),
               Error)
      << "an odd number of UTF-16 bytes";
}

struct SeparatorCase {
  const char* text;
  const char* first_cell;  // of the last row
  const char* why;
};

TEST(CsvRows, ChoosesTheSeparatorFromThreeSampleLines) {
  // The comment lines have three commas each and would outvote the single tab if they counted. In
  // the preamble case t1 to t3 fill the sample, so the semicolons of the fourth line have no say
  // and it stays one cell.
  const SeparatorCase cases[] = {
      {"a\tb\tc,d\ne\tf\tg,h\ni\tj\tk,l\n", "i", "two tabs against one comma a line"},
      {"a;\"1,5\"\n", "a;\"1", "equal scores: the comma comes first"},
      {"one column\nvalue\n", "value", "no candidate: the comma"},
      {"# a,b,c,d\n# e,f,g,h\nx\ty\nz\tw\n", "z", "comment lines are no sample"},
      {"t1\nt2\nt3\na;b;c\n", "a;b;c", "a long preamble moves the sample away from the header"},
      {"a\fb;c\n", "a\fb", "a form feed cuts sample lines but not records"},
  };
  for (const SeparatorCase& c : cases) {
    Rows rows = csv_rows(c.text);
    // The next line needs a last row to look at.
    ASSERT_FALSE(rows.empty()) << c.why;
    EXPECT_EQ(rows.back()[0], c.first_cell) << c.why;
  }
  EXPECT_TRUE(csv_rows("").empty());
  EXPECT_TRUE(csv_rows("\n \n\t\n").empty());
}

}  // namespace
}  // namespace zelto::dataimport
