// A small HTTP/1.1 server on 127.0.0.1 for tests and the demo site.
//
// It serves a folder of static files and, over them, scripted answers
// registered per path (and optionally per method): status, headers, body,
// delays, redirects, gzip, chunked transfer, slow drips, dropped
// connections, and sequences of answers for repeated requests. Every request
// it receives is recorded.
//
//   FixtureServer server;                       // listens on an ephemeral port
//   server.serve_folder(ZELTO_TEST_DATA "/site");
//   server.answer("/old", Answer::redirect("/new", 301));
//   server.answer_sequence("/busy", {Answer::with_status(429).header("Retry-After", "1"),
//                                    Answer::html("<p>ok</p>")});
//   crawl(server.url("/"));
//   EXPECT_EQ(server.requests().size(), 3u);
//
// A served folder may script its own answers in "_server.json" (see
// server_script.h); that file is never served itself. In text files, in
// scripted bodies, Location and header values, the literal "{{origin}}"
// becomes origin() ("http://127.0.0.1:<port>"), so a static sitemap or canonical link
// can name the server's absolute address; in text files "{{www-origin}}" becomes the
// same origin under the "www." form of its host ("http://www.127.0.0.1:<port>").
//
// The server never compresses on its own: a client's Accept-Encoding is
// recorded but only an answer's `gzip` decides the encoding.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "answer.h"

namespace zelto::testkit {

struct RecordedRequest {
  double time = 0;     // Unix seconds with fraction, when the request was read
  std::string method;  // "GET", "HEAD"…
  std::string target;  // path with query, as sent: "/list?page=2"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // as sent (a POST's JSON, say)

  std::string path() const;                         // target without the query
  std::string header(std::string_view name) const;  // first value, case-insensitive; "" if absent
};

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;                // 0: any free port
  int threads = 16;            // connections answered at once
  int keep_alive_seconds = 2;  // idle time before a kept-alive connection is closed
  bool record = true;          // keep every request for requests()
  // Called after each answer with the request and the status sent, 0 for a
  // dropped connection (the serve tool's log). Runs on the server's threads.
  std::function<void(const RecordedRequest&, int status)> log;
  // Called when a request has been read, before it is answered; the answer
  // waits while it runs, so a test can hold requests back. Runs on the
  // server's threads.
  std::function<void(const RecordedRequest&)> before;
  // Called for each request before the scripted answers are looked up; an
  // answer it gives wins (a site that answers by cookie, say). Runs on the
  // server's threads.
  std::function<std::optional<Answer>(const RecordedRequest&)> respond;
};

class FixtureServer {
 public:
  // Binds and starts answering before returning. Throws zelto::Error with a
  // sentence when the address cannot be bound.
  explicit FixtureServer(ServerOptions options = {});
  ~FixtureServer();  // stops, cutting short any delay or drip, and joins its threads
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // Serves the files under root; loads root/_server.json when present
  // (throws zelto::ParseError with a sentence when it is not valid).
  void serve_folder(const std::filesystem::path& root);
  // From now on the literal text becomes replacement in served text files and
  // Location values, as "{{origin}}" does (the demo names its second origin
  // so). Throws zelto::Error for an empty text.
  void mark(const std::string& text, const std::string& replacement);

  // Scripts the answer for path. A path with a query matches only that exact
  // target; a path without one matches any query. An empty method matches
  // every method; HEAD also takes GET's answers.
  void answer(const std::string& path, Answer answer);
  void answer(const std::string& method, const std::string& path, Answer answer);
  // Successive requests get successive answers; the last one then repeats.
  void answer_sequence(const std::string& path, std::vector<Answer> answers);
  void answer_sequence(const std::string& method, const std::string& path,
                       std::vector<Answer> answers);

  std::vector<RecordedRequest> requests() const;  // a copy, in arrival order
  std::vector<RecordedRequest> requests_to(std::string_view path) const;  // by path()
  void clear_requests();

  int port() const;
  std::string origin() const;  // "http://127.0.0.1:<port>" (the host it listens on)
  std::string url(std::string_view path = "/") const;  // origin() + path

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelto::testkit
