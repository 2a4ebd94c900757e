// round(), format(x, ".Nf") and format(n, ",") against python3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/errors.h"
#include "core/json.h"
#include "core/numbers.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;

struct RoundCase {
  double value;
  int ndigits;
};

// Ties on the exact binary value: 2.675 is stored just below 2.675.
const std::vector<RoundCase> kRoundCases = {
    {2.5, 0},        {3.5, 0},
    {-0.5, 0},       {-2.5, 0},
    {0.5, 0},        {1.5, 0},
    {2.675, 2},      {1.005, 2},
    {0.125, 2},      {0.375, 2},
    {-0.125, 2},     {12345.0, -2},
    {125.0, -1},     {135.0, -1},
    {-4.0, -1},      {150.0, -2},
    {250.0, -2},     {250.0001, -2},
    {5e-324, 323},   {5e-324, 400},
    {1e300, 5},      {1e300, -299},
    {123.456, -400}, {-123.456, -400},
    {0.1 + 0.2, 15}, {1.7976931348623157e308, -308},
    {9.5, -1},       {std::numeric_limits<double>::infinity(), 2},
    {-0.0, 3},       {99999.5, 0},
};

std::string pack(double value, std::int32_t ndigits) {
  std::string bytes(12, '\0');
  std::memcpy(bytes.data(), &value, 8);
  std::memcpy(bytes.data() + 8, &ndigits, 4);
  return bytes;
}

std::vector<RoundCase> round_cases() {
  std::vector<RoundCase> cases = kRoundCases;
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> digits(-12, 12);
  std::uniform_int_distribution<int> thousandths(-200000, 200000);
  std::uniform_real_distribution<double> exponents(-10, 25);
  for (int i = 0; i < 4000; ++i) {
    // Values with few decimals hit ties and near-ties often.
    cases.push_back({thousandths(random) / 1000.0, digits(random) % 4});
    cases.push_back({std::pow(10.0, exponents(random)), digits(random)});
  }
  return cases;
}

TEST(RoundHalfEven, MatchesPythonRound) {
  SKIP_WITHOUT_PYTHON();
  const std::vector<RoundCase> cases = round_cases();
  std::vector<std::string> inputs;
  for (const RoundCase& c : cases) inputs.push_back(pack(c.value, c.ndigits));
  const auto expected =
      python_map("def f(b):\n  x, n = struct.unpack('<di', b)\n  return repr(round(x, n))", inputs);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("round(" + float_repr(cases[i].value) + ", " + std::to_string(cases[i].ndigits) +
                 ")");
    if (!expected[i].error.empty()) {
      EXPECT_THROW(round_half_even(cases[i].value, cases[i].ndigits), Error) << expected[i].error;
    } else {
      ASSERT_EQ(float_repr(round_half_even(cases[i].value, cases[i].ndigits)),
                expected[i].values.at(0));
    }
  }
}

TEST(RoundToInt, MatchesPythonRound) {
  SKIP_WITHOUT_PYTHON();
  std::vector<double> values = {2.5,
                                3.5,
                                -0.5,
                                -1.5,
                                0.49999999999999994,
                                4503599627370497.0,
                                -9223372036854775808.0,
                                9.2233720368547748e18,
                                1e300,
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity()};
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> halves(-100000, 100000);
  for (int i = 0; i < 2000; ++i) values.push_back(halves(random) / 2.0);
  std::vector<std::string> inputs;
  for (double v : values) inputs.push_back(pack(v, 0).substr(0, 8));
  const auto expected = python_map(
      "def f(b):\n  r = round(struct.unpack('<d', b)[0])\n"
      "  if not -2**63 <= r < 2**63: raise OverflowError()\n  return str(r)",
      inputs);
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE("round(" + float_repr(values[i]) + ")");
    if (!expected[i].error.empty()) {
      EXPECT_THROW(round_to_int(values[i]), Error);
    } else {
      EXPECT_EQ(std::to_string(round_to_int(values[i])), expected[i].values.at(0));
    }
  }
}

TEST(FormatFixed, MatchesPythonFormat) {
  SKIP_WITHOUT_PYTHON();
  std::vector<RoundCase> cases = {{2.675, 2},
                                  {0.5, 0},
                                  {1.5, 0},
                                  {2.5, 0},
                                  {-0.0, 2},
                                  {-0.001, 2},
                                  {1e22, 1},
                                  {5e-324, 330},
                                  {0.125, 2},
                                  {123456.789, 0},
                                  {std::numeric_limits<double>::quiet_NaN(), 2},
                                  {-std::numeric_limits<double>::quiet_NaN(), 2},
                                  {std::numeric_limits<double>::infinity(), 1},
                                  {-std::numeric_limits<double>::infinity(), 1}};
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> thousandths(-2000000, 2000000);
  std::uniform_int_distribution<int> digits(0, 4);
  for (int i = 0; i < 3000; ++i) cases.push_back({thousandths(random) / 1000.0, digits(random)});
  std::vector<std::string> inputs;
  for (const RoundCase& c : cases) inputs.push_back(pack(c.value, c.ndigits));
  const auto expected = python_map(
      "def f(b):\n  x, n = struct.unpack('<di', b)\n  return format(x, f'.{n}f')", inputs);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(format_fixed(cases[i].value, cases[i].ndigits), expected[i].values.at(0))
        << float_repr(cases[i].value) << " with " << cases[i].ndigits << " decimals";
  }
}

TEST(FormatFixed, RefusesNegativeDecimals) {
  EXPECT_THROW(format_fixed(1.0, -1), Error);
}

TEST(FormatThousands, MatchesPythonFormat) {
  SKIP_WITHOUT_PYTHON();
  std::vector<std::int64_t> values = {0,
                                      1,
                                      -1,
                                      999,
                                      1000,
                                      -1000,
                                      999999,
                                      1000000,
                                      123456789,
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  std::mt19937_64 random(3);
  for (int i = 0; i < 500; ++i) values.push_back(static_cast<std::int64_t>(random()) >> (i % 60));
  std::vector<std::string> inputs;
  for (std::int64_t v : values) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &v, 8);
    inputs.push_back(bytes);
  }
  const auto expected =
      python_map("def f(b): return format(struct.unpack('<q', b)[0], ',')", inputs);
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(format_thousands(values[i]), expected[i].values.at(0));
  }
}

}  // namespace
}  // namespace zelto
