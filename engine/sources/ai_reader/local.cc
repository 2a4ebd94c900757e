// Calls to the local model server: one guarded exchange that carries the
// per-wait limit, the per-reader budget, the stall state and the stop.
#include <chrono>
#include <cmath>

#include "ai_reader.h"
#include "core/http.h"

namespace zelto::reader {

namespace {

// The body as the server gets it: members in their order, non-ASCII escaped.
std::string body_text(const Json& body) {
  return dumps(body);
}

// Outside local mode the chat model is not on this server, so the embedding model is the one to
// name.
std::string name_in_use(const Reader& r) {
  if (r.mode == "local" && r.model) return *r.model;
  return r.embed_model.value_or("");
}

}  // namespace

// Every failure comes back as nullopt, and stalled tells the lasting ones apart. Once it is set,
// later calls return without a request; an error status or unreadable JSON leaves it as it was, so
// the next call is tried.
std::optional<Json> Reader::post_local(const std::string& path, const Json& body) {
  // Tested before the stall, so a stop by the user replaces an earlier reason.
  if (stop_asked()) {
    stalled = "by the user";
    return std::nullopt;
  }
  if (!stalled.empty()) return std::nullopt;
  const double S = spent;
  if (S >= BUDGET) {
    stalled = "the local model used its " + std::to_string(static_cast<long long>(BUDGET / 60)) +
              " minutes for this crawl";
    return std::nullopt;
  }
  const auto t = std::chrono::steady_clock::now();
  STOP.in_call = true;
  std::optional<Json> out;
  try {
    http::Request r;
    r.method = "POST";
    r.url = ollama + path;
    r.headers.add("Content-Type", "application/json");
    r.body = body_text(body);
    r.no_proxy = true;
    r.follow_redirects = false;
    r.stop = &STOP.asked;
    r.should_stop = stop_asked;
    // The wait shrinks with the budget but not below the floor. With a budget of 1200 s and 1190 s
    // spent, 10 s remain, and WAITS.floor applies if it is larger; WAITS.call caps the result
    // either way.
    r.idle_timeout = std::min<double>(WAITS.call, std::max(WAITS.floor, BUDGET - S));
    r.max_body = 64u << 20;  // embeddings of 32 texts are large; questions are small
    http::CurlClient client;
    auto answer = client.send(r);
    // This kind matches neither branch of the handler below, so the call fails without stalling
    // the reader.
    if (answer.status >= 400) throw http::RequestError("HTTPStatus", "error status");
    out = loads(answer.body);
  } catch (const http::RequestError& e) {
    if (e.kind() == "Stopped" || stop_asked()) {
      stalled = "by the user";
    } else if (e.kind() == "ReadTimeout" || e.kind() == "ConnectTimeout") {
      stalled = "the local model " + name_in_use(*this) + ": no response in " +
                std::to_string(CALL_LIMIT) + " s";
    }
    out.reset();
  } catch (const std::exception&) {
    out.reset();
  }
  STOP.in_call = false;
  // Failed calls count too. From 1190 s, a call of 20 s gives 1210 s, and the next call finds a
  // budget of 1200 s used up.
  spent = S + std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  return out;
}

std::optional<Json> Reader::ask_local(const std::string& system, const std::string& prompt,
                                      const Json& schema) {
  Json body = Json::object();
  body["model"] = model.value_or("");
  body["stream"] = false;
  body["keep_alive"] = std::string(KEEP);
  body["format"] = schema;
  body["options"] = Json{{"temperature", 0}, {"num_ctx", 8192}};
  body["messages"] = Json::array(
      {Json{{"role", "system"}, {"content", system}}, Json{{"role", "user"}, {"content", prompt}}});
  // The member is sent only to models whose name starts with "qwen".
  if (model && model->rfind("qwen", 0) == 0) body["think"] = false;
  auto out = post_local("/api/chat", body);
  if (!out || out->empty()) return std::nullopt;
  try {
    if (!out->is_object() || !out->contains("message")) return std::nullopt;
    const Json& message = (*out)["message"];
    if (!message.is_object() || !message.contains("content") || !message["content"].is_string())
      return std::nullopt;
    // The model's reply is JSON carried as a text inside the server's JSON, so it is parsed a
    // second time; a reply that does not parse gives nullopt.
    return loads(message["content"].get<std::string>());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zelto::reader
