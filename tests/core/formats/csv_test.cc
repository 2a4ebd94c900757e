/*
 * Checks the CSV writer, the reader and the guard that puts an apostrophe before cells a
 * spreadsheet would take for formulas. The same rows are written guarded and unguarded; Python's
 * csv module judges the unguarded bytes and reads the guarded text, then csv_parse must recover
 * both. Where no outside judge is used, fixed inputs pin down the reader's handling of odd quotes
 * and line ends.
 */
#include <gtest/gtest.h>

#include "core/csv.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// {} and {""} must stay apart in the text: the first is a blank line, the second needs written
// quotes or it would read back as {}.
const Rows kRows = {
    {"plain", "with, comma", "with \"quotes\"", "line\nbreak", "cr\rhere", "crlf\r\nend"},
    {"", "", ""},
    {""},
    {"=SUM(A1:A3)", "+1", "-5", "+1.5", "-2.5e3", "@cmd", "-x", "\tTab", "\rCR", "=1,2"},
    {"é😀", " lead and trail ", "'already", "a\"b", "\"", "1e5", ".5", "-", "+"},
    {},
    {"last"},
};

TEST(Csv, FormulaGuard) {
  struct Case {
    const char* in;
    const char* out;
  };
  // A leading sign is left alone only when the whole cell is a number: -2.5E-3 passes, while -5+A1
  // and -1e, whose exponent has no digits, get the apostrophe.
  const Case cases[] = {
      {"=SUM(A1)", "'=SUM(A1)"},
      {"+1", "+1"},
      {"-5", "-5"},
      {"+1.5", "+1.5"},
      {"-2.5E-3", "-2.5E-3"},
      {"-", "'-"},
      {"+", "'+"},
      {"-5+A1", "'-5+A1"},
      {"@here", "'@here"},
      {"\tx", "'\tx"},
      {"\rx", "'\rx"},
      {"", ""},
      {"a=b", "a=b"},
      {"-.5", "-.5"},
      {"-1e", "'-1e"},
      {"- 5", "'- 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(formula_guard(c.in), c.out) << c.in;
}

// Python's csv.writer writes the same bytes, and csv.reader reads our output
// back into the same cells.
TEST(Csv, WriterAndReaderAgreeWithPython) {
  Rows guarded;
  std::string text;
  std::string unguarded_text;
  for (const auto& row : kRows) {
    text += csv_row(row);
    unguarded_text += csv_row(row, false);
    std::vector<std::string> g;
    for (const auto& cell : row) g.push_back(formula_guard(cell));
    guarded.push_back(g);
  }
  auto expected = testing::run_python(R"PY(
import csv, io, json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
buf = io.StringIO(newline="")
csv.writer(buf).writerows(data["rows"])
read = list(csv.reader(io.StringIO(data["text"], newline="")))
print(json.dumps({"written": buf.getvalue(), "read": read}))
)PY",
                                      {{"rows", kRows}, {"text", text}});
  SKIP_WITHOUT_PYTHON(expected);
  EXPECT_EQ(unguarded_text, (*expected)["written"].get<std::string>());
  EXPECT_EQ(nlohmann::json(guarded), (*expected)["read"]);
  EXPECT_EQ(csv_parse(text), guarded);
  EXPECT_EQ(csv_parse(unguarded_text), kRows);
}

TEST(Csv, ParseLikePythonsReader) {
  // Text after a closing quote joins the cell, so "b"c reads as bc, and a quote inside an unquoted
  // cell is kept as it is.
  EXPECT_EQ(csv_parse("a,\"b\"c,d\r\n\r\nx\"y,\"\"\n"), (Rows{{"a", "bc", "d"}, {}, {"x\"y", ""}}));
  EXPECT_EQ(csv_parse("\"open"), (Rows{{"open"}}));
  EXPECT_EQ(csv_parse("a\rb\nc"), (Rows{{"a"}, {"b"}, {"c"}}));
  EXPECT_EQ(csv_parse(""), Rows{});
  EXPECT_EQ(csv_parse("a,"), (Rows{{"a", ""}}));
}

}  // namespace
}  // namespace zelto
