// A crawl through the terminal command with the DataForSEO source on, as a
// user starts it (`zelto crawl URL -- --dataforseo 1`), against the
// service's stand-in answering every endpoint as DataForSEO documents it:
// the site's kept prompts are answered first, then every other section is
// asked, each with its rows, within the $1.00 cap, and the run's summary
// line counts the key pages and the spend.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "connected_sources.h"
#include "dfs_standin.h"
#include "folders/secrets/secrets.h"
#include "job_records.h"

namespace zelto::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* CHATGPT = "ai_optimization/chat_gpt/llm_responses/live";
constexpr const char* PERPLEXITY = "ai_optimization/perplexity/llm_responses/live";
constexpr const char* PAGE_TEXT =
    " of our shop tells how each pair of walking shoes is stitched by hand near the river.";

// A home page linking to four pages, each page with a sentence to search.
void serve_shop(testkit::FixtureServer& server) {
  std::string links;
  for (int i = 1; i <= 4; ++i) links += "<a href='/p" + std::to_string(i) + "'>p</a>";
  server.answer("/", testkit::Answer::html("<title>Shop</title><p>Page 0" + std::string(PAGE_TEXT) +
                                           "</p>" + links));
  for (int i = 1; i <= 4; ++i) {
    server.answer(
        "/p" + std::to_string(i),
        testkit::Answer::html("<title>Page " + std::to_string(i) + "</title><p>Page " +
                              std::to_string(i) + PAGE_TEXT + "</p><a href='/'>home</a>"));
  }
}

TEST(DataForSeoCrawl, TheTerminalsCrawlAsksTheAnswersFirstThenEverySection) {
  testkit::FixtureServer server;
  serve_shop(server);
  Engine engine;
  loopback_only(engine);
  engine.env()["ZELTO_LIGHTHOUSE"] = "off";
  dataforseo::testing::DfsStandIn dfs;
  dfs.answer_as_documented(server.url("/"));
  engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
  setenv("ZELTO_DATA", engine.data().c_str(), 1);
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  engine.env()["ZELTO_SECRETS_FILE"] = "1";
  ASSERT_TRUE(secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));
  ASSERT_EQ(dataforseo::keep_prompts(server.url("/"), "which shoes last longest\nwhere to buy\n"),
            "");

  const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
  auto env = engine.env();
  env["COLUMNS"] = "400";
  JobProcess terminal({"crawl", server.url("/"), "--rps", "3", "--", "--dataforseo", "1"}, env, "",
                      zelto.string());
  Answer said = terminal.finish(600s);
  ASSERT_EQ(said.status, 0) << said.out << said.err;

  // Two prompts of both engines first, then the site searches of the five
  // key pages, the brand, its business listing and the copies searches.
  std::vector<std::string> asked = dfs.paths_asked();
  const std::vector<std::string> answers = {CHATGPT, PERPLEXITY, CHATGPT, PERPLEXITY};
  ASSERT_GE(asked.size(), answers.size());
  EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 4), answers);
  std::map<std::string, int> paths;
  for (const std::string& p : asked) ++paths[p];
  EXPECT_EQ(paths, (std::map<std::string, int>{{CHATGPT, 2},
                                               {PERPLEXITY, 2},
                                               {"serp/google/organic/live/regular", 10},
                                               {"serp/bing/organic/live/regular", 5},
                                               {"serp/google/organic/live/advanced", 1},
                                               {"business_data/google/my_business_info/live", 1}}));

  std::string run;
  for (const Json& site : Json::parse(engine.run({"sites"}).out))
    for (const Json& c : site["crawls"]) run = c.value("run", std::string());
  ASSERT_FALSE(run.empty());
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  std::map<std::string, std::int64_t> kinds;
  for (const auto& r :
       db.query("SELECT kind, count(*) FROM source_rows WHERE source='dataforseo' GROUP BY kind"))
    kinds[r[0].as_text()] = r[1].as_int();
  EXPECT_EQ(kinds, (std::map<std::string, std::int64_t>{{"ai_answer", 4},
                                                        {"index_google", 5},
                                                        {"index_bing", 5},
                                                        {"brand_search", 1},
                                                        {"knowledge_graph", 1},
                                                        {"business_search", 1},
                                                        {"business", 1},
                                                        {"copies", 5}}));
  const std::string line =
      db.scalar("SELECT value FROM settings WHERE key='source_dataforseo'").as_text();
  // 2 x ($0.03 + $0.015), 10 x $0.01, $0.002, $0.0054 and 5 x $0.02.
  EXPECT_EQ(
      line,
      "127, 5 key pages, 2 prompts, 0 tracked searches x 3 with the AI Overview, $0.30 spent");
  std::string counted;
  for (const auto& [kind, n] : kinds) counted += " " + kind + "=" + std::to_string(n);
  std::printf("DataForSEO rows by kind:%s; %s\n", counted.c_str(), line.c_str());
}

}  // namespace
}  // namespace zelto::testing
