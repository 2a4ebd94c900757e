// Asking: recorded answer files, the hosted Messages API with the user's own
// key (its headers, the cut of the reply, conformance, no redirects, the
// stop), question keys, word counts, cosine similarity and status texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "model_server.h"
#include "reader_env.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::reader {
namespace {

using namespace std::chrono_literals;
using testkit::MessagesScript;
using testkit::ModelServer;

// "quote" is described but not required, so an answer may leave it out. The order of the members
// matters too, because the request test compares the schema as text.
const Json kSchema = loads(
    R"({"type": "object", "properties": {"applies": {"type": "boolean"}, "problem": {"type": "boolean"}, "why": {"type": "string"}, "quote": {"type": "string"}}, "required": ["applies", "problem", "why"]})");

// The server must outlive the calls made with the returned Reader, which holds only its address as
// text. Calls then go to the test server with a made-up key.
Reader hosted(const ModelServer& api) {
  Reader r;  // ZELTO_READER unset; made into a hosted reader by hand
  r.mode = "key";
  r.model = std::string(KEY_MODEL);
  r.key = "sk-secret-42";
  r.api = api.origin();
  return r;
}

TEST(Hosted, RequestCarriesTheKeyOnlyInItsHeader) {
  test::reset_module();
  ModelServer api(testkit::messages_handler(MessagesScript{}));
  test::Env env;
  env.set("ZELTO_READER", "none");
  Reader r = hosted(api);
  auto a = r.ask("k", "System", "Prompt", kSchema);
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)["why"], "A reason.");
  auto calls = api.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, "POST");
  EXPECT_EQ(calls[0].target, "/v1/messages");
  EXPECT_EQ(calls[0].header("x-api-key"), "sk-secret-42");
  EXPECT_EQ(calls[0].header("anthropic-version"), "2026-10-21");
  EXPECT_EQ(calls[0].header("content-type"), "application/json");
  // header() gives empty text here, so the key travels in x-api-key and not a second time as a
  // bearer token.
  EXPECT_EQ(calls[0].header("authorization"), "");
  EXPECT_EQ(calls[0].body.find("sk-secret-42"), std::string::npos);
  // Compared as text, so the member order, the spaces after colons and commas and the escaped
  // schema inside "system" are all fixed. A change in how JSON is written shows up here.
  EXPECT_EQ(
      calls[0].body,
      R"({"model": "claude-sonnet-5-5", "max_tokens": 2000, "system": "System\nAnswer with JSON only, following this schema: {\"type\": \"object\", \"properties\": {\"applies\": {\"type\": \"boolean\"}, \"problem\": {\"type\": \"boolean\"}, \"why\": {\"type\": \"string\"}, \"quote\": {\"type\": \"string\"}}, \"required\": [\"applies\", \"problem\", \"why\"]}", "messages": [{"role": "user", "content": "Prompt"}]})");
}

TEST(Hosted, ReplyCutAndConformance) {
  struct Case {
    std::string text;
    bool answered;
  };
  // Taking the text from the first { to the last } explains the first five results: words or list
  // brackets around one object fall away, two objects in a row are cut as one piece that is not
  // JSON, and "} then {" leaves nothing to cut. The last three cases are valid JSON that breaks
  // the schema.
  const Case cases[] = {
      {R"(Sure: {"applies": true, "problem": false, "why": "w"} done)", true},
      {R"([{"applies": true, "problem": false, "why": "w", "extra": 1}])", true},
      {R"({"applies": true, "problem": false, "why": "w"} {"a": 1})", false},  // two objects
      {"no object here", false},
      {R"(} then {)", false},
      {R"({"applies": true, "problem": false})", false},               // no why
      {R"({"applies": true, "problem": false, "why": null})", false},  // null is no string
      {R"({"applies": 1, "problem": false, "why": "w"})", false},      // 1 is no boolean
  };
  for (const auto& k : cases) {
    test::reset_module();
    MessagesScript s;
    s.text = k.text;
    ModelServer api(testkit::messages_handler(s));
    Reader r = hosted(api);
    EXPECT_EQ(r.ask("k", "s", "p", kSchema).has_value(), k.answered) << k.text;
  }
}

