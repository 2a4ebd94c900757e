// The Link Score's compact structures: the graph by source gives each
// source its targets ascending without repeats however the links arrive,
// and the URL numbers keep the first number of a URL however many there
// are and however long.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "outputs/crawl_tools/link_graph.h"
#include "outputs/crawl_tools/url_ids.h"

namespace zelto::crawltools {
namespace {

using Edges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // source, target

// Every case has four nodes, 0 to 3, and both content and count are checked. In "a source read
// again later", source 0 is given 3, 1, 3, 2 in separate stretches and must come out as 1, 2, 3;
// with none for source 1, two for source 2 and one for source 3 that makes 6 links from 7 edges.
TEST(LinkGraph, EachSourceHasItsTargetsAscendingOnce) {
  struct Case {
    const char* name;
    Edges edges;
    std::vector<std::vector<std::uint32_t>> want;  // by source 0..3
    std::size_t links;
  };
  const std::vector<Case> cases = {
      {"grouped, repeats within a page",
       {{2, 3}, {2, 0}, {2, 3}, {0, 2}, {0, 1}, {0, 1}},
       {{1, 2}, {}, {0, 3}, {}},
       4},
      {"a source read again later",
       {{0, 3}, {2, 3}, {0, 1}, {3, 0}, {2, 1}, {0, 3}, {0, 2}},
       {{1, 2, 3}, {}, {1, 3}, {0}},
       6},
      {"a source back with only a repeat", {{1, 0}, {2, 0}, {1, 0}}, {{}, {0}, {0}, {}}, 2},
      {"no links", {}, {{}, {}, {}, {}}, 0},
  };
  for (const auto& c : cases) {
    // The second argument is only a hint of the room needed: zero and the full edge count, repeats
    // included, must give the same graph.
    for (std::size_t hint : {std::size_t{0}, c.edges.size()}) {
      LinkGraph graph(4, hint);
      for (const auto& [from, to] : c.edges) graph.add(from, to);
      // Sorting and dropping repeats need the whole set of links, so finish() comes after the last
      // add() and before links() or targets() is read.
      graph.finish();
      EXPECT_EQ(graph.links(), c.links) << c.name;
      for (std::uint32_t u = 0; u < 4; ++u) {
        auto got = graph.targets(u);
        EXPECT_EQ(std::vector<std::uint32_t>(got.begin(), got.end()), c.want[u])
            << c.name << ", source " << u << ", room " << hint;
      }
    }
  }
}

TEST(LinkGraph, RefusesANodeItLacks) {
  LinkGraph graph(2);
  // A graph of two has nodes 0 and 1, so target 2 is the first number out of range. The next line
  // has a valid target and a bad source, so both ends are checked.
  EXPECT_THROW(graph.add(0, 2), Error);
  EXPECT_THROW(graph.add(5, 1), Error);
}

TEST(UrlIds, NumbersInOrderAddedAndFindsOnlyWhatWasAdded) {
  UrlIds ids;
  // Over two million characters in one URL, among thousands of short ones.
  const std::string long_url = "https://example.com/" + std::string(1 << 21, 'a');
  std::vector<std::string> urls;
  for (int i = 0; i < 5000; ++i) urls.push_back("https://example.com/p" + std::to_string(i));
  urls.insert(urls.begin() + 2500, long_url);
  urls.insert(urls.begin() + 4000, "https://example.com/" + std::string(700'000, 'b'));
  // This insertion comes last and moves everything from position 10 up by one: p20 ends at 21, the
  // two long URLs at 2501 and 4001.
  urls.insert(urls.begin() + 10, "");
  for (std::size_t i = 0; i < urls.size(); ++i) ASSERT_EQ(ids.add(urls[i]), i) << "URL " << i;
  EXPECT_EQ(ids.add("https://example.com/p20"), 21u) << "a URL added again keeps its number";
  EXPECT_EQ(ids.size(), urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    EXPECT_EQ(ids.find(urls[i]), i) << "URL " << i;
    EXPECT_TRUE(ids.at(static_cast<std::uint32_t>(i)) == urls[i]) << "URL " << i;
  }
  // One past the last stored number, a beginning shared by all the numbered URLs, and a text
  // unlike any of them.
  for (const char* absent : {"https://example.com/p5000", "https://example.com/p", "x"}) {
    EXPECT_EQ(ids.find(absent), UrlIds::npos) << absent;
  }
  // These are views into the strings of urls, so urls must stay unchanged while asked is in use.
  std::vector<std::string_view> asked(urls.begin(), urls.end());
  // An absent URL amid present ones shows that a miss neither stops the batch nor shifts the
  // answers after it.
  asked.insert(asked.begin() + 40, "https://example.com/p5000");
  std::vector<std::uint32_t> got(asked.size());
  ids.find_many(asked.data(), asked.size(), got.data());
  for (std::size_t i = 0; i < asked.size(); ++i) {
    EXPECT_EQ(got[i], ids.find(asked[i])) << "asked together, URL " << i;
  }
  EXPECT_EQ(UrlIds().find("https://example.com/"), UrlIds::npos) << "an empty table";
  // Starts at 0, a number a real URL could have, so the check proves that the empty table wrote
  // its answer.
  std::uint32_t none = 0;
  UrlIds().find_many(asked.data(), 1, &none);
  EXPECT_EQ(none, UrlIds::npos) << "an empty table, asked together";
}

}  // namespace
}  // namespace zelto::crawltools
