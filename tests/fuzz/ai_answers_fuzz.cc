// The AI reader's readers of its models' answers over any body, served by a
// loopback stand-in of the model servers on 127.0.0.1: the first byte picks
// the exchange (a chat answer or the model list of Ollama, Anthropic,
// OpenAI or Gemini; a schema-shaped answer of the local server or of the
// hosted API; the local server's embeddings or its installed models), the
// second the status, the rest is the body. Each is read, or refused with a
// sentence of the reader's own; the reader's own calls never throw.
//
// Dictionary: json.dict
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "sources/ai_reader/ai_reader.h"
#include "stand_in.h"

// The picking bytes first, then the answer.
#define ZELTO_JSON_PREFIX 2
#include "json_mutator.h"

namespace {

namespace reader = zelto::reader;
using zelto::Json;

constexpr const char* PROVIDERS[] = {"ollama", "anthropic", "openai", "gemini"};
enum Exchange : std::uint8_t { CHAT, MODELS = 4, ASK_LOCAL = 8, ASK_KEY, EMBED, TAGS, EXCHANGES };

// The stand-in's address in every setting the reader takes one from.
const std::string& base() {
  static const std::string b = [] {
    const std::string at = zelto::fuzzing::StandIn::shared().base();
    for (const char* name :
         {"ZELTO_OLLAMA_URL", "ZELTO_READER_API_URL", "ZELTO_OPENAI_URL", "ZELTO_GEMINI_URL"})
      ::setenv(name, at.c_str(), 1);
    ::setenv("ZELTO_READER", "none", 1);
    reader::WAITS = {.call = 10, .floor = 5, .tags = 10};
    return at;
  }();
  return b;
}

// A reader of the given mode aimed at the stand-in, with a model of each kind.
reader::Reader reader_of(const char* mode) {
  reader::Reader r;
  r.mode = mode;
  r.model = "qwen3:8b";
  r.embed_model = "nomic-embed-text";
  r.key = "sk-test";
  r.ollama = base();
  r.api = base();
  return r;
}

const Json& schema() {
  static const Json s = zelto::loads(
      R"({"type": "object", "required": ["verdict", "why"], "properties": {"verdict": )"
      R"({"type": "boolean"}, "why": {"type": "string"}, "score": {"type": "integer"}}})");
  return s;
}

void exchange(std::uint8_t which) {
  if (which < MODELS) {
    (void)reader::chat::ask(PROVIDERS[which], "model-1", "key-1", "Answer briefly.", "Hello?");
    return;
  }
  if (which < ASK_LOCAL) {
    (void)reader::chat::model_names(PROVIDERS[which - MODELS], "key-1", 10);
    return;
  }
  switch (which) {
    case ASK_LOCAL: {
      auto r = reader_of("local");
      (void)r.ask("q-1", "You judge pages.", "Is this page thin?", schema());
      break;
    }
    case ASK_KEY: {
      auto r = reader_of("key");
      (void)r.ask("q-1", "You judge pages.", "Is this page thin?", schema());
      break;
    }
    case EMBED: {
      auto r = reader_of("local");
      (void)r.embed({"first text", "second text"});
      break;
    }
    default:
      (void)reader::ollama_models();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  (void)base();
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  zelto::fuzzing::StandIn::shared().answer(zelto::fuzzing::status_of(data[1]), body);
  try {
    exchange(static_cast<std::uint8_t>(data[0] % EXCHANGES));
  } catch (const zelto::Error&) {
    // The sentence the user reads.
  }
  return 0;
}
