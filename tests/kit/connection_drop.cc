#include "connection_drop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zelto::testkit {
namespace {

int port_of(const sockaddr_storage& addr) {
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
  if (addr.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
  return -1;
}

bool has_ports(int fd, int local_port, int peer_port) {
  sockaddr_storage local{}, peer{};
  socklen_t len = sizeof local;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) return false;
  len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
  return port_of(local) == local_port && port_of(peer) == peer_port;
}

int find_socket(int local_port, int peer_port) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::string name = entry.path().filename().string();
    char* end = nullptr;
    long fd = std::strtol(name.c_str(), &end, 10);
    if (end == name.c_str() || *end != '\0') continue;
    if (has_ports(static_cast<int>(fd), local_port, peer_port)) return static_cast<int>(fd);
  }
  return -1;
}

}  // namespace

void drop_connection(int local_port, int peer_port, Drop how) {
  int fd = find_socket(local_port, peer_port);
  if (fd < 0 || how == Drop::None) return;
  if (how == Drop::Close) {
    shutdown(fd, SHUT_RDWR);
    return;
  }
  // A zero linger time makes the last close send RST instead of FIN; dup2
  // is that last close, and leaves the number on a harmless socket.
  linger no_linger{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
  int spare = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (spare < 0) {
    shutdown(fd, SHUT_RDWR);
    return;
  }
  dup2(spare, fd);
  close(spare);
}

}  // namespace zelto::testkit
