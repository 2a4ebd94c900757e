// Whole DataForSEO runs over a stored crawl against the loopback stand-in:
// not connected, the cost cap, every section's rows, a replay made from the
// stand-in's own answers, and a price file that cannot be written.
#include <gtest/gtest.h>

#include "core/files.h"
#include "dfs_standin.h"
#include "fixture_server.h"
#include "folders/secrets/zelto_secrets.h"
#include "scratch_folder.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"
#include "sources/runner/zelto_sources.h"
#include "stored_crawl.h"

namespace zelto::dataforseo {
namespace {

namespace fs = std::filesystem;
using testing::DfsStandIn;
using testing::quick_calls;

constexpr const char* REGULAR = "serp/google/organic/live/regular";
constexpr const char* BING = "serp/bing/organic/live/regular";
constexpr const char* ADVANCED = "serp/google/organic/live/advanced";
constexpr const char* BUSINESS = "business_data/google/my_business_info/live";
constexpr const char* CHATGPT = "ai_optimization/chat_gpt/llm_responses/live";
constexpr const char* PERPLEXITY = "ai_optimization/perplexity/llm_responses/live";
constexpr const char* LIMIT = "not asked: Zelto stopped at your cost limit ($1.00)";

const std::string HOME_TEXT =
    "Welcome. Our shop sells hand made leather shoes for walking in the city and in the hills. "
    "Every pair is stitched by one cobbler in our small workshop near the river.";

const std::string COPY_HTML =
    "<meta name=\"ROBOTS\" content=\"NoIndex\"><link rel=\"canonical\" href=\"/original\">"
    "<p>" +
    HOME_TEXT + "</p><a href=\"https://example.com/\">x</a>";

class DataForSeoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("dfs-run",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    setenv(COPY_LOOPBACK, "1", 1);
    secrets::secret_delete(SECRET_ITEM);
    site_.page({.url = "https://example.com/", .html = "<main><p>" + HOME_TEXT + "</p></main>"});
    site_.page({.url = "https://example.com/about", .html = "<p>About us.</p>"});
    site_.page({.url = "https://example.com/gone", .html = "<p>Gone.</p>", .robots = "noindex"});
    site_.save();
    db_ = std::make_unique<sql::Db>(site_.run / "crawl.sqlite");
    db_->script(sources::SCHEMA);
    db_->execute("INSERT INTO links(src, dst) VALUES(?,?)",
                 {"https://example.com/about", "https://example.com/"});
    db_->execute("INSERT INTO links(src, dst) VALUES(?,?)",
                 {"https://example.com/", "https://example.com/"});
    db_->execute("INSERT INTO links(src, dst) VALUES(?,?)",
                 {"https://example.com/", "https://example.com/about"});
    db_->commit();
    write_atomic(dir_ / "prompts.txt", "  best walking shoes \n\n   \nbest walking shoes\n");
    write_atomic(dir_ / "searches.txt", "Leather  Shoes\n");
    copier_.answer("/copied", testkit::Answer::html(COPY_HTML));
  }

  std::string copier_url() const {
    return "http://copier.test:" + std::to_string(copier_.port()) + "/copied";
  }

  // Every endpoint answers; Perplexity's task fails.
  void script(double cost) {
    auto& p = dfs_.paths;
    p[REGULAR] = {
        .cost = cost,
        .result = Json::array(
            {{{"items",
               {{{"type", "organic"}, {"url", "https://example.com"}, {"domain", "example.com"}},
                {{"type", "organic"}, {"url", copier_url()}, {"domain", "copier.test"}},
                {{"type", "paid"}, {"url", "https://ads.test/"}}}}}})};
    p[BING] = {.cost = cost,
               .result = Json::array(
                   {{{"items", {{{"type", "organic"}, {"url", "https://example.com/about/"}}}}}})};
    p[ADVANCED] = {
        .cost = cost,
        .result = Json::array(
            {{{"items",
               {{{"type", "knowledge_graph"}, {"title", "Example"}},
                {{"type", "ai_overview"}, {"references", {{{"url", "https://example.com/"}}}}},
                {{"type", "organic"}, {"url", "https://www.example.com/"}}}}}})};
    p[BUSINESS] = {
        .cost = cost,
        .result = Json::array({{{"items", {{{"title", "Example Ltd"}, {"phone", "555"}}}}}})};
    p[CHATGPT] = {
        .cost = cost,
        .result = Json::array({{{"items",
                                 {{{"type", "reasoning"}, {"sections", {{{"text", "thinking"}}}}},
                                  {{"type", "message"},
                                   {"sections",
                                    {{{"text", "Try Example."},
                                      {"annotations",
                                       {{{"url", "https://example.com/?utm_source=chatgpt.com"}},
                                        {{"url", "https://review.test/x"}}}}}}}}}},
                                {"search_results",
                                 {{{"url", "https://review.test/x?utm_medium=a"},
                                   {"title", "X"},
                                   {"snippet", ""}}}}}})};
    p[PERPLEXITY] = {
        .cost = cost, .task_code = 40501, .task_message = "Invalid Field: 'model_name'."};
  }

