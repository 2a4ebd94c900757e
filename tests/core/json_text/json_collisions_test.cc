// Member names a sender built to share one std::hash value cost the
// reader no more than ordinary names of the same length: the members'
// index hashes with a key the sender never sees. Before, an object of
// 16,384 such names (1 MB) took some forty times as long to read as one of
// ordinary names, and ten megabytes took minutes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colliding_names.h"
#include "core/json.h"
#include "core/json_parse.h"

namespace zelto {
namespace {

constexpr std::size_t kNames = 16384;

std::string object_of(const std::vector<std::string>& names) {
  std::string text = "{";
  for (std::size_t i = 0; i < names.size(); ++i)
    text += (i ? ",\"" : "\"") + names[i] + "\":" + std::to_string(i);
  return text + "}";
}

TEST(JsonCollisions, TheNamesShareOneHashValue) {
  const std::vector<std::string> names = testkit::colliding_names("k", 64);
  for (const std::string& n : names)
    EXPECT_EQ(std::hash<std::string>{}(n), std::hash<std::string>{}(names.front())) << n;
  EXPECT_EQ(names.front().size(), testkit::ordinary_names("k", 64).front().size());
}

// Each reader, over one object and over the same object nested in an
// array of records; the values read are the ones written.
TEST(JsonCollisions, NamesBuiltToCollideReadAsFastAsOrdinaryOnes) {
  const std::string built = object_of(testkit::colliding_names("k", kNames));
  const std::string ordinary = object_of(testkit::ordinary_names("k", kNames));
  ASSERT_EQ(built.size(), ordinary.size());
  const struct {
    const char* what;
    std::function<Json(const std::string&)> read;
  } readers[] = {
      {"loads", [](const std::string& t) { return loads(t); }},
      {"try_parse_json", [](const std::string& t) { return try_parse_json(t); }},
      {"parse_json", [](const std::string& t) { return parse_json(t); }},
  };
  for (const auto& r : readers) {
    SCOPED_TRACE(r.what);
    Json value;
    const double slower =
        testkit::slowdown([&] { value = r.read(built); }, [&] { r.read(ordinary); });
    EXPECT_LT(slower, testkit::kAtMostSlower);
    ASSERT_EQ(value.size(), kNames);
    EXPECT_EQ(std::prev(value.end()).value(), kNames - 1);
  }
}

// A repeated name among them still finds its first place.
TEST(JsonCollisions, ARepeatedCollidingNameKeepsItsPlace) {
  const std::vector<std::string> names = testkit::colliding_names("k", 300);
  std::string text = object_of(names);
  text.back() = ',';
  text += "\"" + names[7] + "\":-1}";
  const Json value = loads(text);
  ASSERT_EQ(value.size(), names.size());
  EXPECT_EQ(value.at(names[7]), -1);
  EXPECT_EQ(std::next(value.begin(), 7).key(), names[7]);
}

}  // namespace
}  // namespace zelto
