// Whole DataForSEO runs over a stored crawl against the loopback stand-in:
// not connected, the cost cap, every section's rows in the order a run
// makes them, a replay made from the stand-in's own answers, and a price
// file that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/files.h"
#include "core/numbers.h"
#include "dfs_standin.h"
#include "fixture_server.h"
#include "folders/secrets/secrets.h"
#include "scratch_folder.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"
#include "sources/runner/runner.h"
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
            "not connected: needs a DataForSEO login (Settings, Connections, SEO Data)");
  EXPECT_EQ(rows(), std::vector<std::string>{R"(brand_search|old|{"answered": true})"});
  EXPECT_TRUE(dfs_.log().empty());
}

TEST_F(DataForSeoRun, ACapOfOneDollarAtSixtyCentsACallSendsOneCall) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.6);
  run_live({"--max-cost", "1"});
  ASSERT_EQ(dfs_.log().size(), 1u);
  EXPECT_EQ(dfs_.log()[0].header("Authorization"), "Basic bWVAeC5jb206cGE1NQ==");
  EXPECT_EQ(dfs_.log()[0].target, "/v3/" + std::string(CHATGPT)) << "an AI answer first";
  EXPECT_FALSE(data("ai_answer", "chatgpt|0").is_null());
  EXPECT_EQ(data("ai_overview", "leather shoes|0"),
            Json({{"query", "leather shoes"}, {"run", 0}, {"failed", LIMIT}}));
  EXPECT_EQ(data("index_bing", "https://example.com/"), Json({{"failed", LIMIT}}));
  EXPECT_EQ(data("brand_search", "example"), Json({{"answered", false}, {"error", LIMIT}}));
  EXPECT_EQ(data("copies", "https://example.com/"), Json({{"failed", LIMIT}}));
  EXPECT_EQ(setting("source_dataforseo"),
            "example, 2 key pages, 2 prompts, 1 tracked searches x 1 with the AI Overview, $0.60 "
            "spent");
  EXPECT_EQ(setting("source_dataforseo_ai"),
            "1 answers (perplexity: " + std::string(LIMIT) + "; chat_gpt: " + LIMIT + ")");
}

TEST_F(DataForSeoRun, ACapOfZeroSendsNothing) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.6);
  run_live({"--max-cost", "0"});
  EXPECT_TRUE(dfs_.log().empty());
  EXPECT_EQ(setting("source_dataforseo").substr(setting("source_dataforseo").size() - 11),
            "$0.00 spent");
}

// What the estimate says a run costs is what the run spends, at the prices
// DataForSEO states: over the key pages and prompts, as a crawl reads it,
// and with tracked searches asked the usual number of times.
TEST_F(DataForSeoRun, TheEstimateIsWhatTheRunSpends) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.002);
  const std::map<std::string, std::pair<const char*, double>> priced = {
      {"ai-chatgpt", {CHATGPT, 0.03}},    {"ai-perplexity", {PERPLEXITY, 0.015}},
      {"ai-overview", {ADVANCED, 0.004}}, {"brand", {ADVANCED, 0.004}},
      {"business", {BUSINESS, 0.0054}},   {"index-bing", {BING, 0.01}},
      {"index-google", {REGULAR, 0.002}}, {"copies", {REGULAR, 0.002}}};
  for (const auto& [kind, at] : priced) dfs_.paths[at.first].cost = at.second;
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    long long searches;
  };
  const Case cases[] = {
      {"key pages and prompts", {}, 0},
      {"and a tracked search", {"--searches", (dir_ / "searches.txt").string()}, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    fs::create_directories(dir_ / "data");
    Json learned = Json::object();
    for (const auto& [kind, at] : priced) learned[kind] = Json::array({at.second});
    write_atomic(dir_ / "data" / "dataforseo-costs.json", dumps(learned));
    // Two key pages, of which one has a sentence to search for copies.
    const Json estimate = dfs_estimate(2, 2, 5.0, k.searches);
    std::vector<std::string> extra = {"--prompts", (dir_ / "prompts.txt").string(), "--max-cost",
                                      "5"};
    extra.insert(extra.end(), k.extra.begin(), k.extra.end());
    const std::size_t before = dfs_.log().size();
    auto calls = quick_calls();
    run(extra, calls);
    // The estimate counts a copies search for each key page; a page with no
    // sentence to search is not asked, so the run spends that much less.
    const double unasked_copy = 0.002;
    const std::string line = setting("source_dataforseo");
    EXPECT_NE(line.find(", $" + format_fixed(estimate["total"].get<double>() - unasked_copy, 2) +
                        " spent"),
              std::string::npos)
        << line << "\n"
        << estimate.dump();
    EXPECT_EQ(estimate["calls"].get<std::size_t>(), dfs_.log().size() - before + 1);
  }
}