  Options options(std::vector<std::string> extra) const {
    std::vector<std::string> args = {site_.run.string(), "dataforseo"};
    args.insert(args.end(), extra.begin(), extra.end());
    return sources::command_options().parse(args);
  }

  void run(std::vector<std::string> extra, const sources::Calls& calls) {
    Options a = options(std::move(extra));
    dataforseo(*db_, site_.run.string(), a, calls);
    db_->commit();
  }

  void run_live(std::vector<std::string> extra) {
    auto calls = quick_calls();
    extra.insert(extra.end(), {"--prompts", (dir_ / "prompts.txt").string(), "--searches",
                               (dir_ / "searches.txt").string(), "--ai-runs", "1"});
    run(std::move(extra), calls);
  }

  std::string setting(const std::string& k) {
    return db_->scalar("SELECT value FROM settings WHERE key=?", {k}).as_text();
  }
  // kind|key|data of the source's rows in stored order.
  std::vector<std::string> rows(const std::string& kind = "") {
    std::vector<std::string> out;
    for (const auto& r : db_->query("SELECT kind, key, data FROM source_rows WHERE "
                                    "source='dataforseo' AND (?='' OR kind=?) "
                                    "ORDER BY rowid",
                                    {kind, kind}))
      out.push_back(r[0].as_text() + "|" + (r[1].is_null() ? "NULL" : r[1].as_text()) + "|" +
                    r[2].as_text());
    return out;
  }
  Json data(const std::string& kind, const std::string& key) {
    auto v = db_->scalar(
        "SELECT data FROM source_rows WHERE source='dataforseo' AND kind=? AND key=? ORDER BY "
        "rowid",
        {kind, key});
    return v.is_null() ? Json() : loads(v.as_text());
  }

  fs::path dir_;
  zelto::testing::StoredCrawl site_{"https://Www.Example.com/"};
  std::unique_ptr<sql::Db> db_;
  DfsStandIn dfs_;
  testkit::FixtureServer copier_;
};

TEST_F(DataForSeoRun, WithoutALoginOnlyTheStatusChanges) {
  sources::put(*db_, "dataforseo", "brand_search", "old", Json{{"answered", true}});
  db_->commit();
  script(0.01);
  run_live({});
  EXPECT_EQ(setting("source_dataforseo"),
            "not connected: needs a DataForSEO login (Settings, Connections, More connections)");
  EXPECT_EQ(rows(), std::vector<std::string>{R"(brand_search|old|{"answered": true})"});
  EXPECT_TRUE(dfs_.log().empty());
}

TEST_F(DataForSeoRun, ACapOfOneDollarAtSixtyCentsACallSendsOneCall) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.6);
  run_live({"--max-cost", "1"});
  ASSERT_EQ(dfs_.log().size(), 1u);
  EXPECT_EQ(dfs_.log()[0].header("Authorization"), "Basic bWVAeC5jb206cGE1NQ==");
  EXPECT_EQ(data("index_bing", "https://example.com/"), Json({{"failed", LIMIT}}));
  EXPECT_EQ(data("brand_search", "example"), Json({{"answered", false}, {"error", LIMIT}}));
  EXPECT_EQ(data("copies", "https://example.com/"), Json({{"failed", LIMIT}}));
  EXPECT_EQ(data("ai_overview", "leather shoes|0"),
            Json({{"query", "leather shoes"}, {"run", 0}, {"failed", LIMIT}}));
  EXPECT_EQ(setting("source_dataforseo"),
            "example, 2 key pages, 2 prompts, 1 tracked searches x 1 with the AI Overview, $0.60 "
            "spent");
  EXPECT_EQ(setting("source_dataforseo_ai"),
            "failed: chat_gpt: " + std::string(LIMIT) + "; perplexity: " + LIMIT);
}

TEST_F(DataForSeoRun, ACapOfZeroSendsNothing) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.6);
  run_live({"--max-cost", "0"});
  EXPECT_TRUE(dfs_.log().empty());
  EXPECT_EQ(setting("source_dataforseo").substr(setting("source_dataforseo").size() - 11),
            "$0.00 spent");
}

