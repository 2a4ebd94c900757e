// json.dumps and repr(float) against python3, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_number.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;
using testing::visible;

// Documents read by both sides, then written back with each option set.
const std::vector<std::string> kDocuments = {
    R"({"a": 1.0, "b": [1, 2], "c": {}, "d": []})",
    "\"caf\u00e9 \u2028 \u2029 \U0001F600 \u65e5\u672c \uffff \U0010FFFF\"",
    R"("\u0000\u0001\b\f\n\r\t\u001f\u007f\"\\/ \u0085")",
    R"([1e16, 1e15, 9999999999999998.0, 0.30000000000000004, -0.0, 0.0, 1e-05, 0.0001,)"
    R"( 0.00009999, 5e-324, 1.7976931348623157e308, 2.2250738585072014e-308, 123456789.123,)"
    R"( 1e22, 2.5e-7, 1E2, -1.5e300, 100.0, 0.1, 1.0])",
    "[9223372036854775807, -9223372036854775808, 18446744073709551615, 0, -0, -1]",
    R"({"z": {"y": [[], {}, [1, [2, {"x": null}]]], "a": true}, "b": false, "é": "ü"})",
    "[NaN, Infinity, -Infinity, 1e400, -1E999]",
    R"({"a": 1, "b": 2, "a": 3})",
    R"({"b": 1, "a": 2, "é": 3, "Z": 4, "😀": 5, "\uffff": 6, "": 7})",
    "[]",
    "{}",
    "\"\"",
    "null",
    "[[[[]]], {\"k\": {\"k\": {}}}]",
    // Long plain stretches broken by each kind of byte that is escaped.
    R"(["plain words\nmore \"plain\" words\\ then \u007f, then \u00e9 at the end \u00e9",)"
    R"( "\t\u0001 first", "last \ud83d\ude00"])",
};

struct OptionCase {
  const char* python;  // keyword arguments to json.dumps
  DumpOptions options;
};

const std::vector<OptionCase> kOptionCases = {
    {"", {}},
    {"indent=0", {.indent = 0}},
    {"indent=1", {.indent = 1}},
    {"indent=2", {.indent = 2}},
    {"ensure_ascii=False", {.ensure_ascii = false}},
    {"sort_keys=True", {.sort_keys = true}},
    {"separators=(',', ':')", {.compact = true}},
    {"indent=2, sort_keys=True, ensure_ascii=False",
     {.indent = 2, .ensure_ascii = false, .sort_keys = true}},
    {"indent=4, separators=(',', ' = ')", {.indent = 4, .key_separator = " = "}},
};

TEST(JsonDumps, MatchesPythonForEveryOptionSet) {
  SKIP_WITHOUT_PYTHON();
  for (const OptionCase& option_case : kOptionCases) {
    const auto expected = python_map(
        std::string("def f(b): return json.dumps(json.loads(b), ") + option_case.python + ")",
        kDocuments);
    for (std::size_t i = 0; i < kDocuments.size(); ++i) {
      SCOPED_TRACE(std::string("options: ") + option_case.python + "; document: " + kDocuments[i]);
      ASSERT_TRUE(expected[i].error.empty()) << expected[i].error;
      EXPECT_EQ(visible(dumps(loads(kDocuments[i]), option_case.options)),
                visible(expected[i].values.at(0)));
    }
  }
}

// Ill-formed UTF-8 inside a string is written as U+FFFD, as Python shows
// bytes decoded with errors="replace".
TEST(JsonDumps, RepairsInvalidUtf8LikePythonReplace) {
  SKIP_WITHOUT_PYTHON();
  const std::vector<std::string> inputs = {
      "ok\xff",           "\xc0\x80",     "\xed\xa0\x80x",    "\xe2\x82", "a\xf0\x9f\x98",
      "\xf5\x80\x80\x80", "\xe0\x80\x80", "\xf4\x90\x80\x80", "\x80\xbf", "caf\xc3\xa9\xc3",
  };
  for (const bool ascii : {true, false}) {
    const auto expected =
        python_map(std::string("def f(b): return json.dumps({b.decode('utf-8', 'replace'): "
                               "[b.decode('utf-8', 'replace')]}, ensure_ascii=") +
                       (ascii ? "True)" : "False)"),
                   inputs);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE(visible(inputs[i]));
      Json value = Json::object();
      value[inputs[i]] = Json::array({inputs[i]});
      EXPECT_EQ(visible(dumps(value, {.ensure_ascii = ascii})), visible(expected[i].values.at(0)));
    }
  }
}

double from_bits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string bytes_of(double value) {
  std::string bytes(sizeof value, '\0');
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Random bit patterns cover every exponent; the fixed values sit on the
// borders between the fixed and exponent forms.
TEST(FloatRepr, MatchesPythonRepr) {
  SKIP_WITHOUT_PYTHON();
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                1e16,
                                9999999999999998.0,
                                1e15,
                                1e-4,
                                1e-5,
                                0.0001,
                                9.9999e-5,
                                5e-324,
                                1.7976931348623157e308,
                                0.1 + 0.2,
                                1.5,
                                123456789012345678.0,
                                1e100,
                                2.0 / 3.0,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 20000; ++i) {
    const double value = from_bits(random());
    if (!std::isnan(value)) values.push_back(value);
  }
  std::uniform_real_distribution<double> exponents(-8, 20);
  for (int i = 0; i < 5000; ++i) {
    values.push_back(std::round(std::pow(10.0, exponents(random)) * 1000) / 1000);
  }
  std::vector<std::string> inputs;
  for (double value : values) inputs.push_back(bytes_of(value));
  const auto expected = python_map("def f(b): return repr(struct.unpack('<d', b)[0])", inputs);
  for (std::size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(float_repr(values[i]), expected[i].values.at(0)) << "bits of case " << i;
  }
}

TEST(JsonDumps, StrictModeRefusesNonFiniteNumbers) {
  for (double value :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(dumps(Json::array({1, value}), {.allow_nan = false}), ParseError);
  }
  EXPECT_EQ(dumps(Json::array({1.5}), {.allow_nan = false}), "[1.5]");
}

TEST(JsonDumps, RefusesBinaryValues) {
  EXPECT_THROW(dumps(Json::binary({1, 2, 3})), Error);
}

TEST(JsonDumps, WritesIntegersOfBothSignednesses) {
  Json value = Json::array(
      {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max(), 0});
  EXPECT_EQ(dumps(value), "[-9223372036854775808, 18446744073709551615, 0]");
}

TEST(JsonWholeNumber, TakesTheWholeNumbersALongLongHoldsOnly) {
  struct Case {
    const char* json;
    std::optional<long long> want;
  };
  const Case cases[] = {
      {"0", 0},
      {"-12", -12},
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", std::numeric_limits<long long>::min()},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},
      {"2.9", 2},
      {"-2.9", -2},
      {"9.2233720368547758e18", std::nullopt},
      {"-9.2233720368547758e18", std::numeric_limits<long long>::min()},
      {"1e300", std::nullopt},
      {"NaN", std::nullopt},
      {"-Infinity", std::nullopt},
      {"\"12\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"[1]", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(whole_number(loads(k.json)), k.want) << k.json;
}

}  // namespace
}  // namespace zelto
