/*
 * Answers HTTP on a free loopback port and records what it was asked, so a test can script a model
 * service and inspect its client. An acceptor thread starts one worker for each connection; the
 * worker reads a single request, records it, asks the handler for a reply and sends or withholds
 * it. Tests wait on the recorded calls and on the closing of held connections through one mutex
 * and condition variable. Two ready handlers imitate the Ollama and the Messages endpoints from a
 * script of settings.
 */
#include "model_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace zelto::testkit {

namespace {

// Header names compare without regard to case. The casts are needed because tolower is undefined
// for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 307:
      return "Temporary Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

// MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE could
// end the whole test process. The rest of the data is then dropped.
void send_all(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The first header of that name wins, and an absent header looks the same as an empty one.
std::string ModelCall::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (same_name(k, name)) return v;
  return "";
}

ModelReply ModelReply::json(std::string body, int status) {
  ModelReply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Compresses the given number of zero bytes into a gzip body without ever holding them all: one
// block of 1 MiB is fed again and again. For 3 MiB the loop runs three times, leaving 2, 1 and 0
// MiB, and the last round finishes the stream.
ModelReply ModelReply::bomb(std::size_t bytes) {
  z_stream z{};
  // A window value of 31 is 15 bits plus 16, which makes zlib write a gzip wrapper to match the
  // encoding named below.
  deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(1 << 20, '\0');
  std::string out;
  char buf[1 << 16];
  for (std::size_t left = bytes; left > 0 || z.avail_in > 0;) {
    std::size_t take = std::min(left, zeros.size());
    left -= take;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(take);
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A full output buffer means deflate may have more to give, so it is called again; spare room
    // means this block has been used up.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.append(buf, sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  ModelReply r;
  r.body = std::move(out);
  r.encoding = "gzip";
  return r;
}

ModelReply ModelReply::held() {
  ModelReply r;
  r.hold = true;
  return r;
}

// Shared by the server object, the acceptor and the workers through a shared_ptr. mu guards the
// calls, the workers and the two closing fields. The handler, listener and port are set before the
// acceptor starts and only read afterwards, while stopping is atomic because the loops read it
// without the lock.
struct ModelServer::State {
  Handler handler;
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  mutable std::mutex mu;
  mutable std::condition_variable cv;
  std::vector<ModelCall> calls;
  std::vector<std::thread> workers;
  bool closed = false;
  double closed_after = -1;

  // Owns the socket and closes it before returning. Each connection carries one request, which
  // fits the "Connection: close" sent with a reply.
  void serve(int fd) {
    std::string data;
    char buf[65536];
    std::size_t header_end = std::string::npos;
    // The headers may arrive in several pieces, so the blank line is looked for in everything
    // received so far.
    while (header_end == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      data.append(buf, static_cast<std::size_t>(n));
      header_end = data.find("\r\n\r\n");
    }
    ModelCall call;
    std::string head = data.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    // The target lies between the first and the last space. In "POST /api/chat HTTP/1.1" these are
    // at 4 and 14, so 9 characters are taken from position 5.
    std::size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    call.method = first.substr(0, sp1);
    call.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      std::size_t e = head.find("\r\n", pos);
      if (e == std::string::npos) e = head.size();
      std::string line = head.substr(pos, e - pos);
      std::size_t colon = line.find(':');
      if (colon != std::string::npos)
        call.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
      pos = e + 2;
    }
    std::size_t length = 0;
    if (auto cl = call.header("Content-Length"); !cl.empty()) length = std::stoul(cl);
    // Part of the body may have come with the headers. It counts toward the length, so with 3 of
    // 10 bytes already here only the rest is awaited.
    call.body = data.substr(header_end + 4);
    while (call.body.size() < length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      call.body.append(buf, static_cast<std::size_t>(n));
    }
    // Taken once the body has been read, so the closing time does not include the sending of the
    // request.
    const auto arrived = std::chrono::steady_clock::now();
    {
      // The call is recorded before the handler runs, so wait_calls also sees a request whose
      // reply is held. The lock is released before the handler is called; handlers may therefore
      // run at the same time on several workers.
      std::lock_guard lock(mu);
      calls.push_back(call);
    }
    cv.notify_all();
    ModelReply reply = handler(call);
    if (reply.hold) {
      // Silent until the client gives up: a read of 0 bytes is its close.
      while (!stopping) {
        // The 20 ms limit lets a held worker notice stopping even when its client stays silent and
        // connected.
        pollfd p{fd, POLLIN | POLLRDHUP, 0};
        int r = ::poll(&p, 1, 20);
        if (r > 0) {
          ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
          // EAGAIN only means there is nothing to read yet. An end of stream, another error or a
          // hang-up flag counts as the client giving up.
          if (n == 0 || (n < 0 && errno != EAGAIN) || (p.revents & (POLLRDHUP | POLLHUP))) {
            std::lock_guard lock(mu);
            // Only the first held connection to close sets the time; later ones leave it alone.
            if (!closed)
              closed_after =
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count();
            closed = true;
            cv.notify_all();
            break;
          }
        }
      }
      ::close(fd);
      return;
    }
    // The length sent is the larger of the declared and the real one. A reply declaring 100 bytes
    // with a body of 10 announces 100 and then closes, which the client sees as a body cut short.
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) +
                      "\r\nContent-Type: " + reply.content_type + "\r\nContent-Length: " +
                      std::to_string(std::max(reply.declared, reply.body.size())) +
                      "\r\nConnection: close\r\n";
    if (!reply.encoding.empty()) out += "Content-Encoding: " + reply.encoding + "\r\n";
    // A redirect carries its address in the JSON body under "location", and it is copied into the
    // header here. The false argument makes a parse failure a discarded value instead of an
    // exception, so such a body gives no Location.
    if (reply.status == 307) {
      auto j = nlohmann::json::parse(reply.body, nullptr, false);
      if (j.is_object() && j.contains("location"))
        out += "Location: " + j["location"].get<std::string>() + "\r\n";
    }
    out += "\r\n" + reply.body;
    send_all(fd, out);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }
};

ModelServer::ModelServer(Handler handler) : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, and getsockname below reads back which one it was.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("The model test server could not listen on 127.0.0.1.");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  state_->listener = fd;
  state_->port = ntohs(addr.sin_port);
  // The threads capture this copy of the pointer and not the server object, so the state lives as
  // long as any thread that uses it.
  auto s = state_;
  s->acceptor = std::thread([s] {
    while (!s->stopping) {
      pollfd p{s->listener, POLLIN, 0};
      // Waking every 20 ms is what lets the destructor join this thread when no client connects.
      if (::poll(&p, 1, 20) <= 0) continue;
      int c = ::accept(s->listener, nullptr, nullptr);
      if (c < 0) continue;
      std::lock_guard lock(s->mu);
      s->workers.emplace_back([s, c] { s->serve(c); });
    }
  });
}

