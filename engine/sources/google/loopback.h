// The loopback page that receives Google's answer (RFC 8252 §7.3): one
// listening socket on 127.0.0.1 with a port the system chooses, served on
// the caller's thread with poll(), one connection at a time.
#pragma once

#include <map>
#include <string>

namespace zelto::google {

class Loopback {
 public:
  Loopback();  // binds 127.0.0.1:0; throws zelto::Error when it cannot
  ~Loopback();
  Loopback(const Loopback&) = delete;
  Loopback& operator=(const Loopback&) = delete;

  int port() const { return port_; }

  // Serves requests until one carries `code` or `error` with the expected
  // `state`, or `seconds` pass. Gives that request's parameters, or an
  // empty map when no answer came. Requests without code and error get
  // 404; an answer with another state gets 400 and the wait goes on.
  std::map<std::string, std::string> wait_for(const std::string& state, double seconds);

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace zelto::google
