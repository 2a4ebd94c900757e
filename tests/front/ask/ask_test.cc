// The question box: the instruction and the list under it, the answer
// schema (compiled by npm ajv), the check of answers as a table, "sure"
// from the local model's log-probabilities, the flow's records against a
// loopback Ollama and Messages server, and the host's word "ask".
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/files.h"
#include "folders/secrets/secrets.h"
#include "front/ask/ask.h"
#include "model_server.h"

namespace zelto::ask {
namespace {

namespace fs = std::filesystem;
using testkit::ModelCall;
using testkit::ModelReply;
using testkit::ModelServer;

// Tests the question box from its pure helpers up to the finished program. The instruction,
// schema, answer check, context size and sureness are compared with exact texts and numbers first.
// After that, ask() runs against loopback model servers whose recorded calls show what was sent,
// and to whom. The same two items serve as the list throughout, and the scripted replies mostly
// pick one of them. Settings pass through environment variables, so a server's address must be set
// before ask() is called.
const Json ITEMS = Json::parse(R"([{"id": "titles:c:ON-037", "text": "Titles over 60 characters"},
                                   {"id": "bots:GPTBot", "text": "What GPTBot may take"}])");

std::string plain(const Json& j) {
  return dumps(j);
}

TEST(Ask, TheInstructionAndTheList) {
  // The length and line count pin the instruction's wording, so any edit to RULES has to be
  // matched here.
  EXPECT_EQ(RULES.size(), 1615u);
  EXPECT_EQ(std::count(RULES.begin(), RULES.end(), '\n'), 18);
  EXPECT_TRUE(RULES.ends_with("The list, one item per line, id then what it shows:\n"));
  EXPECT_EQ(menu_text(ITEMS),
            RULES +
                "titles:c:ON-037 | Titles over 60 characters\nbots:GPTBot | What "
                "GPTBot may take\nnone | nothing in the window answers this question");
  // With no items the list part is empty but its line break stays, which leaves a blank line
  // before the "none" line.
  EXPECT_EQ(menu_text(Json::array()),
            RULES + "\nnone | nothing in the window answers this question");
  EXPECT_EQ(
      plain(schema({"a", "b"})),
      R"({"type": "object", "properties": {"pick": {"type": "string", "enum": ["a", "b", "none"]}, "part": {"type": "string"}}, "required": ["pick", "part"], "additionalProperties": false})");
  // "none" is added even to an empty list, so the model has a permitted answer and the enum is
  // never empty.
  EXPECT_EQ(plain(schema({})["properties"]["pick"]["enum"]), R"(["none"])");
}

TEST(Ask, EveryAnswerIsChecked) {
  // Parts are matched against this question without regard to case, and the model's own spelling
  // is kept: "Tools Section" passes although the question has it in lower case.
  const std::string q = "empty h1 tags in the tools section";
  // Each case runs a raw answer through check() and compares the whole record as text, key order
  // included. A bad pick becomes "none" and a bad part becomes empty, each adding its reason to
  // "refused", pick first. Blanks alone count as no part given, while a lone "?" is refused. A
  // "sure" already in the answer is passed on even when the pick is refused.
  struct Case {
    const char* what;
    std::string raw;
    std::string want;
  } cases[] = {
      {"on the list", R"({"pick": "bots:GPTBot", "part": ""})",
       R"({"pick": "bots:GPTBot", "part": "", "sure": null, "refused": []})"},
      {"none", R"({"pick": "none", "part": ""})",
       R"({"pick": "none", "part": "", "sure": null, "refused": []})"},
      {"not on the list (case)", R"({"pick": "BOTS:GPTBOT", "part": "", "sure": 0.4})",
       R"({"pick": "none", "part": "", "sure": 0.4, "refused": ["an item not on the list"]})"},
      {"no pick", R"({"part": "tools section"})",
       R"({"pick": "none", "part": "tools section", "sure": null, "refused": ["an item not on the list"]})"},
      {"not an object", R"([1])",
       R"({"pick": "none", "part": "", "sure": null, "refused": ["an item not on the list"]})"},
      {"quoted part with a mark", R"({"pick": "none", "part": "\u201cTools Section?\u201d"})",
       R"({"pick": "none", "part": "Tools Section", "sure": null, "refused": []})"},
      {"the start of a word", R"({"pick": "none", "part": "tool"})",
       R"({"pick": "none", "part": "tool", "sure": null, "refused": []})"},
      {"words not in the question", R"({"pick": "nope", "part": "blog"})",
       R"({"pick": "none", "part": "", "sure": null, "refused": ["an item not on the list", "words not in the question"]})"},
      {"blanks only", R"({"pick": "none", "part": "   "})",
       R"({"pick": "none", "part": "", "sure": null, "refused": []})"},
      {"a mark only", R"({"pick": "none", "part": "?"})",
       R"({"pick": "none", "part": "", "sure": null, "refused": ["words not in the question"]})"},
  };
  for (const auto& k : cases) EXPECT_EQ(plain(check(loads(k.raw), q, ITEMS)), k.want) << k.what;
}

TEST(Ask, ContextAndSureness) {
  EXPECT_EQ(ctx_for(""), 8192);
  // Both edges fit three characters a token with 1198 characters held back: 3 * 8192 - 1198 =
  // 23378 and 3 * 16384 - 1198 = 47954. One character more moves to the next size.
  EXPECT_EQ(ctx_for(std::string(23378, 'a')), 8192);
  EXPECT_EQ(ctx_for(std::string(23379, 'a')), 16384);
  EXPECT_EQ(ctx_for(std::string(47954, 'a')), 16384);
  EXPECT_EQ(ctx_for(std::string(47955, 'a')), 32768);
  // The size stops at 32768, although at three characters a token this text would need about twice
  // that.
  EXPECT_EQ(ctx_for(std::string(200000, 'a')), 32768);
  Json three = Json::parse(R"([{"token": "{\"pick\": \"", "logprob": -0.01},
                                {"token": "bots:GPTBot", "logprob": -0.2},
                                {"token": "\", \"part\": \"\"}", "logprob": -0.05}])");
  // Only the token carrying the id counts: exp(-0.2) = 0.8187, rounded to 0.819. Adding the other
  // two would give exp(-0.26), about 0.771.
  EXPECT_EQ(sure_of(three), 0.819);
  EXPECT_EQ(sure_of(Json::array()), std::nullopt);
  // The id is split over two tokens, so their log-probabilities add up: -0.1 - 0.1 = -0.2, again
  // 0.819. The accented letter is one code point but two bytes in UTF-8, so text positions and
  // token lengths have to be counted in the same unit.
  Json split = Json::parse(
      R"([{"token": "{\"pick\":\"b\u00e9", "logprob": -0.1}, {"token": "t\"", "logprob": -0.1}])");
  EXPECT_EQ(sure_of(split), 0.819) << "tokens overlapping the id, counted in code points";
}

