// The AI review job through the real engine host: a crawl of a small site,
// then "aireview RUN" while a loopback model server thinks; a stop ends the
// model call at once, nothing more is sent, and the review stores what was
// read and records that it was stopped.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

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

TEST(AIReviewJob, AStopEndsTheModelCallAndTheReviewKeepsWhatWasRead) {
  testkit::FixtureServer site;
  site.answer("/", testkit::Answer::html("<title>Home</title><main><h1>Tea</h1><p>We sell green "
                                         "tea.</p><a href='/a'>a</a></main>"));
  site.answer("/a", testkit::Answer::html("<title>A</title><main><h1>A</h1><p>Oolong.</p></main>"));
  Engine engine;
  Answer crawl = engine.run({"crawl", site.url("/"), "--rps=100"});
  ASSERT_EQ(crawl.status, 0) << crawl.err;
  const std::string run = result_of(crawl.out)["run"].get<std::string>();

  testkit::OllamaScript script{{{"qwen3:14b", 1000}}};
  script.hold_chat = true;
  testkit::ModelServer model(testkit::ollama_handler(script));
  engine.env()["ZELTO_OLLAMA_URL"] = model.origin();
  engine.env()["ZELTO_READER_MAX_GB"] = "100";
  auto job = engine.start({"aireview", run});
  ASSERT_TRUE(job->wait_prefix("AI review: CO-003, ", 60s));
  ASSERT_TRUE(model.wait_calls(2, 30s));  // the model list, then the first question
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

}  // namespace
}  // namespace zelto::testing