TEST(Hosted, NoRedirectNoErrorStatusNoHugeAnswer) {
  test::reset_module();
  // This server would give a good answer, so if the redirect were followed, both the answer and
  // the call list would show it. It is created first because the redirect needs its address.
  ModelServer elsewhere(testkit::messages_handler(MessagesScript{}));
  MessagesScript moved;
  moved.redirect_to = elsewhere.origin() + "/v1/messages";
  ModelServer api(testkit::messages_handler(moved));
  Reader r = hosted(api);
  EXPECT_FALSE(r.ask("k", "s", "p", kSchema));
  EXPECT_TRUE(elsewhere.calls().empty());  // the key never reaches another address

  MessagesScript refused;
  refused.status = 401;
  ModelServer api2(testkit::messages_handler(refused));
  EXPECT_FALSE(hosted(api2).ask("k", "s", "p", kSchema));

  MessagesScript huge;
  // A conforming object follows the blanks, so only the length of the text, over ANSWER_CAP, can
  // be the reason for the refusal.
  huge.text =
      std::string(ANSWER_CAP + 10, ' ') + R"({"applies": true, "problem": true, "why": "w"})";
  ModelServer api3(testkit::messages_handler(huge));
  EXPECT_FALSE(hosted(api3).ask("k", "s", "p", kSchema));
}

TEST(Hosted, SilenceAndStopEndTheCall) {
  test::reset_module();
  MessagesScript silent;
  silent.hold = true;
  {
    ModelServer api(testkit::messages_handler(silent));
    Reader r = hosted(api);
    EXPECT_FALSE(r.ask("k", "s", "p", kSchema));  // the call limit (shortened here) holds
  }
  ModelServer api(testkit::messages_handler(silent));
  Reader r = hosted(api);
  // Raises the call limit so that the stop, and not the limit tested above, is what ends this
  // call.
  WAITS.call = 60;
  std::thread stopper([&] {
    // Waits until the request has reached the server, so the stop interrupts a call under way
    // rather than preventing it.
    ASSERT_TRUE(api.wait_calls(1, 5s));
    STOP.asked = true;
  });
  EXPECT_FALSE(r.ask("k", "s", "p", kSchema));
  // The thread must be joined before it goes out of scope, since destroying a joinable std::thread
  // ends the program.
  stopper.join();
  // Ending the call also has to close the connection, not just give up waiting for it.
  EXPECT_TRUE(api.wait_closed(1s));
  EXPECT_EQ(r.stalled, "by the user");
  // The reader stays stopped: a different question key is refused as well, and the call count
  // below remains 1.
  EXPECT_FALSE(r.ask("k2", "s", "p", kSchema));
  EXPECT_EQ(api.calls().size(), 1u);  // nothing sent after the stop
  // STOP is shared by the tests of this program, and the recorded test that follows does not reset
  // the module, so the flag is cleared by hand.
  STOP.asked = false;
}