// The order matters. Joining the acceptor first means no new worker can appear, and the listener
// is closed last because the acceptor polls it.
ModelServer::~ModelServer() {
  state_->stopping = true;
  state_->acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(state_->mu);
    // The workers are moved out and joined without the lock, since a worker needs mu to record its
    // call and joining it under the lock could deadlock.
    workers.swap(state_->workers);
  }
  for (auto& w : workers) w.join();
  ::close(state_->listener);
}

std::string ModelServer::origin() const {
  return "http://127.0.0.1:" + std::to_string(state_->port);
}

std::vector<ModelCall> ModelServer::calls() const {
  std::lock_guard lock(state_->mu);
  return state_->calls;
}

// Compares without the query, so /api/tags?x=1 counts as a call to /api/tags.
std::vector<ModelCall> ModelServer::calls_to(std::string_view path) const {
  std::vector<ModelCall> out;
  for (auto& c : calls())
    if (c.target.substr(0, c.target.find('?')) == path) out.push_back(c);
  return out;
}

// n is the total since the server started, not the number of new calls, so enough earlier calls
// make it return true at once. False means the limit passed.
bool ModelServer::wait_calls(std::size_t n, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mu);
  return state_->cv.wait_for(lock, limit, [&] { return state_->calls.size() >= n; });
}

// Becomes true only through a held reply whose client went away, and stays true from then on.
bool ModelServer::wait_closed(std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mu);
  return state_->cv.wait_for(lock, limit, [&] { return state_->closed; });
}

// Seconds from the complete request to the client's close, or -1 while no held connection has been
// closed by its client.
double ModelServer::closed_after() const {
  std::lock_guard lock(state_->mu);
  return state_->closed_after;
}

