// The sitemaps' lastmod days by page: the latest of a URL's days stands,
// whether the URL has a response or not, and no other URL has one.
#include <gtest/gtest.h>

#include "audit/groups/schema_markup/schema_markup.h"

namespace zelto::checks::schema_markup {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

Day on(int y, unsigned m, unsigned d) {
  return Day{year{y}, month{m}, day{d}};
}

TEST(Lastmods, KeepsTheLatestDayOfEachListedUrl) {
  auto table = std::make_shared<const AddressTable>(
      std::vector<std::string>{"https://a.test/", "https://a.test/b", "https://a.test/c"});
  Lastmods kept(table);
  kept.note("https://a.test/b", on(2024, 3, 1));
  kept.note("https://a.test/b", on(2023, 1, 1));  // earlier: the later one stands
  kept.note("https://a.test/", on(2022, 5, 5));
  kept.note("https://a.test/", on(2022, 6, 6));
  kept.note("https://a.test/ba", on(2021, 1, 1));  // no response, sorts between
  kept.note("https://a.test/ba", on(2021, 2, 1));
  struct Case {
    const char* url;
    std::optional<Day> want;
  };
  const std::vector<Case> cases = {
      {"https://a.test/b", on(2024, 3, 1)},  {"https://a.test/", on(2022, 6, 6)},
      {"https://a.test/ba", on(2021, 2, 1)}, {"https://a.test/c", std::nullopt},
      {"https://a.test/B", std::nullopt},    {"https://a.test/b/", std::nullopt},
  };
  for (const auto& c : cases) {
    const Day* got = kept.find(c.url);
    EXPECT_EQ(got ? std::optional<Day>(*got) : std::nullopt, c.want) << c.url;
  }
}

}  // namespace
}  // namespace zelto::checks::schema_markup
