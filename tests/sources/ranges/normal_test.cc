// Operators' answers in the stored form, and the answers refused.
#include <gtest/gtest.h>

#include <regex>

#include "core/errors.h"
#include "sources/ranges/ranges.h"

namespace zelto::ranges {
namespace {

// The second bing entry keeps "not a network" because a filled ipv4Prefix is the one that gets
// checked, the same precedence nets() uses when reading. Routing entries are rebuilt instead of
// copied, so "timelines" disappears.
TEST(Normal, StoresTheOperatorsEntriesUnchanged) {
  struct Case {
    const char* list;
    const char* raw;
    const char* stored;
  } cases[] = {
      // Other members dropped; entries kept with everything they carry,
      // host bits and both prefixes included.
      {"bing",
       R"({"creationTime": "2025-01-02T03:04:05.000000", "syncToken": "1",
           "prefixes": [{"ipv4Prefix": "157.55.39.77/24", "note": "x"},
                        {"ipv4Prefix": "192.0.2.0/24", "ipv6Prefix": "not a network"}]})",
       R"({"creationTime":"2025-01-02T03:04:05.000000","prefixes":[{"ipv4Prefix":"157.55.39.77/24","note":"x"},{"ipv4Prefix":"192.0.2.0/24","ipv6Prefix":"not a network"}]})"},
      {"anthropic", R"({"creationTime": 17, "prefixes": [{"ipv6Prefix": "2001:db8::/32"}]})",
       R"({"creationTime":17,"prefixes":[{"ipv6Prefix":"2001:db8::/32"}]})"},
      // Routing data: the colon decides the key; the end time is the date.
      {"meta-as32934",
       R"({"data": {"query_endtime": "2025-04-01T08:00:00",
                    "prefixes": [{"prefix": "31.13.24.0/21", "timelines": []},
                                 {"prefix": "2a03:2880::/32"}]}})",
       R"({"creationTime":"2025-04-01T08:00:00","prefixes":[{"ipv4Prefix":"31.13.24.0/21"},{"ipv6Prefix":"2a03:2880::/32"}]})"},
  };
  for (const auto& c : cases) {
    // Comparing the dumped text also pins the types: the creationTime 17 must remain a number and
    // not become a string.
    EXPECT_EQ(normal(c.list, c.raw).dump(), c.stored) << c.list;
  }
}

TEST(Normal, TakesPrefixesUpToTheWidestAnOperatorPublishes) {
  struct Case {
    const char* prefix;
    bool taken;
  } cases[] = {
      {"10.0.0.0/8", true}, {"10.0.0.0/7", false}, {"0.0.0.0/0", false}, {"2001::/16", true},
      {"2001::/15", false}, {"::/0", false},       {"192.0.2.1", true},  {"2001:db8::1", true},
  };
  for (const auto& c : cases) {
    // The IPv6 texts go under ipv4Prefix as well, so the limit has to follow the version of the
    // parsed network and not the key.
    std::string raw = std::string(R"({"prefixes": [{"ipv4Prefix": ")") + c.prefix + "\"}]}";
    bool taken = true;
    try {
      normal("bing", raw);
    } catch (const ParseError& e) {
      taken = false;
      // The message must quote the prefix and say it is too wide. A ParseError raised for another
      // reason fails here instead of passing as the expected refusal.
      EXPECT_NE(std::string(e.what()).find(std::string("the prefix ") + c.prefix + ", wider"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(taken, c.taken) << c.prefix;
  }
}

TEST(Normal, DatesAnAnswerWithoutATimeNow) {
  // Whole seconds and a written-out +00:00: neither a fraction nor a "Z" matches this pattern.
  const std::regex stamp(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\+00:00)");
  // Absent, empty and null all count as no time and are replaced by the current one. Any other
  // value is not necessarily a date: the 17 in the first test is stored as it came.
  for (const char* raw : {R"({"prefixes": [{"ipv4Prefix": "192.0.2.1"}]})",
                          R"({"creationTime": "", "prefixes": [{"ipv4Prefix": "192.0.2.1"}]})",
                          R"({"creationTime": null, "prefixes": [{"ipv4Prefix": "192.0.2.1"}]})"}) {
    auto when = normal("bing", raw)["creationTime"].get<std::string>();
    EXPECT_TRUE(std::regex_match(when, stamp)) << raw << " -> " << when;
  }
}

// One bad entry refuses the whole answer, even beside a good one, so a list is not stored with a
// gap. nets() is milder with a stored copy and skips an entry without a prefix. The routing list
// must have its own "data" wrapper and end time; the shape the other lists use is refused for it.
TEST(Normal, RefusesMalformedAnswers) {
  struct Case {
    const char* list;
    const char* raw;
    // A fragment looked for anywhere in the message, so the rest of the sentence can change
    // without breaking the test.
    const char* said;
  } cases[] = {
      {"bing", "<html>", "not valid JSON"},
      {"bing", R"({"creationTime": "2025-01-01"})", "no prefixes"},
      {"bing", R"({"prefixes": []})", "no prefixes"},
      {"bing", R"({"prefixes": [{"ipv4Prefix": "192.0.2.0/33"}]})", "not a network"},
      {"bing", R"({"prefixes": [{"ipv4Prefix": "192.0.2.0/24"}, {"other": 1}]})",
       "without an ipv4Prefix"},
      {"bing", R"({"prefixes": ["192.0.2.0/24"]})", "not an object"},
      {"meta-as32934", R"({"prefixes": [{"ipv4Prefix": "192.0.2.0/24"}]})", "\"data\""},
      {"meta-as32934", R"({"data": {"prefixes": [{"prefix": "192.0.2.0/24"}]}})",
       "\"query_endtime\""},
      {"meta-as32934", R"({"data": {"query_endtime": "x", "prefixes": []}})", "no prefixes"},
  };
  for (const auto& c : cases) {
    try {
      normal(c.list, c.raw);
      // ADD_FAILURE records the failure and normally lets the loop go on, so one wrongly accepted
      // answer does not hide the cases after it.
      ADD_FAILURE() << c.raw << " was accepted";
    } catch (const ParseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << c.raw << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace zelto::ranges
