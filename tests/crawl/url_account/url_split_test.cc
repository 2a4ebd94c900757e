// The URL splitter against python3's urllib.parse.urlsplit, on hostile
// addresses (the demo crawl's addresses are compared in the crawl's tests).
#include <gtest/gtest.h>

#include "core/url_split.h"
#include "url_split_reference.h"

namespace zelto {
namespace {

// Runs the URL splitter over awkward addresses beside Python's urlsplit and expects no difference,
// then checks one address part by part. hostile builds the list: control characters, brackets,
// missing parts, repeated separators and very long paths.
std::vector<std::string> hostile() {
  std::vector<std::string> u = {
      "https://e.com/a b/c ",
      "  \x01\x1fhttps://e.com/x",
      "https://e.com/a\tb\r\nc?q=\t1#f\n",
      "https://e.com/%25/%2525?x=%25#%25",
      "https://e.com/a%20/?b=%20",
      "http://[::1]:8080/p?q#f",
      "http://[fe80::1%25eth0]/p",
      "http://[::ffff:1.2.3.4]/",
      "http://[1.2.3.4]/",
      "http://[::1/p",
      "http://::1]/p",
      "http://[v1.fe]/p",
      "http://[vz.fe]/p",
      "http://[]/",
      "HTTPS://E.COM/UP?Q#F",
      "mailto:a@b.c",
      "1http://x/y",
      "//e.com/no-scheme",
      "/path/only?x",
      "?just-query",
      "#just-fragment",
      "",
      "https://e.com",
      "https://e.com?q",
      "https://e.com#f?g",
      "https://user:pw@e.com:99/p;par?q=1;2#f#g",
      "https://e.com/é/ü?ß=1#ñ",
      "https://e.com/a?b?c#d#e",
      "https://e.com//double//slashes//",
      "htt p://e.com/",
      "a+b-c.d:rest",
      ":nothing",
      "https://e.com/" + std::string(4096, 'a'),
      "https://e.com/" + std::string(4096, '/') + "?" + std::string(4096, '?'),
      "https://e.com/a" + std::string(2000, ' ') + "/b",
  };
  std::string long_segments = "https://e.com";
  // The last digit runs from 0 to 9, so the 400 segments carry the escapes %20 to %29.
  for (int i = 0; i < 400; ++i) long_segments += "/seg%2" + std::to_string(i % 10);
  u.push_back(long_segments);
  return u;
}

TEST(UrlSplit, MatchesPythonOnHostileAddresses) {
  if (!testkit::have_python3()) GTEST_SKIP() << "python3 is not installed here.";
  auto urls = hostile();
  auto diffs = testkit::urlsplit_differences(urls);
  // Comparing each difference with an empty text prints it when the test fails; with no
  // differences the loop does not run.
  for (const auto& d : diffs) EXPECT_EQ(d, "");
}

TEST(UrlSplit, LeavesEscapesAndSpacesAlone) {
  // The space and tab in front are dropped, but the space at the end stays in the fragment. The
  // spaces before ? and # belong to the path and the query, and %2F and %41 are not decoded.
  UrlSplit s = url_split(" \thttps://e.com/a%2Fb c ?x=%41 #y ");
  EXPECT_EQ(s.scheme, "https");
  EXPECT_EQ(s.netloc, "e.com");
  EXPECT_EQ(s.path, "/a%2Fb c ");
  EXPECT_EQ(s.query, "x=%41 ");
  EXPECT_EQ(s.fragment, "y ");
}

}  // namespace
}  // namespace zelto
