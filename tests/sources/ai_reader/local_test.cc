// Calls to the local model server: the request bodies byte for byte, the
// per-wait limit, the budget, a refused connection, a stop in flight, and
// embeddings in batches.
#include <gtest/gtest.h>

#include <thread>

#include "model_server.h"
#include "reader_env.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::reader {
namespace {

using namespace std::chrono_literals;
using testkit::ModelServer;
using testkit::OllamaScript;

// Each test resets the module values, starts a loopback server with a scripted handler, builds a
// Reader pointed at it, then calls ask or embed and checks both the result and the requests the
// server recorded. The reset comes first because STOP, BUDGET and WAITS belong to the process and
// outlive a single Reader. The server has to exist before the Reader, whose constructor takes the
// address from the environment and asks for the model list. That list request is recorded too, so
// the tests count calls per path.
const Json kSchema = loads(
    R"({"type": "object", "properties": {"applies": {"type": "boolean"}, "problem": {"type": "boolean"}, "why": {"type": "string"}, "quote": {"type": "string"}}, "required": ["applies", "problem", "why"]})");

// A reader in mode "local" on `model`, against server.
Reader local_reader(const ModelServer& server, const std::string& model) {
  // The old variables come back when this goes out of scope, after the constructor has read them.
  // The returned reader therefore works from its own fields, and a test that wants another address
  // must change the field.
  test::Env env;
  env.set("ZELTO_READER", std::nullopt)
      .set("ZELTO_READER_MODEL", model)
      .set("ZELTO_EMBED_MODEL", std::nullopt)
      .set("ZELTO_OLLAMA_URL", server.origin());
  Reader r;
  // ASSERT_EQ cannot be used in a function that returns a value, so a wrong mode is recorded here
  // and the reader is still handed back.
  EXPECT_EQ(r.mode, "local");
  return r;
}

TEST(LocalCalls, ChatBodiesByteForByte) {
  struct Case {
    std::string model;
    std::string body;
  };
  const Case cases[] = {
      {"qwen3:14b",
       R"({"model": "qwen3:14b", "stream": false, "keep_alive": "5m", "format": {"type": "object", "properties": {"applies": {"type": "boolean"}, "problem": {"type": "boolean"}, "why": {"type": "string"}, "quote": {"type": "string"}}, "required": ["applies", "problem", "why"]}, "options": {"temperature": 0, "num_ctx": 8192}, "messages": [{"role": "system", "content": "Sys \u00e9"}, {"role": "user", "content": "Q?\nline"}], "think": false})"},
      {"gemma3:27b",
       R"({"model": "gemma3:27b", "stream": false, "keep_alive": "5m", "format": {"type": "object", "properties": {"applies": {"type": "boolean"}, "problem": {"type": "boolean"}, "why": {"type": "string"}, "quote": {"type": "string"}}, "required": ["applies", "problem", "why"]}, "options": {"temperature": 0, "num_ctx": 8192}, "messages": [{"role": "system", "content": "Sys \u00e9"}, {"role": "user", "content": "Q?\nline"}]})"},
  };
  for (const auto& k : cases) {
    test::reset_module();
    ModelServer server(testkit::ollama_handler(OllamaScript{}));
    Reader r = local_reader(server, k.model);
    auto answer = r.ask("CO-003-x", "Sys \xC3\xA9", "Q?\nline", kSchema);
    ASSERT_TRUE(answer) << k.model;
    EXPECT_EQ((*answer)["why"], "fine");
    auto chats = server.calls_to("/api/chat");
    // The server is new for each case, so one chat call means that ask sent the question once,
    // with no second try.
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0].method, "POST");
    EXPECT_EQ(chats[0].body, k.body) << k.model;
    EXPECT_EQ(chats[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(r.stalled.empty());
  }
}

TEST(LocalCalls, FailuresStallOnlyOnTimeOutsAndStops) {
  // An empty stalled text means the reader stays open for further questions. In all four cases ask
  // gives no answer, and the cases differ in whether that text is filled.
  struct Case {
    std::string why;
    OllamaScript script;
    bool refused;
    std::string stalled;
  };
  OllamaScript silent;
  // The chat request is left without an answer, so the call ends by the 0.2 second wait that
  // reset_module sets.
  silent.hold_chat = true;
  OllamaScript not_json;
  not_json.content = "not json";
  OllamaScript missing;
  missing.chat_status = 404;
  const Case cases[] = {
      {"silence is a time-out named with the call limit, not the shortened wait", silent, false,
       "the local model qwen3:14b: no response in 120 s"},
      {"content that is not JSON leaves the reader open", not_json, false, ""},
      {"an error status leaves the reader open", missing, false, ""},
      {"a refused connection leaves the reader open, and costs no stall", OllamaScript{}, true, ""},
  };
  for (const auto& k : cases) {
    test::reset_module();
    ModelServer server(testkit::ollama_handler(k.script));
    Reader r = local_reader(server, "qwen3:14b");
    // Swapped after construction: the reader first needs a live server to come up in local mode,
    // and the refusal must hit the question, not the setup.
    if (k.refused) r.ollama = "http://127.0.0.1:9";
    EXPECT_FALSE(r.ask("k", "s", "p", kSchema)) << k.why;
    EXPECT_EQ(r.stalled, k.stalled) << k.why;
    // A failed call still counts its time against the budget, even a refused one.
    EXPECT_GT(r.spent, 0) << k.why;
    // The in-call mark has to be cleared on the failing paths as well as after an answer.
    EXPECT_FALSE(STOP.in_call) << k.why;
  }
}

TEST(LocalCalls, BudgetSpentStallsWithoutSending) {
  struct Case {
    double budget;
    std::string stalled;
  };
  // Minutes are cut, not rounded: 90 / 60 = 1.5 is told as 1, and 30 / 60 = 0.5 as 0.
  const Case cases[] = {{1200, "the local model used its 20 minutes for this crawl"},
                        {90, "the local model used its 1 minutes for this crawl"},
                        {30, "the local model used its 0 minutes for this crawl"}};
  for (const auto& k : cases) {
    test::reset_module();
    ModelServer server(testkit::ollama_handler(OllamaScript{}));
    Reader r = local_reader(server, "qwen3:14b");
    BUDGET = k.budget;
    // Spent equal to the budget is already too much; the reader does not wait until it is
    // exceeded.
    r.spent = k.budget;
    EXPECT_FALSE(r.ask("k", "s", "p", kSchema));
    EXPECT_EQ(r.stalled, k.stalled);
    // Looks at the chat path alone, because building the reader has already asked this server for
    // its models.
    EXPECT_TRUE(server.calls_to("/api/chat").empty());
    EXPECT_EQ(r.spent, k.budget);  // no time counted
  }
}

TEST(LocalCalls, StopEndsTheCallInFlightAndSendsNothingMore) {
  test::reset_module();
  OllamaScript script;
  script.hold_chat = true;
  ModelServer server(testkit::ollama_handler(script));
  Reader r = local_reader(server, "qwen3:14b");
  WAITS.call = 60;  // only the stop may end this call
  // The main thread is blocked inside ask, so the stop has to come from a second one. Waiting for
  // two recorded calls makes sure the question is in flight; a stop set earlier would test the
  // refusal to send instead.
  std::thread stopper([&] {
    ASSERT_TRUE(server.wait_calls(2, 5s));  // the model list, then the question
    STOP.asked = true;                      // what the signal handler does
  });
  EXPECT_FALSE(r.ask("k", "s", "p", kSchema));
  stopper.join();
  // The server must see the connection close. One second is far below the 60 second wait, so
  // passing shows that the stop ended the call and not the time-out.
  EXPECT_TRUE(server.wait_closed(1s));
  EXPECT_LT(server.closed_after(), 1.0);
  EXPECT_EQ(r.stalled, "by the user");
  EXPECT_FALSE(STOP.in_call);
  // Another reader sends nothing either.
  Reader other = local_reader(server, "qwen3:14b");
  EXPECT_FALSE(other.ask("k", "s", "p", kSchema));
  EXPECT_EQ(other.stalled, "by the user");
  // Still the single question of the first reader: STOP is shared, so the second reader is stopped
  // before it sends.
  EXPECT_EQ(server.calls_to("/api/chat").size(), 1u);
  // Clears the shared flag for whatever runs next in this process.
  STOP.asked = false;
}

TEST(LocalCalls, EmbeddingsGoInBatchesOf32) {
  test::reset_module();
  // Both models are listed with a size of 1 byte, so the memory limit plays no part in the choice.
  ModelServer server(
      testkit::ollama_handler(OllamaScript{{{"nomic-embed-text", 1}, {"qwen3:14b", 1}}}));
  test::Env env;
  env.set("ZELTO_READER", std::nullopt)
      .set("ZELTO_READER_MODEL", std::nullopt)
      .set("ZELTO_EMBED_MODEL", std::nullopt)
      .set("ZELTO_OLLAMA_URL", server.origin());
  Reader r;
  ASSERT_EQ(r.embed_model, "nomic-embed-text");
  // 70 texts make batches of 32, 32 and 6. The first text is overlong, to show the cut in the same
  // run.
  std::vector<std::string> texts(70, "word");
  texts[0] = std::string(10000, 'x');
  auto v = r.embed(texts);
  ASSERT_TRUE(v);
  EXPECT_EQ(std::get<0>(*v).size(), 70u);
  auto calls = server.calls_to("/api/embed");
  ASSERT_EQ(calls.size(), 3u);
  std::vector<std::size_t> sizes;
  for (const auto& c : calls) sizes.push_back(loads(c.body)["input"].size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{32, 32, 6}));
  Json first = loads(calls[0].body);
  EXPECT_EQ(first["input"][0].get<std::string>().size(), 6000u);  // cut to 6000 characters
  // The first 36 characters pin the member order, model before input, without spelling out the
  // long texts.
  EXPECT_EQ(calls[0].body.substr(0, 36), R"({"model": "nomic-embed-text", "input)");
  EXPECT_EQ(first["keep_alive"], "5m");
  EXPECT_EQ(r.embed({})->index(), 0u);  // empty input: an empty list, no request
  // The count is still that of the first embed, which shows that the empty list sent nothing.
  EXPECT_EQ(server.calls_to("/api/embed").size(), 3u);
}