// Gives a test its own data folder, named by process id so that parallel runs do not share it, and
// keeps secrets in the file. The destructor clears the server addresses and the model name because
// they are process-wide: a later test would otherwise inherit the address of a server that is
// gone.
struct Env {
  fs::path dir = fs::temp_directory_path() / ("zelto-ask-" + std::to_string(::getpid()));
  Env() {
    fs::create_directories(dir);
    ::setenv("ZELTO_DATA", dir.c_str(), 1);
    ::setenv("ZELTO_SECRETS_FILE", "1", 1);
  }
  ~Env() {
    for (const char* v : {"ZELTO_OLLAMA_URL", "ZELTO_READER_API_URL", "ZELTO_ASK_MODEL"})
      ::unsetenv(v);
    fs::remove_all(dir);
  }
};

ModelServer::Handler ollama(const std::string& content, bool logprobs = true) {
  return [content, logprobs](const ModelCall& c) {
    if (c.target == "/api/tags")
      return ModelReply::json(
          R"({"models": [{"name": "mistral:instruct"}, {"name": "llama3.1:8b"}]})");
    Json reply = {{"message", {{"role", "assistant"}, {"content", content}}}};
    if (logprobs) {
      reply["logprobs"] = Json::parse(R"([{"token": "{\"pick\": \"", "logprob": -0.01},
          {"token": "bots:GPTBot", "logprob": -0.2}, {"token": "\", \"part\": \"\"}", "logprob": -0.05}])");
    }
    return ModelReply::json(dumps(reply));
  };
}