TEST(Recorded, FileNamesAndAnswers) {
  struct Name {
    std::string key, file;
  };
  // A run of characters other than letters, digits, dots, dashes and underscores becomes a single
  // underscore, so "a  //b" gives "a_b". The name is cut to 150 characters before ".json" is
  // added, so keys that differ only after that share a file.
  const Name names[] = {{"CO-003-abc.1_x", "CO-003-abc.1_x.json"},
                        {"a b/c", "a_b_c.json"},
                        {"a  //b", "a_b.json"},
                        {"caf\xC3\xA9", "caf_.json"},
                        {std::string(200, 'k'), std::string(150, 'k') + ".json"}};
  for (const auto& n : names) EXPECT_EQ(recorded_name(n.key), n.file) << n.key;

  // The process id keeps test runs at the same time out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("zelto-recorded-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // reader opens it.
    std::ofstream(dir / name) << text;
  };
  write("arr.json", "[1, 2]");
  write("partial.json", R"({"applies": true})");
  write("null.json", "null");
  write("broken.json", "{nope");
  test::Env env;
  // Set before the Reader is made, because the mode is taken from the environment at construction.
  env.set("ZELTO_READER", "recorded:" + dir.string());
  Reader r;
  // Neither this list nor the partial object below fits kSchema: recorded answers are not checked
  // against it, unlike hosted ones.
  EXPECT_EQ(*r.ask("arr", "s", "p", kSchema), loads("[1, 2]"));  // returned unchanged
  EXPECT_EQ(*r.ask("partial", "s", "p", kSchema), loads(R"({"applies": true})"));
  // A recorded null and a missing file both count as no answer, while a file that is not JSON
  // throws, so a damaged recording does not pass for a missing one.
  EXPECT_FALSE(r.ask("null", "s", "p", kSchema));
  EXPECT_FALSE(r.ask("missing", "s", "p", kSchema));
  EXPECT_THROW(r.ask("broken", "s", "p", kSchema), Error);
  std::filesystem::remove_all(dir);

  env.set("ZELTO_READER", "none");
  EXPECT_FALSE(Reader().ask("arr", "s", "p", kSchema));  // no mode: nothing read
}

TEST(Conformance, TypeTable) {
  const Json schema = loads(
      R"({"properties": {"b": {"type": "boolean"}, "s": {"type": "string"}, "n": {"type": "number"}, "i": {"type": "integer"}, "o": {"type": "object"}, "a": {"type": "array"}, "z": {"type": "null"}}, "required": ["b"]})");
  struct Case {
    std::string answer;
    bool passes;
  };
  // The check is not plain JSON Schema. A boolean passes as number and as integer, but 1 does not
  // pass as boolean; 2.0 and 1e3 are refused as integers for how they are written; and the type
  // "null" is not enforced, so 5 passes. Properties outside the schema are let through.
  const Case cases[] = {
      {R"({"b": true})", true},
      {R"({"b": 1})", false},
      {R"({"b": null})", false},
      {R"({"s": "x"})", false},  // b is required
      {R"({"b": false, "n": 3})", true},
      {R"({"b": false, "n": true})", true},
      {R"({"b": false, "i": 2.0})", false},
      {R"({"b": false, "i": 1e3})", false},
      {R"({"b": false, "i": true})", true},
      {R"({"b": false, "o": []})", false},
      {R"({"b": false, "a": []})", true},
      {R"({"b": false, "z": 5})", true},
      {R"({"b": false, "extra": 1})", true},
      {R"([{"b": true}])", false},
  };
  for (const auto& k : cases)
    EXPECT_EQ(follows_schema(loads(k.answer), schema).has_value(), k.passes) << k.answer;
}

TEST(Keys, KeyOf) {
  // The parts are joined with "|" before hashing, so both calls hash "a|b|c". A part that itself
  // holds "|" cannot be told apart from two parts.
  EXPECT_EQ(key_of({"a", "b|c"}), key_of({"a", "b", "c"}));
  // A key is the first part, a dash and the first 12 hex digits of the SHA-1. With no parts, the
  // piece before the dash is empty.
  EXPECT_EQ(key_of({}), "-da39a3ee5e6b");  // SHA-1 of the empty text
  const std::string k = key_of({"CO-003", "/"});
  EXPECT_EQ(k.substr(0, 7), "CO-003-");
  // "CO-003-" is 7 characters, and 12 digits make 19.
  EXPECT_EQ(k.size(), 19u);
  EXPECT_EQ(key_of({"a"}), "a-86f7e437faa5");  // SHA-1 of "a"
}

