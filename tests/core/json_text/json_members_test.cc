// The members of an object as every reader places them: in document order,
// a repeated name keeping its first place and taking the last value
// ({"z": 1, "a": 2, "z": 3} reads as {"z": 3, "a": 2}), in small objects and
// in objects of thousands of members alike, at every level. python3's
// json.loads is the reference for the expected texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "python_oracle.h"

namespace zelto {
namespace {

using testing::python_map;
using testing::visible;

struct Case {
  std::string what;
  std::string text;
  std::string expected;  // dumps of the value read
};

// An object of n members "k0": 0 ... then "k0" and the last name again and
// one name more: {"k0": 0, "k1": 1, "k0": -1, "k1": -2, "k2": 2} reads as
// {"k0": -1, "k1": -2, "k2": 2}.
Case repeated_in(int n) {
  std::string text = "{";
  std::string expected = "{";
  for (int i = 0; i < n; ++i) {
    const std::string name = "\"k" + std::to_string(i) + "\"";
    text += name + ":" + std::to_string(i) + ",";
    const int value = i == 0 ? -1 : i == n - 1 ? -2 : i;
    expected += name + ": " + std::to_string(value) + ", ";
  }
  text += "\"k0\":-1,\"k" + std::to_string(n - 1) + "\":-2,\"k" + std::to_string(n) +
          "\":" + std::to_string(n) + "}";
  expected += "\"k" + std::to_string(n) + "\": " + std::to_string(n) + "}";
  if (n == 1) expected = "{\"k0\": -2, \"k1\": 1}";
  return {"an object of " + std::to_string(n) + " members and two repeated", text, expected};
}

// The figures of n URLs as a log record keeps them, each URL's own object
// naming the same members.
Case per_url(int n) {
  std::string text = "{\"per_url\": {";
  std::string expected = text;
  for (int i = 0; i < n; ++i) {
    const std::string member = "\"/page-" + std::to_string(i) +
                               "\": {\"hits\": " + std::to_string(i) + ", \"bots\": [\"google\"]}";
    text += member + ", ";
    expected += member + (i + 1 < n ? ", " : "");
  }
  text += "\"/page-7\": {\"hits\": -7, \"hits\": -8}}, \"urls\": " + std::to_string(n) + "}";
  expected += "}, \"urls\": " + std::to_string(n) + "}";
  const std::string old_member = "\"/page-7\": {\"hits\": 7, \"bots\": [\"google\"]}";
  expected.replace(expected.find(old_member), old_member.size(), "\"/page-7\": {\"hits\": -8}");
  return {"a record of " + std::to_string(n) + " URLs, one repeated", text, expected};
}

std::vector<Case> cases() {
  std::vector<Case> all = {
      {"a repeated name", R"({"z": 1, "a": 2, "z": 3})", R"({"z": 3, "a": 2})"},
      {"three times", R"({"a": 1, "b": 2, "a": 3, "a": 4})", R"({"a": 4, "b": 2})"},
      {"an empty name", R"({"": 1, "x": 2, "": 3})", R"({"": 3, "x": 2})"},
      {"names equal once unescaped", R"({"\u0061": 1, "b": 2, "a": 3})", R"({"a": 3, "b": 2})"},
      {"an object replaced by a number", R"({"a": {"x": 1}, "b": 2, "a": 3})",
       R"({"a": 3, "b": 2})"},
      {"a number replaced by an object", R"({"a": 1, "b": 2, "a": {"x": [1, {"y": 2}]}})",
       R"({"a": {"x": [1, {"y": 2}]}, "b": 2})"},
      {"an object replaced by an object", R"({"a": {"x": 1, "y": 2}, "a": {"y": 3}})",
       R"({"a": {"y": 3}})"},
      {"the same names at each level", R"({"a": {"a": {"a": 1, "a": 2}, "a": 3}, "b": {"a": 4}})",
       R"({"a": {"a": 3}, "b": {"a": 4}})"},
      {"objects in an array", R"([{"a": 1, "a": 2}, {"a": 3}, {}, {"b": 1, "a": 2, "b": 3}])",
       R"([{"a": 2}, {"a": 3}, {}, {"b": 3, "a": 2}])"},
      {"a repeat after a nested object", R"({"a": 1, "n": {"a": 9, "b": 8}, "a": 2})",
       R"({"a": 2, "n": {"a": 9, "b": 8}})"},
  };
  for (int n : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 64, 1000, 5000})
    all.push_back(repeated_in(n));
  all.push_back(per_url(100));
  all.push_back(per_url(3000));
  return all;
}

const std::vector<std::pair<const char*, std::function<Json(const std::string&)>>> kReaders = {
    {"loads", [](const std::string& t) { return loads(t); }},
    {"try_parse_json", [](const std::string& t) { return try_parse_json(t); }},
    {"parse_json", [](const std::string& t) { return parse_json(t); }},
    {"parse_json lenient", [](const std::string& t) { return parse_json(t, true); }},
};

TEST(JsonMembers, EveryReaderPlacesMembersAsPythonDoes) {
  for (const Case& c : cases()) {
    for (const auto& [name, read] : kReaders) {
      SCOPED_TRACE(std::string(name) + ", " + c.what);
      try {
        const Json value = read(c.text);
        ASSERT_FALSE(value.is_discarded());
        EXPECT_EQ(dumps(value), c.expected);
      } catch (const ParseError& e) {
        ADD_FAILURE() << "refused: " << e.what();
      }
    }
  }
}

// The expected texts are what python3 reads.
TEST(JsonMembers, TheExpectedTextsArePythons) {
  SKIP_WITHOUT_PYTHON();
  std::vector<std::string> texts;
  for (const Case& c : cases()) texts.push_back(c.text);
  const auto python = python_map("def f(b): return json.dumps(json.loads(b))", texts);
  const std::vector<Case> all = cases();
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(all[i].what + ": " + visible(all[i].text.substr(0, 200)));
    ASSERT_TRUE(python[i].error.empty()) << python[i].error;
    EXPECT_EQ(python[i].values.at(0), all[i].expected);
  }
}

// An object of 2,001 members, two of them repeated: each member is found by
// its name, and the first and last stay where the text put them.
TEST(JsonMembers, MembersOfABigObjectAreFoundByName) {
  const Case c = repeated_in(2000);
  for (const auto& [name, read] : kReaders) {
    SCOPED_TRACE(name);
    const Json value = read(c.text);
    ASSERT_EQ(value.size(), 2001u);
    EXPECT_EQ(value.at("k0"), -1);
    EXPECT_EQ(value.at("k1000"), 1000);
    EXPECT_EQ(value.at("k1999"), -2);
    EXPECT_EQ(value.at("k2000"), 2000);
    EXPECT_EQ(value.begin().key(), "k0");
    EXPECT_EQ(std::prev(value.end()).key(), "k2000");
  }
}

}  // namespace
}  // namespace zelto