TEST(Ask, TheLocalModelPicksAndSaysHowSure) {
  Env env;
  ModelServer server(ollama(R"({"pick": "bots:GPTBot", "part": ""})"));
  ::setenv("ZELTO_OLLAMA_URL", server.origin().c_str(), 1);
  Json r = ask("what can GPTBot take", ITEMS, std::nullopt, false);
  std::vector<std::string> order;
  // The keys are collected in iteration order because their order in the record is checked too,
  // not just their presence.
  for (auto it = r.begin(); it != r.end(); ++it) order.push_back(it.key());
  EXPECT_EQ(order, (std::vector<std::string>{"pick", "part", "sure", "refused", "raw", "model",
                                             "where", "ms"}));
  EXPECT_EQ(r["pick"], "bots:GPTBot");
  EXPECT_EQ(r["sure"], 0.819);
  // The server lists mistral:instruct first, so the choice does not follow the server's order.
  EXPECT_EQ(r["model"], "llama3.1:8b") << "the earlier name in the preferred list";
  EXPECT_EQ(r["where"], server.origin() + " (this computer)");
  auto chat = server.calls_to("/api/chat");
  ASSERT_EQ(chat.size(), 1u);
  Json body = loads(chat[0].body);
  EXPECT_EQ(plain(body["format"]["properties"]["pick"]["enum"]),
            R"(["titles:c:ON-037", "bots:GPTBot", "none"])");
  EXPECT_EQ(body["options"]["num_ctx"], 8192);
  EXPECT_EQ(body["options"]["num_predict"], 120);
  EXPECT_EQ(body["keep_alive"], "30m");
  EXPECT_EQ(body["logprobs"], true);
  EXPECT_FALSE(body.contains("think")) << "only qwen models get think";

  // A warm-up has no question: it asks for a single token and no log-probabilities, and its reply
  // is not read as a pick.
  Json warm = ask("", ITEMS, std::nullopt, true);
  EXPECT_EQ(warm["warm"], true);
  EXPECT_EQ(warm["model"], "llama3.1:8b");
  Json wbody = loads(server.calls_to("/api/chat").back().body);
  EXPECT_EQ(wbody["options"]["num_predict"], 1);
  EXPECT_EQ(wbody["logprobs"], false);

  ::setenv("ZELTO_ASK_MODEL", "qwen3.5:9b", 1);
  // The model named in the environment is not among the two the server lists, and ask() reports
  // that instead of falling back to one that is.
  Json missing = ask("x", ITEMS, std::nullopt, false);
  EXPECT_EQ(missing["code"], "no-model") << "a named model that is not installed";
}

TEST(Ask, FailuresAreRecords) {
  Env env;
  ::setenv("ZELTO_OLLAMA_URL", "http://127.0.0.1:9", 1);  // nothing listens on the discard port
  EXPECT_EQ(
      plain(ask("q", ITEMS, std::nullopt, false)),
      R"({"error": "Ollama is not running on this computer: start it, or give your own key", "code": "no-ollama", "where": "nowhere, nothing was sent"})");
  // A warm-up against a dead server gives the same record as a question does.
  EXPECT_EQ(
      plain(ask("", ITEMS, std::nullopt, true)),
      R"({"error": "Ollama is not running on this computer: start it, or give your own key", "code": "no-ollama", "where": "nowhere, nothing was sent"})");
  // The model list still works on this server; only the chat reply is not JSON, so the failure
  // arises in reading the answer and not in reaching Ollama.
  ModelServer garbled(ollama("not json", false));
  ::setenv("ZELTO_OLLAMA_URL", garbled.origin().c_str(), 1);
  Json bad = ask("q", ITEMS, std::nullopt, false);
  EXPECT_EQ(bad["code"], "stopped");
  EXPECT_TRUE(bad["error"].get<std::string>().starts_with("Ollama's answer could not be read: "))
      << bad;

  // With the user's key the local server is never asked.
  Json keyed_warm = ask("", ITEMS, std::string("sk-user"), true);
  EXPECT_EQ(plain(keyed_warm),
            R"({"warm": true, "where": "Anthropic, with your own key", "ms": 0})");
  // The two calls are the model list and the chat of the question above, so the keyed warm-up
  // added none.
  EXPECT_EQ(garbled.calls().size(), 2u) << "the warm request with a key sent nothing";
}

