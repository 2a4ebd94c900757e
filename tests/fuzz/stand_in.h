// A loopback stand-in of an outside service for the harnesses of the
// readers of its answers: every request, whatever its method and path, gets
// the status and body last set, so the reader under test reads the fuzzer's
// bytes as the service's answer. It serves on 127.0.0.1 until the process
// ends.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zelto::fuzzing {

class StandIn {
 public:
  StandIn() {
    auto reply = [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      res.status = status_;
      for (const auto& [name, value] : headers_) res.set_header(name, value);
      res.set_content(body_, type_);
    };
    server_.Get(".*", reply);
    server_.Post(".*", reply);
    server_.Put(".*", reply);
    server_.Patch(".*", reply);
    server_.Delete(".*", reply);
    port_ = server_.bind_to_any_port("127.0.0.1");
    // Bound and listening already: a request before the thread runs waits
    // in the socket's queue.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    thread_.detach();
  }

  // The one stand-in of the process, made on first use and never ended.
  static StandIn& shared() {
    static StandIn* s = new StandIn();
    return *s;
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void answer(int status, std::string_view body, std::string type = "application/json") {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_.assign(body);
    type_ = std::move(type);
    headers_.clear();
  }

  // A header field of every answer until the next answer() call.
  void header(std::string name, std::string value) {
    std::lock_guard<std::mutex> lock(mutex_);
    headers_.emplace_back(std::move(name), std::move(value));
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  int status_ = 200;
  std::string body_;
  std::string type_ = "application/json";
  std::vector<std::pair<std::string, std::string>> headers_;
};

// The status an input's byte picks: mostly success, now and then an error
// status the readers word for the user. None a client tries again after a
// pause (429, 5xx), so no input waits out a retry.
inline int status_of(std::uint8_t byte) {
  constexpr int STATUSES[] = {200, 200, 200, 200, 201, 204, 400, 401, 403, 404};
  return STATUSES[byte % (sizeof STATUSES / sizeof STATUSES[0])];
}

}  // namespace zelto::fuzzing
