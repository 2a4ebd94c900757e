// Google's redirect links in a result: batches of 100 through the goto-link
// converter, named behind the call, and what stays unresolved marked hidden.
#include <gtest/gtest.h>

#include "core/files.h"
#include "dfs_standin.h"
#include "scratch_folder.h"

namespace zelto::dataforseo {
namespace {

namespace fs = std::filesystem;
using testing::DfsStandIn;
using testing::quick_calls;

constexpr const char* SERP = "serp/google/organic/live/advanced";

// Gives each i its own link, so a link also serves as the key in dfs.resolved and as the expected
// goto_url.
std::string link(int i) {
  return "https://www.google.com/goto?url=" + std::to_string(i);
}

TEST(DataForSeoUnhide, TwoHundredFiftyLinksGoInBatchesOfAHundred) {
  setenv("ZELTO_DATA", testkit::scratch_folder("dfs-data", "unhide").c_str(), 1);
  DfsStandIn dfs;
  Json items = Json::array();
  for (int i = 0; i < 250; ++i) {
    items.push_back(Json{{"type", "organic"}, {"url", link(i)}});
    // Only even links get an answer, so resolved and unresolved objects alternate within each
    // batch. The capital letter and the port are there for the domain check below.
    if (i % 2 == 0) dfs.resolved[link(i)] = "https://Copy" + std::to_string(i) + ".example:8080/p";
  }
  // The same link twice, and a marked object inside a marked one.
  items.push_back(Json{{"url", link(0)}, {"links", Json::array({Json{{"url", link(2)}}})}});
  dfs.paths[SERP] = {.result = Json::array({Json{{"items", items}}})};
  auto calls = quick_calls();
  PaidCalls run(calls, "a:b", 1.0);
  Json res = run.post("copies-home", SERP, {{"keyword", "\"a sentence\""}}, "copies");
  ASSERT_TRUE(res.is_array()) << dumps(run.errors);

  // The items hold 252 links but only 250 different ones, as links 0 and 2 come twice. Sending
  // repeats would make the last batch 52 instead of 50.
  auto goto_calls = dfs.server.calls_to("/v3/appendix/goto_url_converter");
  ASSERT_EQ(goto_calls.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& c : goto_calls) sizes.push_back(loads(c.body)[0]["goto_urls"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50}));
  // "YTpi" is the Base64 form of "a:b", the login given to the run, so the converter is called
  // with the same login as the search.
  EXPECT_EQ(goto_calls[0].header("Authorization"), "Basic YTpi");

  const Json& got = res[0]["items"];
  // A resolved object gets the target as its url, while the redirect link moves to goto_url and
  // stays available.
  EXPECT_EQ(got[0]["url"], "https://Copy0.example:8080/p");
  EXPECT_EQ(got[0]["goto_url"], link(0));
  EXPECT_EQ(got[0]["domain"], "copy0.example") << "lower case, without the port";
  EXPECT_EQ(got[1]["hidden"], true);
  EXPECT_EQ(got[1]["url"], link(1)) << "an unresolved object keeps its link";
  EXPECT_EQ(got[250]["url"], "https://Copy0.example:8080/p") << "a repeated link resolves too";
  EXPECT_EQ(got[250]["links"][0]["url"], "https://Copy2.example:8080/p");
  EXPECT_DOUBLE_EQ(run.spent, 0.002) << "the converter's calls are not booked";
}

TEST(DataForSeoUnhide, ReplayedConverterAnswersResolveByTheirBatchNames) {
  setenv("ZELTO_DATA", testkit::scratch_folder("dfs-data", "unhide-replay").c_str(), 1);
  DfsStandIn dfs;
  fs::path folder = testkit::scratch_folder("dfs-replay", "goto");
  Json items = Json::array();
  // One link more than a batch holds, so link 100 goes alone into a second batch.
  for (int i = 0; i < 101; ++i) items.push_back(Json{{"url", link(i)}});
  Json answer = {
      {"status_code", 20000},
      {"cost", 0.002},
      {"tasks",
       Json::array({{{"status_code", 20000}, {"result", Json::array({{{"items", items}}})}}})}};
  write_atomic(folder / "dfs-brand.json", dumps(answer));
  // Builds a converter answer that resolves a single link. The other links of its batch stay
  // without a target.
  auto pair = [](int i, const char* to) {
    return Json{
        {"status_code", 20000},
        {"tasks", Json::array({{{"result", Json::array({{{"goto", link(i)}, {"url", to}}})}}})}};
  };
  // The first batch is named after the call, "brand", and the second adds "-1". Each file answers
  // a link of its own batch only, so swapped or wrongly numbered names would leave links 0 and 100
  // unresolved.
  write_atomic(folder / "dfs-goto-brand.json", dumps(pair(0, "https://a.example/")));
  write_atomic(folder / "dfs-goto-brand-1.json", dumps(pair(100, "https://b.example/")));
  auto calls = quick_calls(folder);
  PaidCalls run(calls, std::nullopt, 1.0);
  Json res = run.post("brand", "serp/google/organic/live/regular", {{"keyword", "x"}});
  EXPECT_EQ(res[0]["items"][0]["url"], "https://a.example/");
  EXPECT_EQ(res[0]["items"][100]["url"], "https://b.example/");
  EXPECT_EQ(res[0]["items"][1]["hidden"], true);
  EXPECT_TRUE(dfs.log().empty());
}

// The link has the same form as in the Google tests, so only the engine in the path can explain
// why it is left alone. Comparing the whole result also rules out an added hidden or goto_url
// field.
TEST(DataForSeoUnhide, OtherEnginesResultsAreLeftAsTheyCame) {
  setenv("ZELTO_DATA", testkit::scratch_folder("dfs-data", "unhide-bing").c_str(), 1);
  DfsStandIn dfs;
  Json result = Json::array({{{"items", Json::array({{{"url", link(1)}}})}}});
  dfs.paths["serp/bing/organic/live/regular"] = {.result = result};
  auto calls = quick_calls();
  PaidCalls run(calls, "a:b", 1.0);
  EXPECT_EQ(run.post("bing", "serp/bing/organic/live/regular", {{"keyword", "x"}}), result);
  EXPECT_TRUE(dfs.server.calls_to("/v3/appendix/goto_url_converter").empty());
}

}  // namespace
}  // namespace zelto::dataforseo
