// Networks from their text and the inside test; the date texts of a list.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "sources/ranges/ranges.h"

namespace zelto::ranges {
namespace {

TEST(ParseNetwork, ClearsHostBitsAndTakesBareAddressesAsOneAddress) {
  struct Case {
    const char* text;
    const char* network;
    int version;
  } cases[] = {
      {"192.0.2.77/24", "192.0.2.0/24", 4},
      {"192.0.2.77", "192.0.2.77/32", 4},
      {"66.249.64.0/19", "66.249.64.0/19", 4},
      {"10.1.2.3/0", "0.0.0.0/0", 4},
      {"10.255.255.255/9", "10.128.0.0/9", 4},
      {"2001:db8::1/32", "2001:db8::/32", 6},
      {"2001:DB8:0:0:8:800:200C:417A", "2001:db8::8:800:200c:417a/128", 6},
      {"2001:4860:4801:10::/64", "2001:4860:4801:10::/64", 6},
  };
  for (const auto& c : cases) {
    auto n = parse_network(c.text);
    EXPECT_EQ(n.text(), c.network) << c.text;
    EXPECT_EQ(n.version, c.version) << c.text;
  }
}

// The text has to match from its first character to its last. A missing, negative, padded or
// trailing part of the length is refused, as are a length above 32 or 128, an IPv4 address without
// exactly four parts, and a leading space.
TEST(ParseNetwork, RefusesTextsThatAreNoNetwork) {
  for (const char* text :
       {"", "abc", "192.0.2.0/", "/24", "192.0.2.0/33", "2001:db8::/129", "192.0.2.0/-1",
        "192.0.2.0/ 8", "192.0.2.0/8x", "192.0.2/24", "192.0.2.0.1/24", " 192.0.2.0/24"}) {
    EXPECT_THROW(parse_network(text), ParseError) << text;
  }
}

TEST(NetworkHolds, TestsAddressesOfTheSameVersionOnly) {
  struct Case {
    const char* network;
    const char* address;
    bool inside;
  } cases[] = {
      {"66.249.64.0/19", "66.249.66.1", true},
      {"66.249.64.0/19", "66.249.95.255", true},
      {"66.249.64.0/19", "66.249.96.0", false},
      {"66.249.64.0/19", "66.249.63.255", false},
      {"192.0.2.7", "192.0.2.7", true},
      {"192.0.2.7", "192.0.2.8", false},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"0.0.0.0/0", "2001:db8::1", false},  // another version is never inside
      {"::/0", "192.0.2.1", false},
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"2001:db8::/33", "2001:db8:8000::1", false},
      {"192.0.2.0/24", "not an address", false},
  };
  for (const auto& c : cases) {
    // holds() takes the address as text and answers false for text that is no address, so callers
    // need no handler for it.
    EXPECT_EQ(parse_network(c.network).holds(c.address), c.inside) << c.network << " " << c.address;
  }
}

TEST(ListDates, WordTheDateAsWrittenWithoutApplyingTheOffset) {
  struct Case {
    Json value;
    const char* day;
    // Unset means "not a date". day() still returns something to show for the same value, so only
    // iso() tells the two apart.
    std::optional<std::string> iso;
  } cases[] = {
      {"2024-12-09T08:00:00.000000", "December 9, 2024", "2024-12-09"},
      {"2025-03-01T23:30:00Z", "March 1, 2025", "2025-03-01"},
      {"2025-03-01T23:30:00-07:00", "March 1, 2025", "2025-03-01"},
      {"2025-01-31 00:15", "January 31, 2025", "2025-01-31"},
      {"2024-02-29", "February 29, 2024", "2024-02-29"},
      // Not dates: the text comes back as it was.
      {"2023-02-29", "2023-02-29", std::nullopt},
      {"2025-05", "2025-05", std::nullopt},
      {"2025-13-01", "2025-13-01", std::nullopt},
      {"yesterday", "yesterday", std::nullopt},
      {20250101, "20250101", std::nullopt},
      // Empty values.
      {"", "no date in the list", std::nullopt},
      {nullptr, "no date in the list", std::nullopt},
      {0, "no date in the list", std::nullopt},
      {false, "no date in the list", std::nullopt},
      {Json::array(), "no date in the list", std::nullopt},
      {Json::object(), "no date in the list", std::nullopt},
  };
  for (const auto& c : cases) {
    // 2025-03-01T23:30:00-07:00 is already March 2 in UTC, yet both functions keep March 1 as
    // written. A date must exist in the calendar: 2024-02-29 passes, 2023-02-29 comes back as
    // plain text. The number 20250101 is shown as its digits, while 0 and false count as empty.
    EXPECT_EQ(day(c.value), c.day) << c.value.dump();
    EXPECT_EQ(iso(c.value), c.iso) << c.value.dump();
  }
}

}  // namespace
}  // namespace zelto::ranges
