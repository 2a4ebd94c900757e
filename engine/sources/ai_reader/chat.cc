// Plain chat with a model of one provider, and the model lists: the saved
// prompts' calls, beside the reader's schema-shaped ones.
#include <algorithm>

#include "ai_reader.h"
#include "core/http.h"
#include "core/percent.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::reader::chat {

namespace {

// Puts one question to one of four model providers, or asks one of them for its model names, and
// gives back plain text or a list. Both jobs build an Exchange for the chosen provider and pass it
// through req, which does the HTTP work and turns refusals and redirects into exceptions. The JSON
// answer is then read with small helpers: at and text_at put up with a missing member, while need
// and need_text throw ParseError. Nothing is kept between calls but two compiled patterns, and the
// base addresses are looked up anew for each request.
constexpr double LOCAL_WAIT = 180;
constexpr int ANTHROPIC_MAX_TOKENS = 600;

// A missing member, a null one and a parent that is no object all come back as nullptr, so callers
// test once. The pointer leads into j and holds only while j lives unchanged, which is why callers
// keep each answer in a local variable.
const Json* at(const Json& j, const char* k) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(k);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string text_at(const Json& j, const char* k) {
  const Json* v = at(j, k);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// Hands back a copy, so the result does not depend on the answer it was taken from.
Json need(const Json* v, const std::string& what) {
  if (!v) throw ParseError("the answer has no " + what);
  return *v;
}

// A member that must be there and be a text, as a model's name is.
std::string need_text(const Json* v, const std::string& what) {
  // need throws on a null v here, which is what makes the dereference in the next statement valid.
  if (!need(v, what).is_string()) throw ParseError("the answer's " + what + " is not a text");
  return v->get<std::string>();
}

std::string ollama_base() {
  return address_setting("ZELTO_OLLAMA_URL", OLLAMA_DEFAULT);
}
std::string anthropic_base() {
  return address_setting("ZELTO_READER_API_URL", API_DEFAULT);
}
std::string openai_base() {
  return address_setting("ZELTO_OPENAI_URL", OPENAI_DEFAULT);
}
std::string gemini_base() {
  return address_setting("ZELTO_GEMINI_URL", GEMINI_DEFAULT);
}

Json messages(const std::string& system, const std::string& text) {
  // Array and objects are spelled out because the JSON library otherwise guesses from nested
  // braces which of the two is meant.
  return Json::array(
      {Json{{"role", "system"}, {"content", system}}, Json{{"role", "user"}, {"content", text}}});
}

std::string without_thinking(const std::string& s) {
  // DOTALL lets the dot cross line ends, and the lazy .*? stops at the nearest closing tag, so an
  // answer between two thinking blocks is not swallowed. A block that is never closed does not
  // match and stays in the text.
  static const Regex THINK("<think>.*?</think>", Regex::DOTALL);
  return THINK.sub("", s);
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// The presence of a body decides the method, so the model lists go out as GET and the chats as
// POST. Throws StatusError with the server's own body from 400 up, and RequestError for a
// redirect.
Json req(const Exchange& x) {
  http::Request r;
  r.url = x.url;
  r.method = x.body ? "POST" : "GET";
  r.headers.add("Content-Type", "application/json");
  for (const auto& [k, v] : x.headers) r.headers.set(k, v);
  r.secret_headers = x.secret_headers;
  if (x.body) r.body = dumps(*x.body);
  // With redirects off, neither the key headers nor the prompt are sent on to another address; a
  // 3xx answer ends in the exception below.
  r.follow_redirects = false;
  // The caller's wait limits silence on the connection and not the whole exchange, so a slow
  // answer that keeps arriving is not cut off by it.
  r.idle_timeout = x.timeout;
  r.timeout = 0;
  r.no_proxy = x.direct;
  r.max_body = ANSWER_BYTES;
  http::CurlClient client;
  http::Response a = client.send(r);
  if (a.status >= 400) throw StatusError(a.status, a.body);
  if (a.status >= 300) {
    throw http::RequestError("ProtocolError", "the server answered " + std::to_string(a.status) +
                                                  " with a redirect, which is not followed");
  }
  return loads(a.body);
}

std::string ask(const std::string& provider, const std::string& model,
                const std::optional<std::string>& key, const std::string& system,
                const std::string& text) {
  // A missing key becomes an empty text and the request still goes out; a provider that refuses it
  // shows up as StatusError from req.
  const std::string k = key.value_or("");
  if (provider == "ollama") {
    Json body = {{"model", model},
                 {"stream", false},
                 {"think", false},
                 {"messages", messages(system, text)},
                 {"options", {{"temperature", 0.2}, {"num_ctx", 8192}}}};
    // The local server gets its own wait of 180 seconds and a direct connection past any proxy;
    // the other branches leave both at the Exchange defaults.
    Json a = req(
        {.url = ollama_base() + "/api/chat", .body = body, .timeout = LOCAL_WAIT, .direct = true});
    Json message = need(at(a, "message"), "message");
    const Json* content = at(message, "content");
    // A missing or non-text content is an error here, whereas an empty text passes and gives an
    // empty answer. The openai branch differs: there a missing content also gives an empty answer.
    if (!content || !content->is_string()) throw ParseError("the answer's message has no text");
    return strip(without_thinking(content->get<std::string>()));
  }
  if (provider == "anthropic") {
    // This API takes the system prompt as a member of its own beside the messages, and it requires
    // max_tokens.
    Json body = {{"model", model},
                 {"max_tokens", ANTHROPIC_MAX_TOKENS},
                 {"system", system},
                 {"messages", Json::array({Json{{"role", "user"}, {"content", text}}})}};
    Json a = req({.url = anthropic_base() + "/v1/messages",
                  .body = body,
                  .headers = {{"x-api-key", k}, {"anthropic-version", std::string(API_VERSION)}},
                  .secret_headers = {"x-api-key"}});
    std::string out;
    if (const Json* content = at(a, "content"); content && content->is_array()) {
      // The answer is a list of typed blocks. Only those of type "text" are joined, without a
      // separator, so "Hel" and "lo" give "Hello"; a list without such blocks gives an empty text.
      for (const auto& block : *content) {
        if (text_at(block, "type") == "text") out += text_at(block, "text");
      }
    }
    return strip(out);
  }
  if (provider == "openai") {
    Json body = {{"model", model}, {"messages", messages(system, text)}};
    Json a = req({.url = openai_base() + "/v1/chat/completions",
                  .body = body,
                  .headers = {{"Authorization", "Bearer " + k}},
                  .secret_headers = {"Authorization"}});
    Json choices = need(at(a, "choices"), "choices");
    // Must come before choices[0], since indexing an empty array is not checked by the JSON
    // library.
    if (!choices.is_array() || choices.empty()) throw ParseError("the answer has no choices");
    Json message = need(at(choices[0], "message"), "message");
    return strip(text_at(message, "content"));
  }
  // Reached by every provider name not matched above, so a new provider needs its branch before
  // this point or its requests go to Gemini.
  Json body = {
      {"systemInstruction", {{"parts", Json::array({Json{{"text", system}}})}}},
      {"contents",
       Json::array({Json{{"role", "user"}, {"parts", Json::array({Json{{"text", text}}})}}})}};
  // The model's name is part of the path here and not of the body, hence the percent-encoding.
  Json a = req(
      {.url = gemini_base() + "/v1beta/models/" + percent_encode(model, "") + ":generateContent",
       .body = body,
       .headers = {{"x-goog-api-key", k}},
       .secret_headers = {"x-goog-api-key"}});
  std::string out;
  const Json* candidates = at(a, "candidates");
  if (candidates && candidates->is_array() && !candidates->empty()) {
    const Json* content = at((*candidates)[0], "content");
    const Json* parts = content ? at(*content, "parts") : nullptr;
    if (parts && parts->is_array()) {
      for (const auto& p : *parts) out += text_at(p, "text");
    }
  }
  return strip(out);
}

// The ollama and openai lists are filtered by name and sorted; the other two keep the order the
// server gave. An entry without a text name throws ParseError and the whole list is lost, not just
// that entry.
std::vector<std::string> model_names(const std::string& provider,
                                     const std::optional<std::string>& key, double timeout) {
  const std::string k = key.value_or("");
  std::vector<std::string> out;
  if (provider == "ollama") {
    Json a = req({.url = ollama_base() + "/api/tags", .timeout = timeout, .direct = true});
    Json models = need(at(a, "models"), "models");
    for (const auto& m : models) {
      std::string name = need_text(at(m, "name"), "name");
      // Embedding models cannot chat; the local list is told apart by name alone, so
      // "nomic-embed-text" is left out.
      if (name.find("embed") == std::string::npos) out.push_back(name);
    }
    return sorted(out);
  }
  if (provider == "anthropic") {
    Json a = req({.url = anthropic_base() + "/v1/models?limit=100",
                  .headers = {{"x-api-key", k}, {"anthropic-version", std::string(API_VERSION)}},
                  .secret_headers = {"x-api-key"},
                  .timeout = timeout});
    for (const auto& m : need(at(a, "data"), "data")) out.push_back(need_text(at(m, "id"), "id"));
    return out;
  }
  if (provider == "openai") {
    static const Regex NOT_CHAT(
        "embed|whisper|tts|dall-e|image|audio|realtime|transcribe|moderation|search");
    Json a = req({.url = openai_base() + "/v1/models",
                  .headers = {{"Authorization", "Bearer " + k}},
                  .secret_headers = {"Authorization"},
                  .timeout = timeout});
    for (const auto& m : need(at(a, "data"), "data")) {
      std::string id = need_text(at(m, "id"), "id");
      if (!NOT_CHAT.test(id)) out.push_back(id);
    }
    return sorted(out);
  }
  Json a = req({.url = gemini_base() + "/v1beta/models?pageSize=200",
                .headers = {{"x-goog-api-key", k}},
                .secret_headers = {"x-goog-api-key"},
                .timeout = timeout});
  for (const auto& m : need(at(a, "models"), "models")) {
    // The capability test comes before the name is read, so an entry that cannot generate content
    // is skipped even if its name is missing.
    const Json* methods = at(m, "supportedGenerationMethods");
    if (!methods || !methods->is_array()) continue;
    if (std::find(methods->begin(), methods->end(), Json("generateContent")) == methods->end())
      continue;
    std::string name = need_text(at(m, "name"), "name");
    // ask puts "/v1beta/models/" before the name itself, so the prefix of seven characters has to
    // go: "models/abc" becomes "abc".
    if (name.starts_with("models/")) name = name.substr(7);
    out.push_back(name);
  }
  return out;
}

}  // namespace zelto::reader::chat