TEST(WordCounts, Bags) {
  struct Case {
    std::string text;
    Bag bag;
  };
  // Words are lowered and those under three characters dropped; common words such as "the" still
  // count. An underscore separates words, digits belong to them. The "Straße" literals are split
  // before the "e" because a hex escape would otherwise take it as one more digit.
  const Case cases[] = {
      {"The cat and THE dog", {{"the", 2}, {"cat", 1}, {"and", 1}, {"dog", 1}}},
      {"a to be or go", {}},
      {"snake_case ab_cde", {{"snake", 1}, {"case", 1}, {"cde", 1}}},
      {"2024 a1b2 x9", {{"2024", 1}, {"a1b2", 1}}},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", {{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 1}}},
      {"Stra\xC3\x9F"
       "e",
       {{"stra\xC3\x9F"
         "e",
         1}}},
      {"\xC4\xB0stanbul", {{"stanbul", 1}}},  // İ lowers to i + combining dot, which splits
      {"Cafe\xCC\x81s", {{"cafe", 1}}},       // a separate accent ends the word
  };
  for (const auto& k : cases) EXPECT_EQ(word_bag(k.text), k.bag) << k.text;
}

TEST(WordCounts, CosineGoldenValues) {
  // Compared to the last bit, so the order of the arithmetic is part of the result. The two square
  // roots are taken separately: sqrt(2) times sqrt(2) is 2.0000000000000004, and 2 divided by that
  // is 0.9999999999999998. One root of the product would give 1.0.
  EXPECT_EQ(cosine(Bag{{"aaa", 1}, {"bbb", 1}}, Bag{{"aaa", 1}, {"bbb", 1}}), 0.9999999999999998);
  EXPECT_EQ(
      cosine(Bag{{"aaa", 1}, {"bbb", 1}, {"ccc", 1}}, Bag{{"aaa", 1}, {"bbb", 1}, {"ccc", 1}}),
      1.0000000000000002);
  EXPECT_EQ(cosine(Bag{{"aaa", 1}}, Bag{{"aaa", 2}}), 1.0);
  EXPECT_EQ(cosine(Bag{{"aaa", 1}}, Bag{{"bbb", 1}}), 0.0);
  EXPECT_EQ(cosine(Bag{}, Bag{{"bbb", 1}}), 0.0);
  EXPECT_EQ(cosine(Bag{{"aaa", 1}, {"bbb", 1}}, Bag{{"aaa", 1}, {"ccc", 1}}), 0.4999999999999999);
  // With unequal lengths the products stop at the shorter vector, but each norm covers its whole
  // vector: 1 + 4 = 5, divided by sqrt(14) times sqrt(5), is about 0.598.
  EXPECT_EQ(cosine(std::vector<double>{1, 2, 3}, std::vector<double>{1, 2}), 0.5976143046671968);
  // A zero norm gives 0.0 instead of a division by zero; the empty bag above is treated the same
  // way.
  EXPECT_EQ(cosine(std::vector<double>{0, 0}, std::vector<double>{1, 2}), 0.0);
  EXPECT_EQ(cosine(std::vector<double>{1, 0}, std::vector<double>{-1, 0}), -1.0);
}

