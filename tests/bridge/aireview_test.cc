// The AI review job through the real engine host: a crawl of a small site,
// then "aireview RUN" while a loopback model server thinks; a stop ends the
// model call at once, nothing more is sent, and the review stores what was
// read and records that it was stopped. With no model to ask, the review is
// refused in words and what an earlier review read is kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "address_basis.h"
#include "closed_port.h"
#include "core/sqlite.h"
#include "engine_process.h"
#include "fixture_server.h"
#include "model_server.h"

namespace zelto::testing {
namespace {

using Json = nlohmann::json;

Json result_of(const std::string& out) {
  auto at = out.rfind("RESULT ");
  return at == std::string::npos ? Json()
                                 : Json::parse(out.substr(at + 7, out.find('\n', at) - at - 7));
}

// A crawl of a two-page site: its run folder's name.
std::string crawled(Engine& engine, testkit::FixtureServer& site) {
  site.answer("/", testkit::Answer::html("<title>Home</title><main><h1>Tea</h1><p>We sell green "
                                         "tea.</p><a href='/a'>a</a></main>"));
  site.answer("/a", testkit::Answer::html("<title>A</title><main><h1>A</h1><p>Oolong.</p></main>"));
  Answer crawl = engine.run({"crawl", site.url("/"), "--rps=100"});
  EXPECT_EQ(crawl.status, 0) << crawl.err;
  return result_of(crawl.out)["run"].get<std::string>();
}

// What the crawl database holds of one check: its needs and state.
std::string check_row(Engine& engine, const std::string& run, const std::string& id) {
  sql::Db db(engine.runs() / run / "crawl.sqlite");
  return db.scalar("SELECT needs || ' | ' || state FROM checks_run WHERE check_id=?", {id})
      .as_text();
}

TEST(AIReviewJob, AStopEndsTheModelCallAndTheReviewKeepsWhatWasRead) {
  testkit::FixtureServer site;
  Engine engine;
  const std::string run = crawled(engine, site);

  testkit::OllamaScript script{{{"qwen3:14b", 1000}}};
  script.hold_chat = true;
  testkit::ModelServer model(testkit::ollama_handler(script));
  engine.env()["ZELTO_OLLAMA_URL"] = model.origin();
  engine.env()["ZELTO_READER_MAX_GB"] = "100";
  auto job = engine.start({"aireview", run});
  ASSERT_TRUE(job->wait_prefix("AI review: CO-003, ", 60s));
  // The model list (asked before the review begins and by its reader), then
  // the first question.
  for (std::size_t n = 1; model.calls_to("/api/chat").empty(); ++n)
    ASSERT_TRUE(model.wait_calls(n, 30s)) << "no question reached the model";
  job->signal(SIGTERM);
  EXPECT_TRUE(model.wait_closed(1s)) << "the call in flight was not ended";
  Answer end = job->finish(60s);
  EXPECT_EQ(model.calls_to("/api/chat").size(), 1u) << "a question was sent after the stop";
  Json result = result_of(end.out);
  EXPECT_EQ(result["review"], "stopped") << end.out << end.err;

  sql::Db db(engine.runs() / run / "crawl.sqlite");
  Json record =
      Json::parse(db.scalar("SELECT value FROM settings WHERE key='ai_review'").as_text());
  EXPECT_EQ(record["state"], "stopped");
  EXPECT_EQ(record["by"], "qwen3:14b");
  EXPECT_EQ(db.scalar("SELECT needs FROM checks_run WHERE check_id='CO-013'")
                .as_text()
                .rfind("an AI reader (stopped: by the user; run AI review again to continue)", 0),
            0u);
  // A rule check of the same group is no guess: the crawl's own result stays.
  EXPECT_EQ(db.scalar("SELECT count(*) FROM checks_run WHERE check_id='CO-026'").as_int(), 1);
  EXPECT_EQ(db.scalar("SELECT needs FROM checks_run WHERE check_id='CO-026'")
                .as_text()
                .rfind("word counts of the indexable pages", 0),
            0u);
}

// Ollama stopped after a review had read the crawl: a second review would
// have stored every AI reader check as not checkable over what the first
// one read, and said it was done.
TEST(AIReviewJob, WithNoModelToAskTheReviewIsRefusedAndKeepsTheEarlierOne) {
  testkit::FixtureServer site;
  Engine engine;
  const std::string run = crawled(engine, site);
  engine.env()["ZELTO_READER_MAX_GB"] = "100";
  {
    testkit::ModelServer model(testkit::ollama_handler({{{"qwen3:14b", 1000}}}));
    engine.env()["ZELTO_OLLAMA_URL"] = model.origin();
    Answer first = engine.run({"aireview", run});
    ASSERT_EQ(first.status, 0) << first.err;
  }
  const std::string read = check_row(engine, run, "CO-013");
  ASSERT_EQ(read.find("AI review was not run"), std::string::npos) << read;
  sql::Db db(engine.runs() / run / "crawl.sqlite");
  const std::string record =
      db.scalar("SELECT value FROM settings WHERE key='ai_review'").as_text();

  testkit::ClosedPort gone;
  engine.env()["ZELTO_OLLAMA_URL"] = "http://127.0.0.1:" + std::to_string(gone.port());
  Answer again = engine.run({"aireview", run});
  EXPECT_NE(again.status, 0) << again.out;
  EXPECT_NE(again.err.find("The AI review did not run, and this crawl's results are as they "
                           "were: Ollama is not running on this computer: start it with one of "
                           "these models: "),
            std::string::npos)
      << again.err;
  EXPECT_EQ(result_of(again.out)["ok"], false) << again.out;
  EXPECT_EQ(check_row(engine, run, "CO-013"), read);
  EXPECT_EQ(db.scalar("SELECT value FROM settings WHERE key='ai_review'").as_text(), record);
}

// The pages each finding stands on, as the crawl data gives them.
Json basis_of(Engine& engine, const std::string& run) {
  Answer data = engine.run({"crawl-data", run});
  EXPECT_EQ(data.status, 0) << data.err;
  return Json::parse(data.out, nullptr, false)["unread"]["basis"];
}

// A review runs only the AI reader's checks: the others keep what their
// audit stored, the pages their findings stand on too, though that audit
// kept them by address as earlier builds did.
TEST(AIReviewJob, AReviewKeepsThePagesTheOtherChecksFindingsStandOn) {
  testkit::FixtureServer site;
  Engine engine;
  // Pages that share their heading and title, in twos.
  std::string links;
  for (int i = 0; i < 4; ++i) {
    const std::string kind = std::to_string(i / 2);
    site.answer("/pot-" + std::to_string(i),
                testkit::Answer::html("<title>Pots of kind " + kind + "</title><main><h1>Pots " +
                                      kind + "</h1><h2>Caring for pots of kind " + kind +
                                      "</h2><p>Made by hand.</p></main>"));
    links += "<a href='/pot-" + std::to_string(i) + "'>pot</a> ";
  }
  site.answer("/", testkit::Answer::html("<title>Home</title><main><h1>Tea</h1><p>We sell green "
                                         "tea.</p>" +
                                         links + "</main>"));
  Answer crawl = engine.run({"crawl", site.url("/"), "--rps=100"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  const std::string run = result_of(crawl.out)["run"].get<std::string>();
  const Json before = basis_of(engine, run);
  ASSERT_EQ(before["DU-001"].size(), 2) << before.dump();
  {
    sql::Db db(engine.runs() / run / "crawl.sqlite", {.create = false});
    keep_by_address(db);
  }
  ASSERT_TRUE(keeps_addresses(sql::Db(engine.runs() / run / "crawl.sqlite")));

  testkit::ModelServer model(testkit::ollama_handler({{{"qwen3:14b", 1000}}}));
  engine.env()["ZELTO_OLLAMA_URL"] = model.origin();
  engine.env()["ZELTO_READER_MAX_GB"] = "100";
  Answer review = engine.run({"aireview", run});
  ASSERT_EQ(review.status, 0) << review.err;
  EXPECT_FALSE(keeps_addresses(sql::Db(engine.runs() / run / "crawl.sqlite")));
  EXPECT_EQ(basis_of(engine, run), before);
}
}  // namespace
}  // namespace zelto::testing