TEST(LocalCalls, AFailedBatchDropsTheWholeResult) {
  test::reset_module();
  int embeds = 0;
  // The handler may run on a thread of the server, so the counter is changed under a lock.
  std::mutex mu;
  auto base = testkit::ollama_handler(OllamaScript{{{"nomic-embed-text", 1}}});
  ModelServer server([&](const testkit::ModelCall& call) {
    if (call.target == "/api/embed") {
      std::lock_guard lock(mu);
      // Batches one and two succeed and the third, with the last 6 of 70 texts, gets a 500.
      // Vectors already received must not be returned, since a shorter list would no longer line
      // up with the texts.
      if (++embeds == 3) return testkit::ModelReply::json(R"({"error": "boom"})", 500);
    }
    // Everything else, such as the model list that the constructor needs, gets the normal answer.
    return base(call);
  });
  test::Env env;
  env.set("ZELTO_READER", std::nullopt)
      .set("ZELTO_EMBED_MODEL", std::nullopt)
      .set("ZELTO_OLLAMA_URL", server.origin());
  Reader r;
  EXPECT_FALSE(r.embed(std::vector<std::string>(70, "w")));
  // Exactly three requests: the failed batch is not tried again.
  EXPECT_EQ(embeds, 3);
}

}  // namespace
}  // namespace zelto::reader