ModelServer::Handler ollama_handler(OllamaScript script) {
  // The script is captured by value, so the handler does not depend on the caller's copy, and
  // changing that copy later has no effect.
  return [script](const ModelCall& call) -> ModelReply {
    std::string path = call.target.substr(0, call.target.find('?'));
    if (call.method == "GET" && path == "/api/tags") {
      nlohmann::ordered_json models = nlohmann::ordered_json::array();
      for (const auto& [name, size] : script.models)
        models.push_back({{"name", name}, {"model", name}, {"size", size}});
      return ModelReply::json(nlohmann::ordered_json{{"models", models}}.dump());
    }
    if (call.method == "POST" && path == "/api/chat") {
      // Holding is tested before the status, so a script that sets both never answers the chat.
      if (script.hold_chat) return ModelReply::held();
      if (script.chat_status != 200)
        return ModelReply::json(R"({"error": "model not found"})", script.chat_status);
      // An unreadable chat body still gets a normal reply, with an empty model name.
      auto body = nlohmann::ordered_json::parse(call.body, nullptr, false);
      nlohmann::ordered_json out = {
          {"model", body.is_object() ? body.value("model", "") : ""},
          {"created_at", "2026-01-01T00:00:00Z"},
          {"message", {{"role", "assistant"}, {"content", script.content}}},
          {"done", true}};
      return ModelReply::json(out.dump());
    }
    if (call.method == "POST" && path == "/api/embed") {
      if (script.hold_embed) return ModelReply::held();
      auto body = nlohmann::ordered_json::parse(call.body, nullptr, false);
      nlohmann::ordered_json vectors = nlohmann::ordered_json::array();
      // One vector is made for each element of an input array; an input given as a plain string
      // yields an empty list.
      if (body.is_object() && body["input"].is_array()) {
        for (std::size_t i = 0; i < body["input"].size(); ++i) {
          nlohmann::ordered_json v = nlohmann::ordered_json::array();
          // Adding the index makes the vectors of different inputs differ: with dims 3, input 0
          // gets 0.5, 1.0, 1.5 and input 1 gets 1.5, 2.0, 2.5.
          for (int k = 0; k < script.dims; ++k) v.push_back(0.5 * (k + 1) + static_cast<double>(i));
          vectors.push_back(v);
        }
      }
      return ModelReply::json(nlohmann::ordered_json{
          {"model", body.value("model", "")},
          {"embeddings", vectors}}.dump());
    }
    return ModelReply::json(R"({"error": "not found"})", 404);
  };
}

// The checks run in a fixed order: path, redirect, hold, key, status, answer. A script that
// redirects or holds therefore does so even for a request without a key, and a missing key gives
// 401 whatever status the script sets.
ModelServer::Handler messages_handler(MessagesScript script) {
  return [script](const ModelCall& call) -> ModelReply {
    std::string path = call.target.substr(0, call.target.find('?'));
    if (call.method != "POST" || path != "/v1/messages")
      return ModelReply::json(
          R"({"type": "error", "error": {"type": "not_found_error", "message": "Not found"}})",
          404);
    if (!script.redirect_to.empty())
      return ModelReply::json(nlohmann::json{{"location", script.redirect_to}}.dump(), 307);
    if (script.hold) return ModelReply::held();
    // Either header will do, and its value is not compared with anything. To imitate a refused
    // key, the script sets a status other than 200.
    if (call.header("x-api-key").empty() && call.header("authorization").empty())
      return ModelReply::json(
          R"({"type": "error", "error": {"type": "authentication_error", "message": "x-api-key header is required"}})",
          401);
    if (script.status != 200)
      return ModelReply::json(
          R"({"type": "error", "error": {"type": "authentication_error", "message": "invalid x-api-key"}})",
          script.status);
    auto body = nlohmann::ordered_json::parse(call.body, nullptr, false);
    nlohmann::ordered_json out = {
        {"id", "msg_test"},
        {"type", "message"},
        {"role", "assistant"},
        {"model", body.is_object() ? body.value("model", "") : ""},
        {"content", nlohmann::ordered_json::array({{{"type", "text"}, {"text", script.text}}})},
        {"stop_reason", "end_turn"},
        {"stop_sequence", nullptr},
        {"usage", {{"input_tokens", 10}, {"output_tokens", 10}}}};
    return ModelReply::json(out.dump());
  };
}

}  // namespace zelto::testkit
