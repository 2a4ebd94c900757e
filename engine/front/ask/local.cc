// The question box's client of the local model server: the model chosen
// from the installed ones, the one chat request with the answer schema as
// its format, and how sure the model was of its pick.
#include <cmath>
#include <cstdlib>

#include "ask.h"
#include "core/numbers.h"
#include "core/regex.h"
#include "core/text.h"
#include "sources/ai_reader/ai_reader.h"

namespace zelto::ask {

// Gets one pick from the Ollama server. local_model compares the installed names with this list,
// which is in order of preference; ask_local sends the prompt, schema and question to the chosen
// model; sure_of turns the token log-probabilities of the reply into the answer's sure member.
// local_model reports failure through nullopt and why, while errors in ask_local reach the caller
// as exceptions.
const std::vector<std::string> LOCAL = {"qwen3.5:9b",
                                        "qwen3.5:9b-q4_K_M",
                                        "llama3.1:8b-instruct-q4_0",
                                        "llama3.1:8b",
                                        "mistral:7b-instruct-v0.3-q4_0",
                                        "mistral:instruct"};

namespace {

constexpr double TAGS_WAIT = 3;
constexpr int ANSWER_TOKENS = 120;

}  // namespace

std::string ollama() {
  return reader::address_setting("ZELTO_OLLAMA_URL", reader::OLLAMA_DEFAULT);
}

std::optional<std::string> local_model(std::vector<std::string>* why) {
  std::vector<std::string> installed;
  try {
    Json a =
        reader::chat::req({.url = ollama() + "/api/tags", .timeout = TAGS_WAIT, .direct = true});
    // at() throws when models or name is missing, so a reply of another shape is reported as
    // "no-ollama", just like a failed request.
    for (const auto& m : a.at("models")) installed.push_back(m.at("name").get<std::string>());
  } catch (const std::exception&) {
    if (why) why->push_back("no-ollama");
    return std::nullopt;
  }
  const char* named = std::getenv("ZELTO_ASK_MODEL");
  // A model named in the environment replaces the whole list: if it is not installed the result is
  // "no-model", even when a model of LOCAL is.
  std::vector<std::string> wanted = named && *named ? std::vector<std::string>{named} : LOCAL;
  // The wanted names form the outer loop, so preference decides and not the server's order: with
  // mistral:instruct and llama3.1:8b installed, llama3.1:8b is returned. Names must match exactly,
  // tag included.
  for (const auto& w : wanted) {
    for (const auto& i : installed) {
      if (i == w) return w;
    }
  }
  if (why) why->push_back("no-model");
  return std::nullopt;
}

int ctx_for(const std::string& text) {
  // Estimates one token for three code points and adds 400: a text of 12,000 code points needs
  // 4,400.
  long need = static_cast<long>(code_points(text) / 3) + 400;
  if (need <= CTX) return CTX;
  // The size doubles until it covers the need or reaches CTX_MAX, so a need of three times CTX
  // gives four times CTX if the limit allows.
  long p = CTX;
  while (p < need && p < CTX_MAX) p *= 2;
  return static_cast<int>(p);
}

std::optional<double> sure_of(const Json& lp) {
  struct Span {
    std::size_t start, end;
    double logprob;
  };
  // Each token's half-open range in the joined text, counted in code points, which is why the byte
  // offsets of the match are converted below.
  std::vector<Span> spans;
  std::u32string text;
  for (const auto& t : lp) {
    std::u32string token = to_u32(t.at("token").get<std::string>());
    spans.push_back({text.size(), text.size() + token.size(), t.at("logprob").get<double>()});
    text += token;
  }
  static const Regex PICK("\"pick\":\\s*\"([^\"]*)\"");
  const std::string joined = from_u32(text);
  auto m = PICK.search(joined);
  if (!m) return std::nullopt;
  // Byte offsets of the group, turned into code-point offsets.
  const std::size_t gs = code_points(std::string_view(joined).substr(0, m->start(1)));
  const std::size_t ge = code_points(std::string_view(joined).substr(0, m->end(1)));
  double sum = 0;
  for (const auto& s : spans) {
    // Counts the tokens that overlap the pick's value, even partly. With the value at 10 to 14, a
    // token ending at 10 and one starting at 14 are both left out.
    if (s.start < ge && s.end > gs) sum += s.logprob;
  }
  // Adding log-probabilities multiplies the probabilities: -0.105 and -0.223 add up to -0.328,
  // which gives 0.72.
  return round_half_even(std::exp(sum), 3);
}

std::optional<Json> ask_local(const std::string& model, const std::string& question,
                              const Json& items, bool warm) {
  const std::string system = menu_text(items);
  std::vector<std::string> ids;
  for (const auto& it : items) ids.push_back(it.value("id", std::string()));
  // A warm request carries the same prompt but asks for one token and no logprobs, which is enough
  // to make the server load the model.
  Json body = {{"model", model},
               {"stream", false},
               {"keep_alive", KEEP},
               {"format", schema(ids)},
               {"options",
                {{"temperature", 0},
                 {"num_ctx", ctx_for(system + question)},
                 {"num_predict", warm ? 1 : ANSWER_TOKENS}}},
               {"logprobs", !warm},
               {"messages", Json::array({Json{{"role", "system"}, {"content", system}},
                                         Json{{"role", "user"}, {"content", question}}})}};
  if (model.starts_with("qwen")) body["think"] = false;
  Json reply = reader::chat::req(
      {.url = ollama() + "/api/chat", .body = body, .timeout = WAIT, .direct = true});
  if (warm) return std::nullopt;
  Json answer = loads(reply.at("message").at("content").get<std::string>());
  // Without this test the assignment to sure below would throw on an array or a string, and would
  // turn a null into an object.
  if (!answer.is_object()) throw ParseError("the model's answer is not a JSON object");
  auto lp = reply.find("logprobs");
  // Logprobs that are absent, not an array or empty do not spoil the answer: sure is then null, as
  // it is when no pick is found in the tokens.
  std::optional<double> sure =
      lp != reply.end() && lp->is_array() && !lp->empty() ? sure_of(*lp) : std::nullopt;
  answer["sure"] = sure ? Json(*sure) : Json(nullptr);
  return answer;
}

}  // namespace zelto::ask
