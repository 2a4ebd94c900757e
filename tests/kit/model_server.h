// A loopback HTTP/1.1 server for the language-model clients' tests. Unlike
// the fixture server it keeps every request body byte for byte and can hold
// a request unanswered, telling the test when the client closed it, so a
// test can show that a stop ends a call in flight on the server's side.
//
//   ModelServer server([](const ModelCall& call) {
//     if (call.target == "/api/tags") return ModelReply::json(R"({"models": []})");
//     return ModelReply::held();  // never answers; notes the client's close
//   });
//   ... server.wait_calls(1, 2s) ... stop the client ... server.wait_closed(1s)
//
// Every answer carries "Connection: close", so each request is a fresh
// connection and a held one is closed only by the client (or by ~ModelServer).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::testkit {

struct ModelCall {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // as sent, names as written
  std::string body;                                          // byte for byte
  std::string header(std::string_view name) const;           // first, any case; "" when absent
};

struct ModelReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool hold = false;  // send nothing; wait until the client closes the connection
  // A Content-Length larger than the body: the answer is cut off there.
  std::size_t declared = 0;
  std::string encoding;  // a Content-Encoding header ("gzip") for a body already coded

  // A gzip body that inflates to `bytes` zero bytes, a few kilobytes on the wire.
  static ModelReply bomb(std::size_t bytes);

  static ModelReply json(std::string body, int status = 200);
  static ModelReply held();
};

class ModelServer {
 public:
  using Handler = std::function<ModelReply(const ModelCall&)>;
  explicit ModelServer(Handler handler);
  ~ModelServer();  // closes held connections and joins its threads
  ModelServer(const ModelServer&) = delete;
  ModelServer& operator=(const ModelServer&) = delete;

  std::string origin() const;  // "http://127.0.0.1:<port>"
  std::vector<ModelCall> calls() const;
  std::vector<ModelCall> calls_to(std::string_view path) const;  // target without query
  // Waits until at least n requests have arrived (at most limit); true when they have.
  bool wait_calls(std::size_t n, std::chrono::milliseconds limit) const;
  // Waits until the client closed a held connection (at most limit); true when one was.
  bool wait_closed(std::chrono::milliseconds limit) const;
  // How long after its request arrived the first held connection was closed
  // by the client; negative while none was.
  double closed_after() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The standard answers of a local Ollama server, for tests to build on.
// /api/tags lists `models` (name, size in bytes); /api/chat answers `content`
// as the message content; /api/embed gives one vector of `dims` numbers per
// input text.
struct OllamaScript {
  std::vector<std::pair<std::string, long long>> models;
  std::string content = R"({"applies": true, "problem": false, "why": "fine", "quote": ""})";
  int dims = 3;
  bool hold_chat = false;   // /api/chat never answers
  bool hold_embed = false;  // /api/embed never answers
  int chat_status = 200;
};
ModelServer::Handler ollama_handler(OllamaScript script);

// A hosted Messages endpoint (POST /v1/messages) answering `text` as one text
// block; `status` other than 200 answers the API's error form.
struct MessagesScript {
  std::string text = R"({"applies": true, "problem": true, "why": "A reason.", "quote": "x"})";
  int status = 200;
  bool hold = false;
  std::string redirect_to;  // non-empty: answer 307 with this Location
};
ModelServer::Handler messages_handler(MessagesScript script);

}  // namespace zelto::testkit
