// A crawl through the terminal command with the DataForSEO source on, as a
// user starts it (`zelto crawl URL -- --dataforseo 1`), against the
// service's stand-in answering every endpoint as DataForSEO documents it:
// the site's kept prompts are answered first, then every other section is
// asked, each with its rows, within the $1.00 cap, and the run's summary
// line counts the key pages and the spend. The searches the site tracks
// (saved as the Property screen's Tracked Searches dialog saves them) are
// asked with the AI Overview by the crawl and by a re-read of its sources,
// priced in New Crawl's estimate, and judged by CO-047; the terminal says
// what DataForSEO cost against the cap, and when the cap kept calls back.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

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
constexpr const char* ADVANCED = "serp/google/organic/live/advanced";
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

// The searches of the AI Overview calls so far, in the order asked.
std::vector<std::string> overview_searches(const dataforseo::testing::DfsStandIn& dfs) {
  std::vector<std::string> out;
  for (const auto& c : dfs.log()) {
    if (dataforseo::testing::DfsStandIn::path_of(c.target) != ADVANCED) continue;
    const Json task = Json::parse(c.body)[0];
    if (task.contains("load_async_ai_overview")) out.push_back(task.value("keyword", ""));
  }
  return out;
}

// The one crawl of the engine's runs folder.
std::string only_run(Engine& engine) {
  std::string run;
  for (const Json& site : Json::parse(engine.run({"sites"}).out))
    for (const Json& c : site["crawls"]) run = c.value("run", std::string());
  return run;
}

std::string setting(sql::Db& db, const char* key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {std::string(key)});
  return row ? (*row)[0].as_text() : "";
}

// The shop served, an engine host with a DataForSEO login stored, and the
// stand-in answering as DataForSEO documents.
struct ShopWithDataForSeo {
  testkit::FixtureServer server;
  Engine engine;
  dataforseo::testing::DfsStandIn dfs;

  ShopWithDataForSeo() {
    serve_shop(server);
    loopback_only(engine);
    engine.env()["ZELTO_LIGHTHOUSE"] = "off";
    dfs.answer_as_documented(server.url("/"));
    engine.env()["ZELTO_ENDPOINT_DATAFORSEO"] = dfs.server.origin() + "/v3";
    setenv("ZELTO_DATA", engine.data().c_str(), 1);
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    engine.env()["ZELTO_SECRETS_FILE"] = "1";
  }

  // `zelto crawl` of the shop as a person types it, with these options.
  Answer terminal_crawl(const Words& options) {
    const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
    auto env = engine.env();
    env["COLUMNS"] = "400";
    Words words = {"crawl", server.url("/"), "--rps", "3", "--"};
    words.insert(words.end(), options.begin(), options.end());
    return JobProcess(words, env, "", zelto.string()).finish(600s);
  }
};

TEST(DataForSeoCrawl, TheTerminalsCrawlAsksTheAnswersFirstThenEverySection) {
  ShopWithDataForSeo shop;
  auto& [server, engine, dfs] = shop;
  ASSERT_TRUE(secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));
  ASSERT_EQ(dataforseo::keep_prompts(server.url("/"), "which shoes last longest\nwhere to buy\n"),
            "");

  Answer said = shop.terminal_crawl({"--dataforseo", "1"});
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

  const std::string run = only_run(engine);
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
  EXPECT_NE(said.out.find("\nDataForSEO: $0.30 spent of your $1.00 cap\n"), std::string::npos)
      << said.out;
}

