// A loopback port where nothing listens, held for as long as the object
// lives.
#pragma once

namespace zelto::testkit {

// Bound and never listened on: a connection to the port is refused, and no
// server another test starts beside this one can be given the port in the
// meantime, as it could be once a probed port is closed again.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace zelto::testkit
