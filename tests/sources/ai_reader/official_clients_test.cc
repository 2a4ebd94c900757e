// The loopback servers answer the official npm clients (ollama,
// @anthropic-ai/sdk), and the reader's requests carry the method, path and
// headers those clients send. The schema of every answer compiles in ajv.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "model_server.h"
#include "reader_env.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::reader {
namespace {

// The npm clients run under node against one pair of loopback servers, and the Reader makes the
// same exchanges against a second pair. The recorded calls are then compared by position, so the
// reader must be built, asked and told to embed in the order the node script uses. The script
// reports what the clients received as one line of JSON, which is checked first.
const std::string kSchemaText =
    R"({"type": "object", "properties": {"applies": {"type": "boolean"}, "problem": {"type": "boolean"}, "why": {"type": "string"}, "quote": {"type": "string"}}, "required": ["applies", "problem", "why"]})";

// The arguments go to the shell as they are, so the caller does the quoting; the schema is passed
// in single quotes and holds none itself.
std::string run_node(const std::string& args) {
  const std::filesystem::path dir = std::filesystem::path(ZELTO_TEST_DATA) / "node";
  // Error output is merged in, so that a node failure shows up in the test's message.
  std::string cmd = "cd '" + dir.string() + "' && node clients.mjs " + args + " 2>&1";
  std::array<char, 4096> buf{};
  std::string out;
  // The pointer closes the pipe on return. If popen fails it is null, the loop does not run and
  // the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  while (pipe && std::fgets(buf.data(), buf.size(), pipe.get())) out += buf.data();
  return out;
}

TEST(OfficialClients, SameRequestsAndAnswers) {
  // Without the installed packages the script cannot run, so the test is skipped and not failed.
  if (!std::filesystem::exists(std::filesystem::path(ZELTO_TEST_DATA) / "node/node_modules"))
    GTEST_SKIP() << "run scripts/setup to install the npm clients";
  test::reset_module();
  testkit::OllamaScript script{{{"qwen3:14b", 1}, {"nomic-embed-text", 1}}};
  testkit::ModelServer npm_ollama(testkit::ollama_handler(script));
  testkit::ModelServer npm_api(testkit::messages_handler({}));
  const std::string out =
      run_node(npm_ollama.origin() + " " + npm_api.origin() + "/ '" + kSchemaText + "'");
  Json got;
  // Parses the first line alone. With no newline, find gives npos and substr takes the whole text;
  // if that is not JSON, the full output is printed.
  ASSERT_NO_THROW(got = loads(out.substr(0, out.find('\n')))) << out;
  EXPECT_EQ(got["tags"], loads(R"(["qwen3:14b", "nomic-embed-text"])"));
  EXPECT_EQ(got["chat"]["why"], "fine");
  EXPECT_EQ(got["embed"], 2);
  // The answer's text is itself JSON inside a string, hence the second parse.
  EXPECT_EQ(loads(got["messages"].get<std::string>())["why"], "A reason.");
  // The schema requires applies, problem and why, but not quote: leaving out quote must validate,
  // and leaving out why must not.
  EXPECT_EQ(got["ajv_without_quote"], true);
  EXPECT_EQ(got["ajv_without_why"], false);

  // The same exchanges made by the reader.
  testkit::ModelServer our_ollama(testkit::ollama_handler(script));
  testkit::ModelServer our_api(testkit::messages_handler({}));
  test::Env env;
  env.set("ZELTO_READER", std::nullopt)
      .set("ZELTO_READER_MODEL", std::nullopt)
      .set("ZELTO_EMBED_MODEL", std::nullopt)
      .set("ZELTO_OLLAMA_URL", our_ollama.origin());
  Reader r;
  ASSERT_EQ(r.model, "qwen3:14b");
  ASSERT_TRUE(r.ask("k", "System", "Prompt", loads(kSchemaText)));
  ASSERT_TRUE(r.embed({"one", "two"}));
  // With "none" the constructor asks no server. A second model list request would land in
  // our_ollama and upset the call counts compared below; the fields for key mode are therefore
  // filled in by hand.
  env.set("ZELTO_READER", "none");
  Reader h;
  h.mode = "key";
  h.model = std::string(KEY_MODEL);
  h.key = "sk-ours";
  h.api = our_api.origin();
  ASSERT_TRUE(h.ask("k", "System", "Prompt", loads(kSchemaText)));

  auto compare = [](const testkit::ModelServer& theirs, const testkit::ModelServer& ours,
                    const std::vector<std::string>& required) {
    auto a = theirs.calls(), b = ours.calls();
    // Stops the comparison on unequal counts, because the loop indexes both lists with the same i.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].method, b[i].method) << a[i].target;
      EXPECT_EQ(a[i].target, b[i].target);
      for (const auto& name : required) {
        // A GET carries no body here, so no content type is expected of it.
        if (a[i].method == "GET" && name == "content-type") continue;
        EXPECT_FALSE(a[i].header(name).empty())
            << "npm client lacks " << name << " " << a[i].target;
        EXPECT_FALSE(b[i].header(name).empty()) << "reader lacks " << name << " " << b[i].target;
      }
    }
  };
  compare(npm_ollama, our_ollama, {"content-type"});
  compare(npm_api, our_api, {"content-type", "anthropic-version"});
  // The npm client sends its key as a bearer token; the reader sends it in
  // x-api-key alone, never as Authorization.
  EXPECT_EQ(npm_api.calls()[0].header("authorization"), "Bearer sk-npm-client");
  EXPECT_EQ(our_api.calls()[0].header("x-api-key"), "sk-ours");
  EXPECT_EQ(our_api.calls()[0].header("authorization"), "");
  EXPECT_EQ(npm_api.calls()[0].header("anthropic-version"),
            our_api.calls()[0].header("anthropic-version"));
  // Both send the same chat body members (the npm client may order them its own way).
  Json theirs = loads(npm_ollama.calls_to("/api/chat")[0].body);
  Json ours = loads(our_ollama.calls_to("/api/chat")[0].body);
  // Compares by name, so order does not matter. A member the npm client did not send reads as null
  // from theirs[k] and fails against the reader's value.
  for (const auto& [k, v] : ours.items()) EXPECT_EQ(theirs[k], v) << k;
}

}  // namespace
}  // namespace zelto::reader
