// TE-006 over 1,000 pages and 300 grounding queries drawn from a small
// vocabulary, against the plain reading of the rule: every query compared
// with every page's title words.
#include <random>
#include <set>
#include <sstream>

#include "connected_fixture.h"
#include "core/text.h"

namespace zelto::checks::connected {
namespace {

const char* const WORDS[] = {"green", "tea", "oolong", "black", "pot", "cup", "leaf",  "brew",
                             "cold",  "hot", "gift",   "set",   "tin", "jar", "kyusu", "matcha"};

std::string words(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> pick(0, std::size(WORDS) - 1);
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::string(WORDS[pick(rng)]);
  return out;
}

std::set<std::string> word_set(const std::string& text) {
  auto w = split_whitespace(lower(text));
  return {w.begin(), w.end()};
}

TEST_F(Connected, GroundingQueryMatchesEqualTheQuadraticReading) {
  std::mt19937 rng(61);
  std::uniform_int_distribution<int> length(0, 6), pages(0, 999);
  std::map<std::string, std::string> titles;  // URL -> title, URL order
  for (int i = 0; i < 1000; ++i) {
    std::string url = SITE + "/p" + std::to_string(i) + "/";
    std::string title = words(rng, length(rng));
    if (i % 3 == 0) title = upper(title);
    titles[url] = title;
    stored_.page({.url = url, .html = "<title>t</title>", .title = title});
  }
  std::map<std::string, std::string> cited;  // query -> cited page
  for (int q = 0; q < 300; ++q) {
    std::string query = words(rng, 1 + length(rng));
    std::string page = SITE + "/p" + std::to_string(pages(rng)) + "/";
    cited[query] = page;
    row("ai_query", query, Json{{"grounding query", query}, {"page", page}}, "bing");
  }
  auto out = audit();

  std::map<std::string, std::string> want;  // page|query -> best page
  for (const auto& [query, page] : cited) {
    const auto ws = word_set(query);
    std::string best;
    std::size_t most = 0;
    for (const auto& [url, title] : titles) {
      std::size_t n = 0;
      for (const std::string& w : word_set(title)) n += ws.count(w);
      if (n > most) {
        most = n;
        best = url;
      }
    }
    if (!best.empty() && best != page &&
        static_cast<double>(most) >= std::max(2.0, 0.6 * static_cast<double>(ws.size()))) {
      want[page + "|" + query] = best;
    }
  }
  std::map<std::string, std::string> got;
  for (const Finding& f : out["TE-006"].findings) {
    auto q1 = f.evidence.find('"'), q2 = f.evidence.find('"', q1 + 1);
    std::string query = f.evidence.substr(q1 + 1, q2 - q1 - 1);
    std::string best = f.evidence.substr(q2 + 9, f.evidence.find(' ', q2 + 9) - q2 - 9);
    got[f.url + "|" + query] = best;
  }
  EXPECT_FALSE(want.empty()) << "the draw gives mismatches to compare";
  EXPECT_EQ(got, want);
  EXPECT_EQ(out["TE-006"].judged, static_cast<std::int64_t>(cited.size()));
}

}  // namespace
}  // namespace zelto::checks::connected