// The rows that hold an answer, sorted (a row a run makes without a call,
// such as a page without a sentence to search, is written again at the end).
std::vector<std::string> answered(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) {
    if (r.find("\"failed\"") == std::string::npos &&
        r.find("\"answered\": false") == std::string::npos) {
      out.push_back(r);
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A first read whose every call failed leaves no row: neither its failures
// nor the rows it made without a call (the page with no sentence to search),
// so no check takes the failed read for data.
TEST_F(DataForSeoRun, AFirstReadWhoseEveryCallFailedLeavesNoRow) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  dfs_.fail = testkit::ModelReply::json(R"({"status_code": 40100})", 401);
  EXPECT_THROW(run_live({"--max-cost", "1"}), sources::ReadFailed);
  db_->commit();
  EXPECT_GT(dfs_.log().size(), 4u) << "every section was asked";
  EXPECT_EQ(rows(), std::vector<std::string>{});
}

TEST_F(DataForSeoRun, AFailedOrCappedRerunKeepsWhatWasPaidFor) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.002);
  run_live({"--max-cost", "1"});
  const auto before = rows();
  const auto paid = answered(before);
  ASSERT_GT(paid.size(), 5u);
  auto cut = testkit::ModelReply::json(R"({"version": "0.1", "status_code": 20000, "tasks": [)");
  cut.declared = 4096;
  const std::string login = " (check the DataForSEO login in Settings, Connections, SEO Data)";
  struct Case {
    const char* name;
    std::optional<testkit::ModelReply> reply;
    const char* cap;
    std::string failure;  // how the line names it; "" for a run that sent nothing
  };
  const std::vector<Case> cases = {
      {"401", testkit::ModelReply::json(R"({"status_code": 40100})", 401), "1",
       "DataForSEO answered 401 (the sign-in or key was refused) (status 40100)" + login},
      {"40100 in the envelope",
       testkit::ModelReply::json(
           R"({"status_code": 40100, "status_message": "You are not authorized."})"),
       "1", "DataForSEO answered 40100 You are not authorized." + login},
      {"429", testkit::ModelReply::json("slow down", 429), "1",
       "DataForSEO answered 429 (too many requests) to every try"},
      {"500", testkit::ModelReply::json("upstream trouble", 500), "1",
       "DataForSEO answered 500 (a failure on its side) to every try"},
      {"garbage", testkit::ModelReply::json("<html>Bad Gateway"), "1",
       "DataForSEO answered with something that is not JSON (garbage)"},
      {"cut", cut, "1", "DataForSEO broke its answer off before the end"},
      {"insufficient funds in every task",
       testkit::ModelReply::json(
           R"({"status_code": 20000, "status_message": "Ok.", "cost": 0, "tasks": [)"
           R"({"status_code": 40200, "status_message": "Insufficient funds.", "cost": 0}]})"),
       "1", "DataForSEO answered 40200 Insufficient funds."},
      {"bomb", testkit::ModelReply::bomb(80 << 20), "1",
       "DataForSEO sent an answer too large to read (a bomb or a runaway answer)"},
      {"a cap too low to ask anything", std::nullopt, "0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dfs_.fail = c.reply;
    bool failed = false;
    try {
      run_live({"--max-cost", c.cap});
    } catch (const sources::ReadFailed& e) {
      failed = true;
      db_->commit();
      EXPECT_EQ(std::string(e.what()),
                "DataForSEO was not read: " + c.failure.substr(0, c.failure.find(" (check")) + ".");
    }
    EXPECT_EQ(failed, !c.failure.empty()) << "a run whose every call failed ends as failed";
    EXPECT_EQ(answered(rows()), paid) << "what was paid for is still there";
    EXPECT_EQ(rows().size(), before.size()) << "counted before and after";
    const std::string line = setting("source_dataforseo");
    if (c.failure.empty()) {
      EXPECT_NE(line.find("$0.00 spent; "), std::string::npos) << line;
      EXPECT_NE(line.find(" rows of an earlier run are kept for what this run did not ask"),
                std::string::npos)
          << line;
      EXPECT_EQ(line.find("failed"), std::string::npos) << "nothing was sent to fail: " << line;
      continue;
    }
    EXPECT_NE(line.find("$0.00 spent; DataForSEO answered none of the "), std::string::npos)
        << line;
    EXPECT_NE(line.find(" calls sent: " + c.failure + "; the "), std::string::npos) << line;
    EXPECT_NE(line.find(" rows of an earlier run are kept where this run's calls failed"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find("did not ask"), std::string::npos) << "every row was asked again: " << line;
  }
  dfs_.fail.reset();
  script(0.002);
  run_live({"--max-cost", "1"});
  EXPECT_EQ(answered(rows()).size(), paid.size()) << "a run that is answered replaces them";
}

// A rerun over fewer key pages answers for every kind it asked: the rows
// of the page it no longer asks about go, kind by kind, and no stale page
// is left among the new ones.
TEST_F(DataForSeoRun, ARerunOverOtherKeyPagesDropsTheRowsOfThePagesItLeftOut) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.002);
  run_live({"--max-cost", "5"});
  const std::string about = "https://example.com/about";
  for (const char* kind : {"index_google", "index_bing", "copies"})
    ASSERT_FALSE(data(kind, about).is_null()) << kind;
  run_live({"--max-cost", "5", "--pages", "1"});
  for (const char* kind : {"index_google", "index_bing", "copies"}) {
    EXPECT_TRUE(data(kind, about).is_null()) << kind;
    EXPECT_FALSE(data(kind, "https://example.com/").is_null()) << kind;
  }
  EXPECT_EQ(setting("source_dataforseo").find("rows of an earlier run are kept"), std::string::npos)
      << setting("source_dataforseo");
}

