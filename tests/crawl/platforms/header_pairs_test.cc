// Header pairs and cookie names over every header shape.
#include <gtest/gtest.h>

#include "crawl/platforms/platforms.h"

namespace zelto::platforms {
namespace {

TEST(HeaderPairs, EmptyShapesGiveEmptyLists) {
  // Null, an empty object and an empty array must all read as "no headers", giving empty lists and
  // not an Error.
  for (const Json& empty : {Json(nullptr), Json::object(), Json::array()}) {
    EXPECT_TRUE(header_pairs(empty).empty());
    EXPECT_TRUE(cookie_names(empty).empty());
  }
  EXPECT_TRUE(header_pairs(http::Headers{}).empty());
}

TEST(HeaderPairs, NamesAreLowerCasedAndValuesKeptAsReceived) {
  Pairs dict = header_pairs(loads(R"({"Content-Type": " Text/HTML; Charset=UTF-8 "})"));
  EXPECT_EQ(dict, (Pairs{{"content-type", " Text/HTML; Charset=UTF-8 "}}));
  // A value that is a JSON number comes back as its text, so 3 becomes "3".
  EXPECT_EQ(header_pairs(loads(R"([["Age", 3]])")), (Pairs{{"age", "3"}}));
}

TEST(HeaderPairs, EveryLineOfAMultiValuedCollectionInOrder) {
  http::Headers h;
  h.add("Set-Cookie", "VisitorId=1; Path=/");
  h.add("set-cookie", "_Cart = x; HttpOnly");
  h.add("SET-COOKIE", "_Cart=y");
  h.add("Cookie", "session=1");
  h.add("Set-Cookie", "bare-name ");
  h.add("Set-Cookie", "=value-only");
  h.add("Set-Cookie", "   ");
  // Six Set-Cookie lines and one Cookie line make 7; repeated names are not merged.
  EXPECT_EQ(header_pairs(h).size(), 7u);
  // A cookie's name is the trimmed, lower-cased text before "=", or the whole line without one.
  // The "=value-only" and blank lines give no name, and Cookie is not read.
  EXPECT_EQ(cookie_names(h),
            (std::vector<std::string>{"visitorid", "_cart", "_cart", "bare-name"}));
  // A dictionary holds one value per name, so at most one cookie.
  EXPECT_EQ(cookie_names(loads(R"({"Set-Cookie": "a=1", "Cookie": "b=2"})")),
            std::vector<std::string>{"a"});
}

TEST(HeaderPairs, AnEntryThatIsNotANameAndAValueFailsTheCall) {
  // In the last case the good first pair does not rescue the call.
  for (const char* bad : {R"([["a", "1", "2"]])", R"([["a"]])", R"([["ok", "1"], "x"])"}) {
    EXPECT_THROW(header_pairs(loads(bad)), Error) << bad;
    EXPECT_THROW(detect(loads(bad)), Error) << bad;
  }
}

}  // namespace
}  // namespace zelto::platforms
