// json.loads: what it accepts and refuses, compared with python3, and the
// sentence its errors carry.
#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "core/json.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;
using testing::visible;

// Python reads these from bytes; each either parses (and is written back
// with json.dumps) or fails.
const std::vector<std::string> kTexts = {
    // Numbers at the edge of the grammar.
    "01",
    "1.",
    ".5",
    "-",
    "+1",
    "1e",
    "1e+",
    "--1",
    "-0",
    "0e0",
    "1E-2",
    "1e999",
    "-1e999",
    "01e999",
    "1.e999",
    "1e-999",
    "[1e400, 2]",
    "123456789012345678",
    // Python's non-finite words, alone and misused.
    "NaN",
    "-Infinity",
    "Infinity",
    "[NaN,Infinity,-Infinity]",
    "{\"a\":NaN}",
    "-NaN",
    "[-NaN]",
    "NaNa",
    "[1NaN]",
    "[NaN1]",
    "[Infinity1]",
    "InfinityX",
    "nan",
    "infinity",
    "[ NaN ]",
    "{NaN: 1}",
    "\"NaN\"",
    "[\"Infinity\", NaN]",
    // Structure.
    "[1,]",
    "{\"a\":1,}",
    "{\"a\" 1}",
    "[1 2]",
    "[1] x",
    "1 2",
    "{}{}",
    "[",
    "]",
    "",
    " ",
    " \n 1 \n",
    "\t[\r\n]\t",
    "{\"a\":{\"b\":[{}]}}",
    "[[[[[[[[[[1]]]]]]]]]]",
    "{\"a\":1,\"a\":2}",
    // Literals and strings.
    "true",
    "tru",
    "nul",
    "null x",
    "\"\\x\"",
    "\"\t\"",
    "\"\\u00zz\"",
    "\"\\ud83d\\ude00\"",
    "\"\\u00e9\\n\\/\"",
    "\"unterminated",
    "\"\xff\"",
    "\"caf\xc3\xa9\"",
    "\xef\xbb\xbf[1]",
    "'single'",
    "[true,false,null]",
};

TEST(JsonLoads, AcceptsAndRefusesWhatPythonDoes) {
  SKIP_WITHOUT_PYTHON();
  const auto expected = python_map("def f(b): return json.dumps(json.loads(b))", kTexts);
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    SCOPED_TRACE("text: " + visible(kTexts[i]));
    if (!expected[i].error.empty()) {
      EXPECT_THROW(loads(kTexts[i]), ParseError) << "python3 raised " << expected[i].error;
      continue;
    }
    try {
      EXPECT_EQ(dumps(loads(kTexts[i])), expected[i].values.at(0));
    } catch (const ParseError& e) {
      ADD_FAILURE() << "python3 reads it but loads refused: " << e.what();
    }
  }
}

TEST(JsonLoads, ReadsNonFiniteWordsAsNumbers) {
  const Json value = loads("{\"n\": NaN, \"i\": [Infinity, -Infinity], \"s\": \"NaN\"}");
  EXPECT_TRUE(std::isnan(value["n"].get<double>()));
  EXPECT_EQ(value["i"][0].get<double>(), HUGE_VAL);
  EXPECT_EQ(value["i"][1].get<double>(), -HUGE_VAL);
  EXPECT_EQ(value["s"], "NaN");
}

// Numbers after a blanked word keep their own values.
TEST(JsonLoads, KeepsNumbersAroundNonFiniteWords) {
  const Json value = loads("[1, NaN, 2.5, 1e999, -7, Infinity, 18446744073709551615]");
  EXPECT_EQ(dumps(value), "[1, NaN, 2.5, Infinity, -7, Infinity, 18446744073709551615]");
  EXPECT_TRUE(value[6].is_number_unsigned());
  EXPECT_TRUE(value[4].is_number_integer());
}

// Python keeps a lone surrogate; our strings are UTF-8, so it becomes U+FFFD.
TEST(JsonLoads, ReplacesLoneSurrogateEscapes) {
  EXPECT_EQ(loads(R"("a\ud800b")").get<std::string>(), "a\uFFFDb");
  EXPECT_EQ(loads(R"("\udc00")").get<std::string>(), "\uFFFD");
  EXPECT_EQ(loads(R"("\ud800\u0041")").get<std::string>(), "\uFFFDA");
  EXPECT_EQ(loads(R"("\\ud800")").get<std::string>(), "\\ud800");
  EXPECT_EQ(loads(R"("\ud83d\ude00")").get<std::string>(), "\U0001F600");
}

TEST(JsonLoads, KeepsKeyOrderAndLastDuplicate) {
  EXPECT_EQ(dumps(loads(R"({"z": 1, "a": 2, "z": 3})")), R"({"z": 3, "a": 2})");
}

struct ErrorCase {
  const char* text;
  const char* where;
};

// Line and column count characters from 1, so a reader can find the fault.
const ErrorCase kErrorCases[] = {
    {"[1,]", "line 1, column 4"},
    {"{\n  \"a\": 1,\n  \"b\": ]\n}", "line 3, column 8"},
    {"[\"é\", ?]", "line 1, column 7"},
    {"[1] x", "line 1, column 5"},
};

TEST(JsonLoads, ErrorNamesLineAndColumnInASentence) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(c.text);
    try {
      loads(c.text);
      ADD_FAILURE() << "no error";
    } catch (const ParseError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.where), std::string::npos) << message;
      EXPECT_EQ(message.rfind("The JSON text is not valid", 0), 0u) << message;
      EXPECT_EQ(message.back(), '.') << message;
    }
  }
}

}  // namespace
}  // namespace zelto
