// repr() of text and the dict line, against python3 byte for byte.
#include <gtest/gtest.h>

#include "core/json.h"
#include "core/py_literal.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;

const std::vector<std::string> kTexts = {
    "",
    "plain",
    "it's",           // double quotes
    "say \"hi\"",     // single quotes, double kept
    "both ' and \"",  // single quotes, single escaped
    "back\\slash",
    "tab\tline\nreturn\r",
    std::string("nul\0bell\x07", 9),
    "del\x7f",
    "caf\xc3\xa9 \xe2\x82\xac",  // printable outside ASCII stays
    "nbsp\xc2\xa0",              // a separator: \xa0
    "soft\xc2\xad hyphen",       // a format character: \xad
    "zero\xe2\x80\x8bwidth",     // U+200B
    "line\xe2\x80\xa8sep",       // U+2028
    "private\xee\x80\x80",       // U+E000
    "astral\xf0\x9f\x98\x80",    // an emoji is printable
    "tag\xf3\xa0\x80\x81",       // U+E0001, a format character: \U000e0001
};

TEST(PyLiteral, ReprMatchesPython) {
  SKIP_WITHOUT_PYTHON();
  auto expected = python_map("def f(b): return repr(b.decode('utf-8'))", kTexts);
  ASSERT_EQ(expected.size(), kTexts.size());
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    ASSERT_EQ(expected[i].values.size(), 1u);
    EXPECT_EQ(py_repr(kTexts[i]), expected[i].values[0]) << testing::visible(kTexts[i]);
  }
}

// JSON texts whose decoded values make the literal notation's hard cases:
// quote choice, escapes, printable by category, True/False/None, shortest
// floats on both sides of the exponent bounds, nesting and member order.
const std::vector<std::string> kJsonValues = {
    R"("it's")",
    R"("say \"hi\" it's")",
    R"("tab\tnl\nnul\u0000 \u00a0 \u200b \u2028 \ue000 \ud83d\ude00 \udb40\udc01")",
    R"("caf\u00e9")",
    "true",
    "false",
    "null",
    "40",
    "-7",
    "40.0",
    "40.712800",
    "0.00001",
    "0.0001",
    "1e16",
    "9999999999999998.0",
    "-0.0",
    "1.5e300",
    "123456789012345678",
    R"([1, "a", null, [true, 2.5], {}])",
    R"({"@id": "https://schema.org/Monday", "n": {"b": 1, "a": [0.1]}})",
    "[]",
};

TEST(PyLiteral, JsonLiteralMatchesPython) {
  SKIP_WITHOUT_PYTHON();
  auto reprs =
      python_map("import json\ndef f(b): return repr(json.loads(b.decode('utf-8')))", kJsonValues);
  auto strs =
      python_map("import json\ndef f(b): return str(json.loads(b.decode('utf-8')))", kJsonValues);
  ASSERT_EQ(reprs.size(), kJsonValues.size());
  for (std::size_t i = 0; i < kJsonValues.size(); ++i) {
    Json v = loads(kJsonValues[i]);
    ASSERT_EQ(reprs[i].values.size(), 1u) << kJsonValues[i];
    EXPECT_EQ(py_literal(v), reprs[i].values[0]) << kJsonValues[i];
    EXPECT_EQ(py_text(v), strs[i].values[0]) << kJsonValues[i];
  }
}

TEST(PyLiteral, DictLine) {
  EXPECT_EQ(py_dict({}), "{}");
  EXPECT_EQ(py_dict({{"source_feed", {.kind = PyValue::Text, .text = "feed.xml: 12 products"}},
                     {"n", {.kind = PyValue::Int, .i = 3}},
                     {"gone", {}},
                     {"r", {.kind = PyValue::Float, .f = 2}}}),
            "{'source_feed': 'feed.xml: 12 products', 'n': 3, 'gone': None, 'r': 2.0}");
}

}  // namespace
}  // namespace zelto
