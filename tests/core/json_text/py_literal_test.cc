// repr() of text and the dict line, against python3 byte for byte.
#include <gtest/gtest.h>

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
