// A loopback site that answers with bytes written by hand, for answers the
// fixture server's HTTP library cannot send: bytes that are no HTTP/1
// answer, a status line of a megabyte, a body past the client's cap made
// as it is sent, a body that trickles until the client gives up. Each
// connection is answered once and closed, unless the site keeps its
// connections open (RawAnswers::KeepAlive, as most servers do): then each
// answer says "Connection: keep-alive" and the next request of the
// connection is read and answered in turn.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelto::testkit {

// What one request gets: `head` as it stands, then `filler` bytes of 'x';
// or, with trickle_ms above 0, one 'x' every trickle_ms milliseconds after
// the head until the client gives up and closes the connection. With
// head_after_ms above 0 nothing is sent for that long, or at all when the
// client gives up and closes the connection first (a site slower than the
// client's timeout).
struct RawAnswer {
  std::string head;
  std::uint64_t filler = 0;
  int trickle_ms = 0;
  int head_after_ms = 0;
};

// A plain HTTP/1.1 answer with Content-Length and Connection: close.
RawAnswer raw_http(int status, const std::string& content_type, const std::string& body,
                   const std::string& more_headers = "");

class RawAnswers {
 public:
  // `answer` is asked for the request target of each request ("/a?b").
  enum class Connections { Close, KeepAlive };
  explicit RawAnswers(std::function<RawAnswer(const std::string& target)> answer,
                      Connections connections = Connections::Close);
  ~RawAnswers();
  RawAnswers(const RawAnswers&) = delete;
  RawAnswers& operator=(const RawAnswers&) = delete;

  std::string origin() const;  // "http://127.0.0.1:<port>"
  std::string url(const std::string& target) const { return origin() + target; }
  // How many requests asked for this target so far.
  int asked(const std::string& target) const;
  // How many requests, and how many connections, the site had so far.
  int requests() const;
  int connections() const;

 private:
  void accept_all();
  void answer(int socket);
  // Answers one request of the connection; false once it is to be closed.
  bool answer_one(int socket, std::string& pending);
  bool wait_for_close(int socket, int ms);

  std::function<RawAnswer(const std::string&)> answer_;
  bool keep_alive_ = false;
  int opened_ = 0;
  std::vector<int> open_;  // the connections being answered, cut when the site stops
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread accepter_;
  mutable std::mutex mutex_;
  std::vector<std::thread> answering_;
  std::map<std::string, int> asked_;
};

}  // namespace zelto::testkit
