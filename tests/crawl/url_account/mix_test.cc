// The link and resource mix of a few pages.
#include <gtest/gtest.h>

#include "crawl/url_account/url_account.h"

namespace zelto::acct {
namespace {

// Gives mix a list of links, a list of resources and a page count, and compares the Json it
// returns. mix sorts the addresses into kinds and divides the counts by the pages; parameter sets
// and broken forms are listed by themselves.
TEST(Mix, Empty) {
  EXPECT_EQ(mix({}, {}, 3),
            Json::parse(R"({"per_page": {}, "params": [], "broken": {}, "pages": 3})"));
}

TEST(Mix, CountsEachUrlOnceAndPerPage) {
  std::vector<std::string> links = {"https://e.com/a",         "https://e.com/a",
                                    "https://e.com/x.png",     "https://e.com/s?b=1&a=2",
                                    "https://e.com/s?A=3&b=4", "https://e.com/c?sid=1",
                                    "https://e.com/c?month=1", "https://e.com/d//e"};
  std::vector<std::string> resources = {"https://e.com/x.png"};
  for (int i = 0; i < 7; ++i) resources.push_back("https://e.com/i" + std::to_string(i) + ".jpg");
  Json m = mix(links, resources, 3);
  // x.png is in both lists and counts once, as a link and so as a page. With a that makes 2 / 3 =
  // 0.7, and the images are the seven .jpg files, 7 / 3 = 2.3.
  EXPECT_EQ(m["per_page"], Json::parse(R"({"pages": 0.7, "params": 0.7, "broken": 0.3,
                                          "trap": 0.7, "images": 2.3})"));
  EXPECT_EQ(m["params"], Json::parse(R"([["a&b", 2]])"));
  EXPECT_EQ(m["broken"], Json::parse(R"({"slash": 1})"));
  EXPECT_EQ(m["pages"], 3);
}

TEST(Mix, AtMostFiveParameterSetsFirstMetFirst) {
  std::vector<std::string> links;
  for (const char* p : {"f", "e", "d", "c", "b", "a"})
    links.push_back("https://e.com/?" + std::string(p));
  links.push_back("https://e.com/x?a");
  Json m = mix(links, {}, 0);
  // a occurs twice and leads; the others tie and keep the order met, so b is the sixth and drops
  // out.
  EXPECT_EQ(m["params"], Json::parse(R"([["a",2],["f",1],["e",1],["d",1],["c",1]])"));
  // With no pages the counts are given undivided.
  EXPECT_EQ(m["per_page"]["params"], 7);
  EXPECT_EQ(m["pages"], 0);
}

}  // namespace
}  // namespace zelto::acct