TEST(Ask, TheHostedModelWithTheUsersKey) {
  Env env;
  ModelServer api([](const ModelCall& c) {
    if (c.target != "/v1/messages") return ModelReply::json("{}", 404);
    // The answer must come from the first text block: the thinking block before it is skipped and
    // the text after it is not appended.
    return ModelReply::json(R"({"content": [{"type": "thinking", "thinking": "x"},
        {"type": "text", "text": "{\"pick\": \"titles:c:ON-037\", \"part\": \"blog\"}"},
        {"type": "text", "text": "ignored"}]})");
  });
  // This server is there only to show, by its empty call list, that a question with a key does not
  // go to the local model.
  ModelServer local(ollama("{}"));
  ::setenv("ZELTO_READER_API_URL", api.origin().c_str(), 1);
  ::setenv("ZELTO_OLLAMA_URL", local.origin().c_str(), 1);
  Json r = ask("long titles on the blog", ITEMS, std::string("sk-user"), false);
  EXPECT_EQ(r["pick"], "titles:c:ON-037");
  EXPECT_EQ(r["part"], "blog");
  // The hosted reply carries no log-probabilities, so there is nothing to work out a sureness
  // from.
  EXPECT_EQ(r["sure"], nullptr);
  EXPECT_EQ(r["model"], KEY_MODEL);
  // With the address overridden, the record names the host actually asked rather than the service.
  EXPECT_EQ(r["where"], "127.0.0.1, with your own key");
  ASSERT_EQ(api.calls().size(), 1u);
  EXPECT_EQ(api.calls()[0].header("x-api-key"), "sk-user");
  Json body = loads(api.calls()[0].body);
  EXPECT_EQ(body["max_tokens"], 16000);
  EXPECT_EQ(body["output_config"]["effort"], "low");
  EXPECT_EQ(body["output_config"]["format"]["schema"], schema({"titles:c:ON-037", "bots:GPTBot"}));
  EXPECT_TRUE(local.calls().empty());

  ModelServer refusing(
      [](const ModelCall&) { return ModelReply::json(R"({"error": "bad key"})", 401); });
  ::setenv("ZELTO_READER_API_URL", refusing.origin().c_str(), 1);
  Json f = ask("q", ITEMS, std::string("sk-user"), false);
  EXPECT_EQ(f["code"], "key");
  // The error text is shown to the user, so it must not repeat the key.
  EXPECT_EQ(f["error"].get<std::string>().find("sk-user"), std::string::npos);
}

// Returns what the command printed, read in chunks of up to 4095 bytes. The exit status is
// dropped, so callers judge by the output and add 2>&1 to see errors as well. If popen fails the
// pointer is null, the loop does not start and the result is empty.
std::string shell_run(const std::string& cmd) {
  std::array<char, 4096> buf{};
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  while (pipe && std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  return out;
}

TEST(Ask, TheSchemaCompilesInAjvAndTheHostAnswers) {
  const fs::path ajv = fs::path(ZELTO_SOURCE_DIR) / "tests/sources/ai_reader/node";
  // Without the installed ajv package this half is passed over quietly and only the host's answer
  // is checked.
  if (fs::exists(ajv / "node_modules/ajv")) {
    const std::string s = dumps(schema({"a", "b"}));
    fs::path file =
        fs::temp_directory_path() / ("zelto-ask-schema-" + std::to_string(::getpid()) + ".json");
    write_atomic(file, s);
    std::string out =
        shell_run("cd '" + ajv.string() +
                  "' && timeout 60 node -e \"const Ajv=require('ajv');const v=new "
                  "Ajv({strict:true}).compile(JSON.parse(require('fs').readFileSync('" +
                  file.string() +
                  "','utf8')));console.log(v({pick:'a',part:''}), v({pick:'c',part:''}), "
                  "v({pick:'a'}))\" 2>&1");
    fs::remove(file);
    // The first object is valid, the second picks an id outside the enum, and the third lacks the
    // required part.
    EXPECT_EQ(out, "true false false\n");
  }
  Env env;
  ModelServer server(ollama(R"({"pick": "bots:GPTBot", "part": ""})"));
  // The menu and the question are wrapped in single quotes for the shell, which works as long as
  // neither contains one. The settings go in through env, so the separate process reaches this
  // test's server and data folder.
  const std::string cmd =
      "env ZELTO_SECRETS_FILE=1 ZELTO_DATA='" + env.dir.string() +
      "' ZELTO_OLLAMA_URL=" + server.origin() + " '" + std::string(ZELTO_ENGINE_DIR) +
      "/app/bridge' ask '--menu=" + dumps(ITEMS) + "' '--question=what can GPTBot take' 2>&1";
  // The output is parsed as a whole, so the program has to print the record and nothing else, on
  // standard error as well.
  Json r = loads(shell_run(cmd));
  EXPECT_EQ(r["pick"], "bots:GPTBot");
  EXPECT_EQ(r["sure"], 0.819);
}

}  // namespace
}  // namespace zelto::ask
