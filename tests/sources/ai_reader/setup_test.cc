// Choosing a reader: the mode, the chat and embedding models within the
// memory limit, against a loopback Ollama server's /api/tags.
#include <gtest/gtest.h>

#include "folders/secrets/secrets.h"
#include "model_server.h"
#include "reader_env.h"
#include "sources/ai_reader/ai_reader.h"

#include <unistd.h>

#include <filesystem>

namespace zelto::reader {
namespace {

using testkit::ModelServer;
using testkit::OllamaScript;
using Models = std::vector<std::pair<std::string, long long>>;

// Each row of the table builds a Reader from environment variables and a scripted model list, then
// checks the chosen mode, the models, those passed over for size and whether the server was asked.
// An empty optional means an unset variable among the inputs and no choice among the expected
// values. The tests after the table cover the recorded mode, the key from the secret store and the
// parsing of the number settings. Settings are read when a Reader is constructed, so the
// environment must be complete before that, and a changed setting needs a new Reader.
struct SetupCase {
  std::string why;
  std::optional<std::string> reader;  // ZELTO_READER
  bool server;                        // an Ollama server answers
  Models models;
  std::optional<std::string> chosen;  // ZELTO_READER_MODEL
  std::optional<std::string> mode, model, embed;
  std::vector<std::string> too_big;
  bool asked_server;
};

// Adds nothing to the gtest base; it gives the table a suite name and its parameter type.
class SetupTable : public ::testing::TestWithParam<SetupCase> {};

TEST_P(SetupTable, ChoosesModeAndModels) {
  const auto& k = GetParam();
  // The limit is passed in so that the rows do not depend on the memory of the machine running
  // them. The reset also empties SIZES, so no size carries over from the row before.
  test::reset_module(6.4e9);
  // Started even for rows without a server. Those point the reader at another address, so this
  // server then records nothing.
  ModelServer server(testkit::ollama_handler(OllamaScript{k.models}));
  test::Env env;
  env.set("ZELTO_READER", k.reader)
      .set("ZELTO_READER_MODEL", k.chosen)
      .set("ZELTO_EMBED_MODEL", std::nullopt)
      .set("ZELTO_OLLAMA_URL", k.server ? server.origin() : "http://127.0.0.1:9");
  Reader r;
  EXPECT_EQ(r.mode, k.mode) << k.why;
  EXPECT_EQ(r.model, k.model) << k.why;
  EXPECT_EQ(r.embed_model, k.embed) << k.why;
  EXPECT_EQ(r.too_big, k.too_big) << k.why;
  // Tells whether this server saw the request. In the row without a server it is false because the
  // reader was pointed elsewhere, not because the setting kept it from asking.
  EXPECT_EQ(!server.calls_to("/api/tags").empty(), k.asked_server) << k.why;
  if (!k.server) {
    EXPECT_FALSE(r.have) << k.why;
  }
}

// Against the limit of 6.4e9 bytes the first model is too big and the second fits, with 4.9e9.
const Models kBig = {{"qwen3:14b", 9'300'000'000}, {"llama3.1:8b", 4'900'000'000}};

// After the reason, a row gives ZELTO_READER, whether a server answers, its models with their
// sizes in bytes, and ZELTO_READER_MODEL; then the expected mode, chat model, embedding model,
// models too big and whether the server was asked. Two rows are easy to misread. In the preference
// row gemma3:27b is both listed first and smaller, 1 byte against 2, and still loses to
// qwen3.5:9b. In the row with a named model, qwen3:14b is still reported as too big, because the
// list is read even though the choice is already made.
INSTANTIATE_TEST_SUITE_P(
    Reader, SetupTable,
    ::testing::Values(
        SetupCase{"a 9.3 GB model over a 6.4 GB limit gives way to the next that fits",
                  std::nullopt,
                  true,
                  kBig,
                  std::nullopt,
                  "local",
                  "llama3.1:8b",
                  std::nullopt,
                  {"qwen3:14b"},
                  true},
        SetupCase{"a model of exactly the limit fits",
                  std::nullopt,
                  true,
                  {{"gemma3:27b", 6'400'000'000}},
                  std::nullopt,
                  "local",
                  "gemma3:27b",
                  std::nullopt,
                  {},
                  true},
        SetupCase{"the order of preference decides, not size",
                  std::nullopt,
                  true,
                  {{"gemma3:27b", 1}, {"qwen3.5:9b", 2}},
                  std::nullopt,
                  "local",
                  "qwen3.5:9b",
                  std::nullopt,
                  {},
                  true},
        SetupCase{"the :latest form is found, and the embedding model by preference",
                  std::nullopt,
                  true,
                  {{"mistral:instruct:latest", 0},
                   {"nomic-embed-text:latest", 0},
                   {"mxbai-embed-large", 0}},
                  std::nullopt,
                  "local",
                  "mistral:instruct:latest",
                  "nomic-embed-text:latest",
                  {},
                  true},
        SetupCase{"every preferred model too big: no mode, the big ones named",
                  std::nullopt,
                  true,
                  {{"qwen3:14b", 9'300'000'000}},
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  {"qwen3:14b"},
                  true},
        SetupCase{"a named model is used unchecked",
                  std::nullopt,
                  true,
                  {{"qwen3:14b", 9'300'000'000}},
                  "tiny:1b",
                  "local",
                  "tiny:1b",
                  std::nullopt,
                  {"qwen3:14b"},
                  true},
        SetupCase{"a named model without a server has no effect",
                  std::nullopt,
                  false,
                  {},
                  "tiny:1b",
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  {},
                  false},
        SetupCase{"none: the server is not asked",
                  "none",
                  true,
                  kBig,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  {},
                  false},
        SetupCase{"off: the server is not asked",
                  "off",
                  true,
                  kBig,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  std::nullopt,
                  {},
                  false},
        SetupCase{"recorded answers need no server",
                  "recorded:/tmp/answers",
                  true,
                  kBig,
                  std::nullopt,
                  "recorded",
                  "recorded answers",
                  "word counts",
                  {},
                  false},
        SetupCase{"Off in capitals is not special",
                  "Off",
                  true,
                  kBig,
                  std::nullopt,
                  "local",
                  "llama3.1:8b",
                  std::nullopt,
                  {"qwen3:14b"},
                  true}));

TEST(ReaderSetup, OffAndRecordedFields) {
  test::reset_module();
  test::Env env;
  env.set("ZELTO_READER", "off");
  // A temporary is enough, since the constructor has read the variable by the time off is looked
  // at.
  EXPECT_TRUE(Reader().off);
  // Nothing follows the colon, and this still counts as the recorded mode: the reader can embed,
  // although no server address is set here.
  env.set("ZELTO_READER", "recorded:");
  Reader r;
  EXPECT_EQ(r.recorded, "");
  EXPECT_TRUE(r.can_embed());
}

// Runs the same settings twice, before and after a key is stored, so the stored key is the one
// thing that changes between the two readers.
TEST(ReaderSetup, KeyFromTheSecretStoreOnly) {
  test::reset_module();
  // The process id keeps test runs that go on at the same time out of each other's directory.
  const auto data =
      std::filesystem::temp_directory_path() / ("zelto-reader-key-" + std::to_string(::getpid()));
  // A directory left by an earlier process with the same id could already hold a key, and the
  // first reader would then not be in the no-key case.
  std::filesystem::remove_all(data);
  ModelServer server(
      testkit::ollama_handler(OllamaScript{{{"nomic-embed-text:latest", 0}, {"qwen3:14b", 1}}}));
  test::Env env;
  env.set("ZELTO_DATA", data.string())
      .set("ZELTO_SECRETS_FILE", "1")
      .set("ZELTO_READER", "key")
      .set("ZELTO_READER_MODEL", std::nullopt)
      .set("ZELTO_EMBED_MODEL", std::nullopt)
      .set("ZELTO_OLLAMA_URL", server.origin());
  {
    Reader r;  // no key stored: the local model, and the key problem said
    EXPECT_EQ(r.mode, "local");
    EXPECT_EQ(r.key_problem, "the keychain item zelto-reader-key is empty");
    // The sentence must say both what is used instead and that nothing was sent, so that a user
    // who set "key" learns why the local model answers.
    EXPECT_EQ(r.describe(),
              "the local model qwen3:14b on this computer (ZELTO_READER=key was "
              "set, but the keychain item zelto-reader-key is empty: nothing was "
              "sent)");
  }
  ASSERT_TRUE(secrets::secret_set(KEY_ITEM, "sk-test-123", "reader key"));
  // A new reader is needed, because the one above settled on the local model when it was built.
  Reader r;
  EXPECT_EQ(r.mode, "key");
  EXPECT_EQ(r.model, "claude-sonnet-5-5");
  EXPECT_EQ(r.key, "sk-test-123");
  // Key mode replaces the chat model only: embeddings still come from the local server's list,
  // found here under its :latest form.
  EXPECT_EQ(r.embed_model, "nomic-embed-text:latest");
  EXPECT_TRUE(r.too_big.empty());
  std::filesystem::remove_all(data);
}

TEST(ReaderSetup, NumberSettingsFallBackWithAWarning) {
  struct Case {
    const char* budget;
    const char* max_gb;
    double want_budget, want_gb;
    std::size_t warnings;
  };
  // A limit of 0 stands for "not set" and is no error. The third row shows the parsing: blanks are
  // dropped and 1.5e2 is 150. In the last row the two settings part ways on empty text, which
  // gives one warning for the budget and none for the limit.
  const Case cases[] = {
      {nullptr, nullptr, 1200, 0, 0},   // unset
      {"90", "8", 90, 8, 0},            // plain numbers
      {" 1.5e2 ", "0.5", 150, 0.5, 0},  // blanks, exponent, fraction
      {"abc", "lots", 1200, 0, 2},      // neither is a number: defaults, two warnings
      {"", "", 1200, 0, 1},             // an empty budget is no number; an empty limit is unset
  };
  for (const auto& k : cases) {
    // Takes the two texts directly, with null for an unset variable, so these cases need neither
    // an environment nor a server.
    auto n = read_numbers(k.budget, k.max_gb);
    // Streaming a null char pointer is not allowed, hence the word "unset" in its place.
    EXPECT_EQ(n.budget, k.want_budget) << (k.budget ? k.budget : "unset");
    EXPECT_EQ(n.max_gb, k.want_gb) << (k.max_gb ? k.max_gb : "unset");
    EXPECT_EQ(n.warnings.size(), k.warnings) << (k.budget ? k.budget : "unset");
  }
  // The text quotes the rejected value and names the default in seconds and minutes. With the
  // limit unset, this is the single warning.
  EXPECT_EQ(read_numbers("abc", nullptr).warnings.at(0),
            "ZELTO_READER_BUDGET is \"abc\", not a number of seconds: the AI reader uses its "
            "default of 1200 seconds (20 minutes) per crawl.");
  // 32e9 / 5 = 6.4e9, the same limit the table above uses.
  EXPECT_EQ(max_bytes_of(0, 32e9), 6.4e9);  // a fifth of 32 GB
  // Gigabytes are decimal: 8 becomes 8e9. That is more than the fifth of 6.4e9, so the set limit
  // replaces the share and is not capped by it.
  EXPECT_EQ(max_bytes_of(8, 32e9), 8e9);    // a set limit wins over the memory
}

}  // namespace
}  // namespace zelto::reader
