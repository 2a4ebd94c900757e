// Random and mutated bytes: the readers must answer or refuse with a
// ParseError, never crash or throw anything else.
#include <gtest/gtest.h>

#include <random>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/text.h"

namespace zelto {
namespace {

const std::vector<std::string> kSeeds = {
    R"({"a": [1, 2.5, -3e10, true, false, null], "b": {"c": "d\u00e9\ud83d\ude00"}})",
    "[NaN, Infinity, -Infinity, 1e999, \"\\ud800\", \"x\"]",
    "{\"k\": \"caf\xc3\xa9 \xe2\x80\xa8 \xf0\x9f\x98\x80\"}\n",
    "[[[[{}]]], \"\\n\\t\\\\\\\"\", 0, -0, 18446744073709551615]",
};

const std::vector<std::string> kInserts = {"NaN", "-",    "Infinity",     "\\u",  "\\ud800",
                                           "\"",  "\xc3", "\xed\xa0\x80", "\r\n", "e999",
                                           "[",   "}",    "\\",           ","};

std::string mutate(std::string s, std::mt19937& random) {
  std::uniform_int_distribution<int> kind(0, 4);
  const int steps = 1 + static_cast<int>(random() % 4);
  for (int step = 0; step < steps; ++step) {
    const std::size_t at = s.empty() ? 0 : random() % (s.size() + 1);
    switch (kind(random)) {
      case 0:
        if (at < s.size()) s[at] = static_cast<char>(random());
        break;
      case 1:
        s.insert(at, kInserts[random() % kInserts.size()]);
        break;
      case 2:
        s = s.substr(0, at);
        break;
      case 3:
        if (at < s.size()) s.erase(at, 1 + random() % 3);
        break;
      default:
        s.insert(at, s.substr(at / 2, at - at / 2));
        break;
    }
  }
  return s;
}

std::vector<std::string> samples() {
  std::mt19937 random(1234);
  std::vector<std::string> out;
  for (int i = 0; i < 3000; ++i) out.push_back(mutate(kSeeds[i % kSeeds.size()], random));
  for (int i = 0; i < 2000; ++i) {
    std::string s(random() % 40, '\0');
    for (char& c : s) c = static_cast<char>(random());
    out.push_back(s);
  }
  return out;
}

TEST(Robustness, LoadsAnswersOrRefusesWithParseError) {
  int parsed = 0;
  for (const std::string& text : samples()) {
    try {
      const Json value = loads(text);
      dumps(value);
      dumps(value, {.indent = 2, .ensure_ascii = false});
      ++parsed;
    } catch (const ParseError&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "unexpected " << typeid(e).name() << ": " << e.what();
    }
  }
  EXPECT_GT(parsed, 0);  // some mutations stay valid
}

TEST(Robustness, TextFunctionsAcceptAnyBytes) {
  for (const std::string& bytes : samples()) {
    const std::string repaired = repair_utf8(bytes);
    ASSERT_TRUE(is_valid_utf8(repaired));
    EXPECT_EQ(code_points(bytes), code_points(repaired));
    EXPECT_EQ(from_u32(to_u32(bytes)), repaired);
    std::string joined;
    for (const std::string& line : splitlines(bytes, true)) joined += line;
    EXPECT_EQ(joined, bytes);
    strip(bytes);
    split_whitespace(bytes);
    EXPECT_TRUE(is_valid_utf8(lower(bytes)));
    EXPECT_TRUE(is_valid_utf8(casefold(bytes)));
  }
}

// Arrays and objects `depth` deep, one inside the other, around `inner`.
std::string nested(int depth, bool objects = false, std::string_view inner = "1") {
  std::string s;
  for (int i = 0; i < depth; ++i) s += objects ? "{\"a\": " : "[";
  s += inner;
  for (int i = 0; i < depth; ++i) s += objects ? "}" : "]";
  return s;
}

// Every reader stops at one bound: text nested within it reads, text past
// it is refused before a value is built (300,000 levels once ran the stack
// out in the code that copied the value), and brackets inside strings are
// no nesting.
TEST(Robustness, NestingPastTheBoundIsRefusedByEveryReader) {
  struct Case {
    std::string text;
    bool reads;
    const char* what;
  } cases[] = {
      {nested(kJsonMaxDepth), true, "arrays at the bound"},
      {nested(kJsonMaxDepth, true), true, "objects at the bound"},
      {nested(kJsonMaxDepth + 1), false, "arrays one past it"},
      {nested(kJsonMaxDepth + 1, true), false, "objects one past it"},
      {nested(kJsonMaxDepth - 1, false, "[]"), true, "an empty array as the last level"},
      {nested(kJsonMaxDepth - 1, true, "{}"), true, "an empty object as the last level"},
      {nested(kJsonMaxDepth, false, "[]"), false, "an empty array one past it"},
      {nested(kJsonMaxDepth, true, "{}"), false, "an empty object one past it"},
      {nested(kJsonMaxDepth, false, "[1, {}]"), false, "an empty object beside a scalar past it"},
      {nested(300000, true), false, "objects 300,000 deep"},
      {std::string(300000, '['), false, "300,000 arrays never closed"},
      {"[\"" + std::string(2000, '[') + "\", \"" + std::string(2000, '{') + "\"]", true,
       "brackets inside strings"},
      {"[\"\\\"" + std::string(2000, '[') + "\"]", true, "brackets after an escaped quote"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(try_parse_json(c.text).is_discarded(), !c.reads) << c.what;
    auto reads = [&](auto read) {
      try {
        read(c.text);
        return true;
      } catch (const ParseError& e) {
        if (!c.reads) {
          EXPECT_NE(std::string(e.what()).find("nests deeper than 512"), std::string::npos)
              << c.what << ": " << e.what();
        }
        return false;
      }
    };
    EXPECT_EQ(reads([](const std::string& t) { return loads(t); }), c.reads) << c.what;
    EXPECT_EQ(reads([](const std::string& t) { return parse_json(t); }), c.reads) << c.what;
    EXPECT_EQ(reads([](const std::string& t) { return parse_json(t, true); }), c.reads) << c.what;
  }
}

// The refusal says where: the line and column of the first bracket past
// the bound.
TEST(Robustness, TheRefusalNamesWhereTheBoundIsPassed) {
  try {
    loads("\n  " + nested(600));
    FAIL() << "read";
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The JSON text nests deeper than 512 arrays and objects at line 2, column 515; "
              "flatten the text and try again.");
  }
  EXPECT_EQ(nesting_past("[[[]]]", 2), 2u);
  EXPECT_EQ(nesting_past("[[]][[]]", 2), std::string_view::npos);
  EXPECT_EQ(nesting_past("]]][[", 2), std::string_view::npos) << "closing first lifts nothing";
}

// Writing stops with an error before the stack runs out.
TEST(Robustness, DeepNestingIsWrittenUpToALimit) {
  auto built = [](int depth) {
    Json v = Json::array();
    for (int i = 1; i < depth; ++i) v = Json::array({std::move(v)});
    return v;
  };
  const std::string fine = std::string(10000, '[') + std::string(10000, ']');
  EXPECT_EQ(dumps(built(10000)), fine);
  EXPECT_THROW(dumps(built(100000)), Error);
}

}  // namespace
}  // namespace zelto