TEST(DataForSeoCrawl, TheTrackedSearchesAreAskedPricedAndJudged) {
  ShopWithDataForSeo shop;
  auto& [server, engine, dfs] = shop;
  ASSERT_TRUE(secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));
  // The property as the window names it: "host:port".
  const std::string site = server.url("/").substr(7, server.url("/").size() - 8);
  Answer kept = engine.run({"tracked", "put", site},
                           R"({"queries": ["Walking Shoes", "hand stitched shoes"]})");
  ASSERT_EQ(kept.status, 0) << kept.err;

  // New Crawl's estimate prices the searches: three askings each.
  Answer priced = engine.run({"dataforseo", "estimate", site}, R"({"cap": 1})");
  ASSERT_EQ(priced.status, 0) << priced.err;
  const Json estimate = Json::parse(priced.out)["estimate"];
  Json overview;
  for (const Json& row : estimate["rows"])
    if (row["kind"] == "ai-overview") overview = row;
  ASSERT_TRUE(overview.is_object()) << priced.out;
  EXPECT_EQ(overview["label"], "Google searches with the AI Overview, 3 per tracked search");
  EXPECT_EQ(overview["calls"], 6);

  Answer said = shop.terminal_crawl({"--dataforseo", "1"});
  ASSERT_EQ(said.status, 0) << said.out << said.err;
  const std::vector<std::string> each = {"walking shoes",       "walking shoes",
                                         "walking shoes",       "hand stitched shoes",
                                         "hand stitched shoes", "hand stitched shoes"};
  EXPECT_EQ(overview_searches(dfs), each);

  const std::string run = only_run(engine);
  ASSERT_FALSE(run.empty());
  {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
    EXPECT_EQ(db.scalar("SELECT count(*) FROM source_rows WHERE source='dataforseo' AND "
                        "kind='ai_overview'")
                  .as_int(),
              6);
    EXPECT_NE(
        setting(db, "source_dataforseo").find(", 2 tracked searches x 3 with the AI Overview"),
        std::string::npos)
        << setting(db, "source_dataforseo");
    auto co047 = db.query_one(
        "SELECT state, pages_judged, findings FROM checks_run WHERE check_id='CO-047'");
    ASSERT_TRUE(co047.has_value());
    EXPECT_EQ((*co047)[1].as_int(), 2) << "both searches judged; " << (*co047)[0].as_text();
    EXPECT_EQ((*co047)[2].as_int(), 2) << "one finding a search";
  }
  EXPECT_FALSE(fs::exists(engine.runs() / run / "dataforseo-searches.json"))
      << "the list handed to the source is removed after it";

  // The window's re-read of the crawl's sources asks them again.
  Answer again = engine.start({"recheck", run, "--dataforseo", "1"})->finish(600s);
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(overview_searches(dfs).size(), 12u);
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_NE(setting(db, "source_dataforseo").find(", 2 tracked searches x 3 with the AI Overview"),
            std::string::npos)
      << setting(db, "source_dataforseo");
  EXPECT_EQ(db.scalar("SELECT pages_judged FROM checks_run WHERE check_id='CO-047'").as_int(), 2);
}

// A cap below what the run would cost: the terminal says what was spent,
// that the cap was reached and how many calls it kept back.
TEST(DataForSeoCrawl, TheTerminalSaysTheCapWasReached) {
  ShopWithDataForSeo shop;
  auto& [server, engine, dfs] = shop;
  ASSERT_TRUE(secrets::secret_set("zelto-dataforseo", "login@example.com:secret", "DataForSEO"));

  const fs::path zelto = fs::path(ZELTO_ENGINE_DIR) / ".." / "bin" / "zelto";
  auto env = engine.env();
  env["COLUMNS"] = "400";
  JobProcess terminal({"crawl", server.url("/"), "--rps", "3", "--", "--dataforseo", "0.05"}, env,
                      "", zelto.string());
  Answer said = terminal.finish(600s);
  ASSERT_EQ(said.status, 0) << said.out << said.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      said.out, m,
      std::regex(R"(\nDataForSEO: \$0\.0\d spent of your \$0\.05 cap; the cap was reached, so )"
                 R"((\d+) calls were not asked\n)")))
      << said.out;
  const std::string run = only_run(engine);
  sql::Db db(engine.runs() / run / "crawl.sqlite", {.read_only = true, .create = false});
  EXPECT_EQ(std::stoll(m[1]),
            db.scalar("SELECT count(*) FROM source_rows WHERE source='dataforseo' AND "
                      "coalesce(json_extract(data, '$.failed'), json_extract(data, '$.error'), '') "
                      "LIKE 'not asked:%'")
                .as_int());
  EXPECT_GT(std::stoll(m[1]), 0);
}

}  // namespace
}  // namespace zelto::testing