TEST(StatusTexts, Table) {
  const std::string names =
      "qwen3.5:9b, qwen3:32b-q8_0, qwen3:14b, gemma3:27b (for example: ollama pull qwen3.5:9b), "
      "or name an installed one in ZELTO_READER_MODEL";
  struct Case {
    std::string why;
    // Puts a fresh Reader into the state under test by setting its fields, and the shared SIZES
    // where needed, so no model server is involved.
    std::function<void(Reader&)> set;
    std::optional<std::string> describe;
    std::string why_not;
    std::string no_embed;
  };
  const std::string plain_embed =
      "embeddings (none: Ollama with nomic-embed-text on this computer)";
  // The cases fix which reason wins: off comes before stalled, and stalled before the text about
  // the key. An unset list of installed models reads as no server running, while an empty list
  // means a server without models, and the two have different sentences.
  const Case cases[] = {
      {"off wins over stalled",
       [](Reader& r) {
         r.off = true;
         r.stalled = "by the user";
       },
       std::nullopt, "an AI reader (AI review was not run on this crawl)",
       "embeddings (AI review was not run on this crawl)"},
      {"stalled wins over the key text",
       [](Reader& r) {
         // A stopped reader that has a model still describes itself; only the reasons for not
         // answering change to the stop.
         r.mode = "local";
         r.model = "qwen3.5:9b";
         r.wants_key = true;
         r.key_problem = "the keychain item zelto-reader-key is empty";
         r.stalled = "by the user";
       },
       "the local model qwen3.5:9b on this computer (ZELTO_READER=key was set, but the keychain "
       "item zelto-reader-key is empty: nothing was sent)",
       "an AI reader (stopped: by the user; run AI review again to continue)",
       "embeddings (stopped: by the user; run AI review again to continue)"},
      {"no server", [](Reader&) {}, std::nullopt,
       "an AI reader (none: Ollama is not running on this computer: start it with one of these "
       "models: " +
           names + "; the reader never uses the Ask key)",
       plain_embed},
      {"recorded", [](Reader& r) { r.mode = "recorded"; }, "recorded answers (test)",
       "an AI reader (none: Ollama is not running on this computer: start it with one of these "
       "models: " +
           names + "; the reader never uses the Ask key)",
       plain_embed},
      {"hosted",
       [](Reader& r) {
         r.mode = "key";
         r.model = "claude-sonnet-5-5";
       },
       "claude-sonnet-5-5 with your own reader key (page excerpts sent to Anthropic)",
       "an AI reader (none: Ollama is not running on this computer: start it with one of these "
       "models: " +
           names + "; the reader never uses the Ask key)",
       plain_embed},
      {"too big, one unsized",
       [](Reader& r) {
         r.have = std::vector<std::string>{"qwen3:32b-q8_0", "x"};
         r.too_big = {"qwen3:32b-q8_0", "gemma3:27b"};
         // Only this model gets a size: 35,200,000,000 bytes print as 35.2 GB, while gemma3:27b
         // has no entry and prints as 0.0 GB.
         SIZES["qwen3:32b-q8_0"] = 35'200'000'000;
       },
       std::nullopt,
       "an AI reader (none: Ollama runs, but the models the reader uses that it has are too large "
       "for the memory of this computer (qwen3:32b-q8_0 35.2 GB, gemma3:27b 0.0 GB; the limit is a "
       "fifth of the memory, 6.4 GB): pull a smaller one, such as " +
           names + "; the reader never uses the Ask key)",
       plain_embed},
      {"none installed that the reader uses, first six sorted, key wanted",
       [](Reader& r) {
         // Eight names in reverse order; the text lists them sorted and stops after six, so g and
         // h are left out.
         r.have = std::vector<std::string>{"h", "g", "f", "e", "d", "c", "b", "A"};
         // The wish for a key puts the key problem first and drops the closing words about the Ask
         // key.
         r.wants_key = true;
         r.key_problem = "the keychain item zelto-reader-key is empty";
       },
       std::nullopt,
       "an AI reader (none: ZELTO_READER=key was set, but the keychain item zelto-reader-key is "
       "empty; and Ollama runs, but has none of the models the reader uses (A, b, c, d, e, f "
       "installed): pull one of " +
           names + ")",
       plain_embed},
      {"a server with no model", [](Reader& r) { r.have = std::vector<std::string>{}; },
       std::nullopt,
       "an AI reader (none: Ollama runs, but has none of the models the reader uses (no model "
       "installed): pull one of " +
           names + "; the reader never uses the Ask key)",
       plain_embed},
  };
  for (const auto& k : cases) {
    // The argument is the size limit in bytes, which the case with too large models prints as 6.4
    // GB.
    test::reset_module(6.4e9);
    test::Env env;
    // Leaves the new Reader without a mode, so the fields set by the case alone decide the texts.
    env.set("ZELTO_READER", "none");
    Reader r;
    k.set(r);
    EXPECT_EQ(r.describe(), k.describe) << k.why;
    EXPECT_EQ(r.why_not(), k.why_not) << k.why;
    EXPECT_EQ(r.why_no_embed(), k.no_embed) << k.why;
  }
  MAX_BYTES = 8e9;
  // gb() counts in units of 1e9 bytes, not 2^30, and keeps one decimal even when it is zero.
  EXPECT_EQ(gb(MAX_BYTES), "8.0");
  EXPECT_EQ(gb(19e9), "19.0");
}

}  // namespace
}  // namespace zelto::reader
