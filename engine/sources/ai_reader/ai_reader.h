// The AI reader: answers schema-shaped questions about page text and turns
// texts into vectors, from one of four sources chosen once per reader from
// the environment (ZELTO_READER):
//
//   "recorded:<folder>"  answer files prepared beforehand (test runs)
//   "key"                Anthropic's Messages API with the user's own key
//                        (secret item "zelto-reader-key"), else local
//   anything else        the local Ollama server, when it has a model that
//                        fits a fifth of this computer's memory
//   "none" / "off"       no reader ("off": AI review was not run)
//
// A Reader never fails: every problem leaves a field that describe(),
// why_not() and why_no_embed() put into words.
//
// Local calls run one at a time, each wait on the server bounded by
// CALL_LIMIT, all of one reader's calls within BUDGET seconds. STOP is shared
// with the audit driver: its signal handler only sets STOP.asked, and the
// call in flight ends at once (the HTTP client polls the flag), after which
// the reader is stalled "by the user" and sends nothing more. Hosted calls
// get the same per-wait limit and stop: none is sent after a stop, and one
// in flight is ended.
//
// Addresses are settings: ZELTO_OLLAMA_URL (default http://127.0.0.1:11434,
// reached without a proxy) and ZELTO_READER_API_URL (default
// https://api.anthropic.com). The key is read from the secret store only, sent
// only in the x-api-key header to that address, never across a redirect, and
// never logged.
#pragma once

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::reader {

// The shared stop flags. A signal handler may set `asked` (lock-free).
struct StopFlags {
  std::atomic<bool> asked{false};    // a stop was requested; never reset
  std::atomic<bool> in_call{false};  // a local model call is under way
};
extern StopFlags STOP;
static_assert(std::atomic<bool>::is_always_lock_free);

// A host that counts its stop signals itself (the engine host's jobs) points
// this at its counter: above 0 counts as STOP.asked. Set before the reader
// is used, never from a signal handler.
extern const std::atomic<int>* STOP_SIGNALS;
// STOP.asked, or a stop signal counted by the host.
bool stop_asked();

// The stop error of a call ended by STOP.asked.
class Stopped : public Error {
 public:
  Stopped() : Error("The AI reader was stopped by the user.") {}
};

inline constexpr int CALL_LIMIT = 120;  // seconds one local call may wait (as the texts say)
inline constexpr std::string_view KEEP = "5m";
inline constexpr std::string_view KEY_MODEL = "claude-sonnet-5-5";
inline constexpr std::string_view KEY_ITEM = "zelto-reader-key";
inline constexpr std::string_view OLLAMA_DEFAULT = "http://127.0.0.1:11434";
inline constexpr std::string_view API_DEFAULT = "https://api.anthropic.com";
// The anthropic-version header, as the official client of this API sends it.
inline constexpr std::string_view API_VERSION = "2026-10-21";
inline constexpr std::size_t ANSWER_CAP = 1 << 20;  // bytes of one answer read at most
extern const std::vector<std::string> LOCAL;        // preferred chat models, best first
extern const std::vector<std::string> EMBED;        // embedding models, best first
extern const std::string _THIS;                     // "this computer"

// Module values read once when the module loads. A value that is not a
// number does not stop the load: the default is used and WARNINGS says so.
extern double BUDGET;                           // seconds of local model time per reader (1200)
extern double MAX_BYTES;                        // largest local chat model, bytes
extern std::map<std::string, long long> SIZES;  // installed model -> bytes
extern std::vector<std::string> WARNINGS;       // one sentence per unusable setting

// The waits actually used for local and hosted calls (seconds). The texts
// always name CALL_LIMIT; tests shorten these.
struct Waits {
  double call = CALL_LIMIT;  // per wait of one call
  double floor = 5;          // least a call gets when little budget is left
  double tags = 3;           // the installed-model query
};
extern Waits WAITS;

// The parse of the two number settings, as the module does at load.
struct Numbers {
  double budget = 1200;
  double max_gb = 0;  // 0: a fifth of the memory
  std::vector<std::string> warnings;
};
Numbers read_numbers(const char* budget, const char* max_gb);
// MAX_BYTES from the gigabyte setting (0: a fifth of ram).
double max_bytes_of(double max_gb, double ram);
double ram_bytes();
std::optional<std::string> stored_key();
std::optional<std::vector<std::string>> ollama_models();

using Bag = std::map<std::string, long long>;
using Vectors = std::variant<std::vector<std::vector<double>>, std::vector<Bag>>;

class Reader {
 public:
  Reader();  // reads the environment; never throws

  std::optional<std::string> mode;
  std::optional<std::string> model;
  std::optional<std::string> embed_model;
  std::optional<std::string> recorded;
  std::optional<std::string> key;
  bool wants_key = false;
  std::optional<std::string> key_problem;
  std::optional<std::vector<std::string>> have;
  std::vector<std::string> too_big;
  bool off = false;
  std::string stalled;  // empty: open
  double spent = 0;

  std::optional<std::string> describe() const;
  std::string why_not() const;
  // Why no reader answers here, as a clause with what to do ("Ollama is not
  // running on this computer: start it with ..."), for a reader that has none.
  std::string why_none() const;
  // Whether it can answer anything: a chat model or an embedding model.
  bool usable() const { return mode.has_value() || can_embed(); }
  std::string why_no_embed() const;
  bool can_embed() const { return embed_model && !embed_model->empty(); }

  // The answer, or nullopt for no answer. A broken recorded file throws.
  std::optional<Json> ask(const std::string& key, const std::string& system,
                          const std::string& prompt, const Json& schema);
  std::optional<Vectors> embed(const std::vector<std::string>& texts);

  std::optional<Json> post_local(const std::string& path, const Json& body);
  std::optional<Json> ask_local(const std::string& system, const std::string& prompt,
                                const Json& schema);
  std::optional<Json> ask_with_key(const std::string& system, const std::string& prompt,
                                   const Json& schema);

  std::string ollama;  // the local server's address (ZELTO_OLLAMA_URL)
  std::string api;     // the hosted API's address (ZELTO_READER_API_URL)
};

std::optional<Json> follows_schema(const Json& answer, const Json& schema);
std::string key_of(const std::vector<std::string>& parts);
std::string recorded_name(const std::string& key);  // the answer file's name
Bag word_bag(std::string_view text);
double cosine(const Bag& a, const Bag& b);
double cosine(const std::vector<double>& a, const std::vector<double>& b);
// Bytes as decimal GB with one decimal ("35.2").
std::string gb(double bytes);

// An address setting: the variable's value, else fallback, without a
// trailing "/".
std::string address_setting(const char* name, std::string_view fallback);

// ---- Plain chat with a model of one provider ------------------------------
//
// The saved prompts ask a model for plain text: the local Ollama server
// (ZELTO_OLLAMA_URL, never through a proxy) or a hosted API with the user's
// key: Anthropic's Messages API (ZELTO_READER_API_URL), OpenAI's chat
// completions (ZELTO_OPENAI_URL, default https://api.openai.com) and Google
// Gemini's generateContent (ZELTO_GEMINI_URL, default
// https://generativelanguage.googleapis.com). Keys travel in headers only
// (Gemini's in x-goog-api-key, never in the address; the model name is
// percent-encoded into the path), no redirect is followed on a call that
// carries a key, every wait is bounded, answers are capped as they are read,
// and no error text holds a key.
namespace chat {

inline constexpr std::string_view OPENAI_DEFAULT = "https://api.openai.com";
inline constexpr std::string_view GEMINI_DEFAULT = "https://generativelanguage.googleapis.com";
inline constexpr std::size_t ANSWER_BYTES = 4u << 20;  // one answer read at most

// The server answered with an error status: its code and its body.
class StatusError : public Error {
 public:
  StatusError(int code, std::string body)
      : Error("the server answered " + std::to_string(code)), code(code), body(std::move(body)) {}
  int code;
  std::string body;
};

struct Exchange {
  std::string url;
  std::optional<Json> body;  // none: GET
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::string> secret_headers;
  double timeout = 120;  // each wait: connecting and every stretch without data
  bool direct = false;   // past any proxy the environment names
};

// One JSON exchange: "Content-Type: application/json" on every request,
// POST with a body, GET without; redirects never followed. Throws
// StatusError, http::RequestError or ParseError.
Json req(const Exchange& x);

// The answer of provider ("ollama", "anthropic", "openai", anything else as
// "gemini") to one user text under a system text, white space stripped.
std::string ask(const std::string& provider, const std::string& model,
                const std::optional<std::string>& key, const std::string& system,
                const std::string& text);

// The model names a provider offers now (local: without embedding models,
// sorted; OpenAI: chat models, sorted; Anthropic and Gemini as listed).
std::vector<std::string> model_names(const std::string& provider,
                                     const std::optional<std::string>& key, double timeout);

}  // namespace chat

}  // namespace zelto::reader
