#include "port_wait.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace zelto::testkit {

namespace {

std::string read_port_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the process has ended: a child of ours is left a zombie its
// owner still reaps; another (a shell's background job) is gone.
bool ended(pid_t pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0)
    return info.si_pid == pid;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string wait_for_port(pid_t child, const std::filesystem::path& port_file) {
  for (;;) {
    std::string text = read_port_file(port_file);
    if (text.ends_with('\n')) return text.substr(0, text.size() - 1);
    if (ended(child)) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

}  // namespace zelto::testkit
