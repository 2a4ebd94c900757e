// The reader's readers of model servers' answers of an unexpected shape:
// a model list whose names are not texts is refused with a sentence, and a
// model size no whole number of bytes holds counts as not known.
#include <gtest/gtest.h>

#include "model_server.h"
#include "reader_env.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::reader {
namespace {

using testkit::ModelCall;
using testkit::ModelReply;
using testkit::ModelServer;

// The server gives the same body to every request, so the body alone decides the outcome. A field
// of the wrong type and a missing field have different sentences, as the last case shows.
TEST(ReaderAnswers, AModelListNamingModelsByOtherThanTextIsRefused) {
  struct Case {
    const char* provider;
    const char* body;
    const char* said;
  };
  const Case cases[] = {
      {"ollama", R"({"models": [{"name": 5}]})", "the answer's name is not a text"},
      {"ollama", R"({"models": [{"name": ["qwen3"]}]})", "the answer's name is not a text"},
      {"anthropic", R"({"data": [{"id": 5}]})", "the answer's id is not a text"},
      {"openai", R"({"data": [{"id": {"name": "gpt-5"}}]})", "the answer's id is not a text"},
      {"gemini",
       R"({"models": [{"name": true, "supportedGenerationMethods": ["generateContent"]}]})",
       "the answer's name is not a text"},
      {"openai", R"({"data": [{"object": "model"}]})", "the answer has no id"},
  };
  for (const auto& k : cases) {
    ModelServer server([&](const ModelCall&) { return ModelReply::json(k.body); });
    test::Env env;
    // All four addresses lead to the one test server, so whichever provider the case names, the
    // call ends up there.
    env.set("ZELTO_OLLAMA_URL", server.origin())
        .set("ZELTO_READER_API_URL", server.origin())
        .set("ZELTO_OPENAI_URL", server.origin())
        .set("ZELTO_GEMINI_URL", server.origin());
    try {
      chat::model_names(k.provider, std::string("key"), 10);
      // Reached only when nothing was thrown; without it a list that is wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << k.provider << " " << k.body;
    } catch (const ParseError& e) {
      EXPECT_STREQ(e.what(), k.said) << k.provider << " " << k.body;
    }
  }
}

TEST(ReaderAnswers, AModelSizeNoWholeNumberOfBytesHoldsIsNotKnown) {
  // 1e300 and 18446744073709551615, which is 2^64 - 1, do not fit a long long. 2.5e9 is written as
  // a float but is a whole number that fits, so it counts.
  ModelServer server([](const ModelCall&) {
    return ModelReply::json(
        R"({"models": [{"name": "huge", "size": 1e300}, {"name": "wide", "size": 18446744073709551615},)"
        R"( {"name": "below", "size": -5}, {"name": "text", "size": "5 GB"},)"
        R"( {"name": "fits", "size": 4900000000}, {"name": "float", "size": 2.5e9}]})");
  });
  test::Env env;
  env.set("ZELTO_OLLAMA_URL", server.origin());
  // SIZES is shared state and is compared whole below, so entries left from earlier calls would
  // break the comparison.
  SIZES.clear();
  auto names = ollama_models();
  ASSERT_TRUE(names);
  // A model with an unusable size is still listed; only its size is recorded as 0.
  EXPECT_EQ(names->size(), 6u);
  const std::map<std::string, long long> want = {{"huge", 0},          {"wide", 0},
                                                 {"below", 0},         {"text", 0},
                                                 {"fits", 4900000000}, {"float", 2500000000}};
  EXPECT_EQ(SIZES, want);
}

}  // namespace
}  // namespace zelto::reader