TEST_F(DataForSeoRun, EverySectionStoresItsRowsAndAReplayGivesTheSame) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.002);
  run_live({"--max-cost", "5"});
  // Two key pages (the noindex one is not), home first: it has more links in.
  EXPECT_EQ(data("index_google", "https://example.com/"), Json({{"found", true}}));
  EXPECT_EQ(data("index_google", "https://example.com/about"), Json({{"found", false}}));
  EXPECT_EQ(data("index_bing", "https://example.com/about"), Json({{"found", true}}));
  EXPECT_EQ(data("knowledge_graph", "example"),
            Json({{"type", "knowledge_graph"}, {"title", "Example"}}));
  EXPECT_EQ(data("business", "Example Ltd"), Json({{"title", "Example Ltd"},
                                                   {"address", nullptr},
                                                   {"phone", "555"},
                                                   {"url", nullptr},
                                                   {"domain", nullptr},
                                                   {"category", nullptr},
                                                   {"work_time", nullptr},
                                                   {"rating", nullptr}}));
  Json copies = data("copies", "https://example.com/");
  EXPECT_EQ(copies["sentence"],
            "Our shop sells hand made leather shoes for walking in the city and in the hills.");
  EXPECT_EQ(copies["sentences"], 2);
  EXPECT_EQ(copies["copies"],
            Json::array({{{"url", copier_url()},
                          {"fetched", true},
                          {"noindex", true},
                          {"canonical",
                           "http://copier.test:" + std::to_string(copier_.port()) + "/original"},
                          {"links_back", true},
                          {"shared", 2}}}));
  EXPECT_EQ(data("copies", "https://example.com/about"), Json({{"no_sentence", true}}));
  Json answer = data("ai_answer", "chatgpt|0");
  EXPECT_EQ(answer["text"], "Try Example.");
  EXPECT_EQ(answer["citations"], Json({"https://example.com/", "https://review.test/x"}));
  EXPECT_EQ(answer["found"], Json::array({{{"url", "https://review.test/x"}, {"title", "X"}}}));
  EXPECT_TRUE(data("ai_answer", "perplexity|0").is_null());
  EXPECT_EQ(data("ai_answer", "chatgpt|1")["prompt"], "best walking shoes") << "a repeat is asked";
  Json aio = data("ai_overview", "leather shoes|0");
  EXPECT_EQ(aio["shown"], true);
  EXPECT_EQ(aio["own_sources"], Json({"https://example.com/"}));
  EXPECT_EQ(setting("source_dataforseo"),
            "example, 2 key pages, 2 prompts, 1 tracked searches x 1 with the AI Overview, $0.02 "
            "spent");
  EXPECT_EQ(setting("source_dataforseo_ai"),
            "2 answers (perplexity: DataForSEO answered 40501 Invalid Field: 'model_name'.)");
  EXPECT_EQ(db_->scalar("SELECT count(*) FROM probes WHERE purpose='ai cited url'").as_int(), 0)
      << "the one cited page of the site was crawled";
  Json learned = loads(read_file(dir_ / "data" / "dataforseo-costs.json"));
  EXPECT_EQ(learned["index-google"].size(), 2u);
  EXPECT_EQ(learned["ai-perplexity"].size(), 2u) << "a failed task still states its cost";

  // The replay folder: each call's answer as the stand-in gave it, under
  // the call's name, in call order; the copying page as it was served.
  const std::vector<std::string> names = {
      "google-index-home", "bing-index-home", "google-index-about", "bing-index-about",
      "google-brand",      "business-info",   "copies-home",        "ai-chatgpt-0",
      "ai-perplexity-0",   "ai-chatgpt-1",    "ai-perplexity-1",    "aio-leather-shoes-0"};
  auto log = dfs_.log();
  ASSERT_EQ(log.size(), names.size());
  fs::path replay = dir_ / "replay";
  fs::create_directories(replay);
  for (std::size_t i = 0; i < names.size(); ++i)
    write_atomic(replay / ("dfs-" + names[i] + ".json"), dfs_.answer(log[i]).body);
  write_atomic(replay / ("copy-" + sources::safe(copier_url()) + ".html"), COPY_HTML);
  fs::copy_file(dir_ / "prompts.txt", replay / "prompts.txt");
  fs::copy_file(dir_ / "searches.txt", replay / "searches.txt");
  auto live_rows = rows();
  auto live_summary = setting("source_dataforseo");
  auto live_ai = setting("source_dataforseo_ai");
  std::string prices = read_file(dir_ / "data" / "dataforseo-costs.json");

  secrets::secret_delete(SECRET_ITEM);
  auto replaying = quick_calls(replay);
  run({"--max-cost", "5", "--ai-runs", "1"}, replaying);
  EXPECT_EQ(dfs_.log().size(), names.size()) << "a replay sends nothing";
  EXPECT_EQ(setting("source_dataforseo"), live_summary);
  EXPECT_EQ(setting("source_dataforseo_ai"), live_ai);
  EXPECT_EQ(read_file(dir_ / "data" / "dataforseo-costs.json"), prices)
      << "a replay learns nothing";
  auto replay_rows = rows();
  ASSERT_EQ(replay_rows.size(), live_rows.size());
  for (std::size_t i = 0; i < live_rows.size(); ++i) EXPECT_EQ(replay_rows[i], live_rows[i]);
}

TEST_F(DataForSeoRun, APriceFileThatCannotBeWrittenLosesNoRows) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  // A folder where the price file should be cannot be replaced by a file,
  // not even by root.
  fs::create_directories(dir_ / "data" / "dataforseo-costs.json");
  script(0.002);
  ::testing::internal::CaptureStderr();
  run_live({"--max-cost", "5"});
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not keep the prices DataForSEO stated"), std::string::npos) << said;
  EXPECT_EQ(data("index_google", "https://example.com/"), Json({{"found", true}}));
  EXPECT_NE(setting("source_dataforseo").find("$0.02 spent"), std::string::npos);
}

}  // namespace
}  // namespace zelto::dataforseo