// A rerun over fewer prompts answers for every kind it asked: the rows of
// the prompt it no longer asks go, and no stale answer is left among the
// new ones.
TEST_F(DataForSeoRun, ARerunOverFewerPromptsDropsTheAnswersOfThePromptsItLeftOut) {
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  script(0.002);
  run_live({"--max-cost", "5"});
  ASSERT_FALSE(data("ai_answer", "chatgpt|1").is_null());
  run_live({"--max-cost", "5", "--max-prompts", "1"});
  EXPECT_TRUE(data("ai_answer", "chatgpt|1").is_null());
  EXPECT_FALSE(data("ai_answer", "chatgpt|0").is_null());
  EXPECT_EQ(setting("source_dataforseo").find("rows of an earlier run are kept"), std::string::npos)
      << setting("source_dataforseo");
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
  // The answers and the AI Overview come first.
  const std::vector<std::string> names = {
      "ai-chatgpt-0",        "ai-perplexity-0",   "ai-chatgpt-1",    "ai-perplexity-1",
      "aio-leather-shoes-0", "google-index-home", "bing-index-home", "google-index-about",
      "bing-index-about",    "google-brand",      "business-info",   "copies-home"};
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

namespace zelto::dataforseo {
namespace {

// Runs at the run's defaults (a cap of $1.00, 20 key pages, 20 prompts at
// most, 3 AI Overview searches a tracked search) against the stand-in
// answering every endpoint as DataForSEO documents it, at the listed prices.
class DataForSeoAtTheDefaults : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("dfs-defaults",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
    dfs_.answer_as_documented(HOME);
    write_atomic(dir_ / "searches.txt", "leather shoes\n");
  }

  // A site of `pages` pages, each with a sentence to search for copies,
  // and `prompts` prompts.
  void make_site(int pages, int prompts) {
    for (int i = 0; i < pages; ++i) {
      std::string u = i == 0 ? HOME : HOME + "p" + std::to_string(100 + i);
      site_.page({.url = u,
                  .html = "<p>Page " + std::to_string(i) +
                          " of our shop tells how each pair of walking shoes is stitched by "
                          "hand near the river.</p>"});
    }
    site_.save();
    db_ = std::make_unique<sql::Db>(site_.run / "crawl.sqlite");
    db_->script(sources::SCHEMA);
    db_->commit();
    std::string lines;
    for (int i = 0; i < prompts; ++i)
      lines += "which shoes last longest " + std::to_string(i) + "\n";
    write_atomic(dir_ / "prompts.txt", lines);
  }

  void run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {site_.run.string(), "dataforseo", "--prompts",
                                     (dir_ / "prompts.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto calls = quick_calls();
    dataforseo(*db_, site_.run.string(), sources::command_options().parse(args), calls);
    db_->commit();
  }

  std::map<std::string, std::int64_t> kinds() {
    std::map<std::string, std::int64_t> out;
    for (const auto& r : db_->query(
             "SELECT kind, count(*) FROM source_rows WHERE source='dataforseo' GROUP BY kind"))
      out[r[0].as_text()] = r[1].as_int();
    return out;
  }
  std::vector<Json> data_of(const std::string& kind) {
    std::vector<Json> out;
    for (const auto& r : db_->query(
             "SELECT data FROM source_rows WHERE source='dataforseo' AND kind=? ORDER BY rowid",
             {kind}))
      out.push_back(loads(r[0].as_text()));
    return out;
  }
  std::string setting(const std::string& k) {
    return db_->scalar("SELECT value FROM settings WHERE key=?", {k}).as_text();
  }

  const std::string HOME = "https://example.com/";
  fs::path dir_;
  zelto::testing::StoredCrawl site_{"https://www.example.com/"};
  std::unique_ptr<sql::Db> db_;
  DfsStandIn dfs_;
};

// Every section is asked, the AI answers and the AI Overview first, each
// with its rows, the summary counting the key pages, and the estimate of
// the same run pricing its eight kinds of call at what the run spent.
TEST_F(DataForSeoAtTheDefaults, TheAnswersComeFirstThenEverySectionWithItsRows) {
  make_site(3, 2);
  run({"--searches", (dir_ / "searches.txt").string()});
  const std::vector<std::string> order = {
      CHATGPT, PERPLEXITY, CHATGPT, PERPLEXITY, ADVANCED, ADVANCED, ADVANCED, REGULAR, BING,
      REGULAR, BING,       REGULAR, BING,       ADVANCED, BUSINESS, REGULAR,  REGULAR, REGULAR};
  EXPECT_EQ(dfs_.paths_asked(), order);
  std::vector<std::string> keywords;
  for (const auto& c : dfs_.log()) keywords.push_back(loads(c.body)[0].value("keyword", ""));
  EXPECT_EQ(keywords[4], "leather shoes");
  EXPECT_EQ(keywords[7], "site:https://example.com/");
  EXPECT_EQ(keywords[13], "example") << "the brand";
  EXPECT_EQ(keywords[15],
            "\"Page 0 of our shop tells how each pair of walking shoes is stitched by hand near "
            "the river.\"");
  EXPECT_EQ(kinds(), (std::map<std::string, std::int64_t>{{"ai_answer", 4},
                                                          {"ai_overview", 3},
                                                          {"index_google", 3},
                                                          {"index_bing", 3},
                                                          {"brand_search", 1},
                                                          {"knowledge_graph", 1},
                                                          {"business_search", 1},
                                                          {"business", 1},
                                                          {"copies", 3}}));
  for (const char* kind : {"index_google", "index_bing"})
    for (const Json& d : data_of(kind)) EXPECT_EQ(d, Json({{"found", true}})) << kind;
  EXPECT_EQ(data_of("brand_search")[0], Json({{"answered", true}, {"error", ""}}));
  EXPECT_EQ(data_of("knowledge_graph")[0]["subtitle"], "Shoe shop");
  EXPECT_EQ(data_of("business")[0]["phone"], "+1 555-0100");
  EXPECT_EQ(data_of("business")[0]["rating"]["value"], 4.6);
  EXPECT_EQ(data_of("copies")[0]["copies"], Json::array()) << "only the site itself has it";
  EXPECT_EQ(data_of("copies")[0]["sentences"], 1);
  EXPECT_EQ(data_of("ai_overview")[0]["own_sources"], Json({HOME}));
  EXPECT_EQ(setting("source_dataforseo"),
            "example, 3 key pages, 2 prompts, 1 tracked searches x 3 with the AI Overview, $0.23 "
            "spent");
  EXPECT_EQ(setting("source_dataforseo_ai"), "4 answers");
  const Json parts = sources::part_outcomes(*db_, "dataforseo");
  for (const char* word : {"ai_answers", "ai_overview", "index", "brand", "copies"})
    EXPECT_EQ(parts.value(word, Json::object()).value("outcome", ""), "read") << parts.dump();

  const Json e = dfs_estimate(3, 2, 1.0, 1);
  std::vector<std::string> priced;
  for (const Json& row : e["rows"]) priced.push_back(row["kind"]);
  EXPECT_EQ(priced,
            (std::vector<std::string>{"index-google", "index-bing", "copies", "brand", "business",
                                      "ai-chatgpt", "ai-perplexity", "ai-overview"}));
  EXPECT_EQ(e["calls"], order.size()) << "the estimate counts the calls the run made";
  EXPECT_DOUBLE_EQ(e["total"].get<double>(), 0.23) << "and prices them at what the run spent";
}

// The cap runs out on the sections no check reads, never on the AI
// answers: at the defaults, 20 prompts of 20 key pages take $0.90 of the
// $1.00 in answers, and the index checks stop part way; the brand, the
// business listing and the copies are not asked.
TEST_F(DataForSeoAtTheDefaults, TheCapLeavesIndexAndCopiesUnaskedNeverAnAnswer) {
  make_site(20, 20);
  run();
  const std::vector<std::string> asked = dfs_.paths_asked();
  ASSERT_GE(asked.size(), 40u);
  for (std::size_t i = 0; i < 40; ++i)
    EXPECT_EQ(asked[i], i % 2 == 0 ? CHATGPT : PERPLEXITY) << "call " << i;
  for (std::size_t i = 40; i < asked.size(); ++i)
    EXPECT_TRUE(asked[i] == REGULAR || asked[i] == BING) << asked[i];
  EXPECT_LT(asked.size(), 80u) << "the cap ended the index checks part way";
  EXPECT_EQ(data_of("ai_answer").size(), 40u) << "every prompt answered by both engines";
  std::size_t found = 0, unasked = 0;
  for (const char* kind : {"index_google", "index_bing"}) {
    for (const Json& d : data_of(kind)) {
      found += d == Json({{"found", true}});
      unasked += d == Json({{"failed", LIMIT}});
    }
  }
  EXPECT_EQ(found, asked.size() - 40);
  EXPECT_EQ(found + unasked, 40u);
  EXPECT_GT(unasked, 0u);
  EXPECT_EQ(data_of("brand_search")[0], Json({{"answered", false}, {"error", LIMIT}}));
  EXPECT_EQ(data_of("business_search")[0], Json({{"answered", false}, {"error", LIMIT}}));
  for (const Json& d : data_of("copies")) EXPECT_EQ(d, Json({{"failed", LIMIT}}));
  EXPECT_EQ(data_of("copies").size(), 20u);
  const std::string line = setting("source_dataforseo");
  EXPECT_TRUE(
      line.starts_with("example, 20 key pages, 20 prompts, 0 tracked searches x 3 with the "
                       "AI Overview, $0.9"))
      << line;
  EXPECT_EQ(setting("source_dataforseo_ai"), "40 answers");
}

}  // namespace
}  // namespace zelto::dataforseo

namespace zelto::dataforseo {
namespace {

// A site on the fixture server, so that its cited pages can be asked.
class DataForSeoSiteOnLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testkit::scratch_folder("dfs-loop",
                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    setenv("ZELTO_SECRETS_FILE", "1", 1);
    setenv("ZELTO_DATA", (dir_ / "data").c_str(), 1);
    secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
    site_ = std::make_unique<zelto::testing::StoredCrawl>(server_.url("/"));
    site_->page({.url = server_.url("/"), .html = "<p>Home.</p>"});
    site_->page({.url = server_.url("/about"), .html = "<p>About.</p>"});
    site_->save();
    db_ = std::make_unique<sql::Db>(site_->run / "crawl.sqlite");
    db_->script(sources::SCHEMA);
    server_.answer("/moved", testkit::Answer::redirect("/about", 301));
    server_.answer("/missing", testkit::Answer::html("<p>no</p>", 404));
    server_.answer("/fine", testkit::Answer::html("<p>yes</p>"));
    write_atomic(dir_ / "prompts.txt", "where to buy\n");
  }

  void run(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {site_->run.string(), "dataforseo", "--prompts",
                                     (dir_ / "prompts.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Options a = sources::command_options().parse(args);
    auto calls = quick_calls();
    dataforseo(*db_, site_->run.string(), a, calls);
    db_->commit();
  }

  std::vector<std::pair<std::string, std::int64_t>> probes() {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& r :
         db_->query("SELECT url, status FROM probes WHERE purpose='ai cited url' ORDER BY rowid"))
      out.emplace_back(r[0].as_text(), r[1].as_int());
    return out;
  }

  fs::path dir_;
  testkit::FixtureServer server_;
  std::unique_ptr<zelto::testing::StoredCrawl> site_;
  std::unique_ptr<sql::Db> db_;
  DfsStandIn dfs_;
};

Json cited(const std::vector<std::string>& urls) {
  Json notes = Json::array();
  for (const auto& u : urls) notes.push_back({{"url", u}});
  return Json::array(
      {{{"items",
         {{{"type", "message"}, {"sections", {{{"text", "See"}, {"annotations", notes}}}}}}}}});
}

TEST_F(DataForSeoSiteOnLoopback, CitedPagesTheCrawlDidNotFetchAreAskedForTheirFirstStatus) {
  dfs_.paths[CHATGPT] = {
      .result = cited({server_.url("/moved?utm_source=chatgpt.com"), server_.url("/missing"),
                       server_.url("/"), server_.url("/fine"), "https://elsewhere.test/x"})};
  dfs_.paths[PERPLEXITY] = {.result = cited({server_.url("/missing")})};
  db_->execute(
      "INSERT INTO probes(url, status, purpose) VALUES('http://old.test/', 200, 'ai cited url')");
  run();
  EXPECT_EQ(probes(),
            (std::vector<std::pair<std::string, std::int64_t>>{{server_.url("/fine"), 200},
                                                               {server_.url("/missing"), 404},
                                                               {server_.url("/moved"), 301}}))
      << "in text order, each once, the crawled home page and other sites left out";
  std::size_t asked_moved = 0, asked_about = 0;
  for (const auto& r : server_.requests()) {
    asked_moved += r.path() == "/moved";
    asked_about += r.path() == "/about";
    EXPECT_EQ(r.header("User-Agent").rfind("ZeltoBot/", 0), 0u);
  }
  EXPECT_EQ(asked_moved, 1u);
  EXPECT_EQ(asked_about, 0u) << "a redirect is never followed";
  EXPECT_EQ(db_->scalar("SELECT value FROM settings WHERE key='source_dataforseo_ai'").as_text(),
            "2 answers");
}

TEST_F(DataForSeoSiteOnLoopback, HiddenResultsLeaveTheIndexVerdictOpen) {
  std::string home = server_.url("/");
  Json items = Json::array({{{"type", "organic"}, {"url", server_.url("/about")}}});
  for (int i = 0; i < 3; ++i)
    items.push_back(
        {{"type", "organic"}, {"url", "https://www.google.com/goto?u=" + std::to_string(i)}});
  dfs_.paths[REGULAR] = {.result = Json::array({{{"items", items}}})};
  run({"--pages", "2"});
  auto verdict = [&](const std::string& u) {
    return loads(
        db_->scalar("SELECT data FROM source_rows WHERE kind='index_google' AND key=?", {u})
            .as_text());
  };
  EXPECT_EQ(verdict(server_.url("/about")), Json({{"found", true}}));
  EXPECT_EQ(verdict(home),
            Json({{"failed",
                   "DataForSEO hid 3 result(s) as google.com/goto redirect links it could not "
                   "resolve"}}));
  EXPECT_EQ(dfs_.server.calls_to("/v3/appendix/goto_url_converter").size(), 2u)
      << "one converter call for each of the two Google answers";
}

}  // namespace
}  // namespace zelto::dataforseo

namespace zelto::dataforseo {
namespace {

TEST(DataForSeoBrand, ComesFromTheOptionElseTheFirstLabelOfTheBareHost) {
  struct Case {
    const char* start;
    std::vector<std::string> brand;  // the option's words
    const char* want;
  };
  const Case cases[] = {
      {"https://WWW.Acme.COM/", {}, "acme"},
      {"https://shop.acme.co.uk/", {}, "shop"},
      {"http://intranet:8080/", {}, "intranet"},
      {"https://www.acme.com/", {"--brand", ""}, "acme"},
      {"https://www.acme.com/", {"--brand", "Acme Tools"}, "Acme Tools"},
      {"file:///srv/site/", {}, ""},
  };
  fs::path dir = testkit::scratch_folder("dfs-brand", "table");
  setenv("ZELTO_ENDPOINT_DATAFORSEO", "http://127.0.0.1:9/v3", 1);  // never asked: a cap of 0
  setenv("ZELTO_SECRETS_FILE", "1", 1);
  setenv("ZELTO_DATA", (dir / "data").c_str(), 1);
  secrets::secret_set(SECRET_ITEM, "me@x.com:pa55", "l");
  for (const auto& k : cases) {
    zelto::testing::StoredCrawl site(k.start);
    site.save();
    sql::Db db(site.run / "crawl.sqlite");
    db.script(sources::SCHEMA);
    std::vector<std::string> args = {site.run.string(), "dataforseo", "--max-cost", "0"};
    args.insert(args.end(), k.brand.begin(), k.brand.end());
    auto calls = quick_calls();
    dataforseo(db, site.run.string(), sources::command_options().parse(args), calls);
    EXPECT_EQ(db.scalar("SELECT key FROM source_rows WHERE kind='brand_search'").as_text(), k.want)
        << k.start;
    EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='source_dataforseo'").as_text(),
              std::string(k.want) +
                  ", 0 key pages, 0 prompts, 0 tracked searches x 3 with the AI Overview, $0.00 "
                  "spent")
        << k.start;
  }
}

}  // namespace
}  // namespace zelto::dataforseo
