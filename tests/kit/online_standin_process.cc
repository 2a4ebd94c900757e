#include "online_standin_process.h"

#include "port_wait.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelto::testkit {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

OnlineStandIn::OnlineStandIn(const fs::path& dir) : dir_(dir) {
  fs::create_directories(dir);
  const std::string script = std::string(ZELTO_SOURCE_DIR) + "/tests/kit/online_standin.py";
  std::vector<std::string> argv = {"/usr/bin/python3", script, dir.string()};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, (dir / "port").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&fa, 2, (dir / "stand-in-stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  int rc = posix_spawn(&pid_, argv[0].c_str(), &fa, nullptr, a.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start the Zelto Online stand-in");
  if (std::string port = wait_for_port(pid_, dir / "port"); !port.empty())
    base_ = "http://127.0.0.1:" + port;
  if (base_.empty())
    throw std::runtime_error("The Zelto Online stand-in did not start: " +
                             slurp(dir / "stand-in-stderr.txt"));
}

OnlineStandIn::~OnlineStandIn() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void OnlineStandIn::set_state(const nlohmann::ordered_json& state) const {
  std::ofstream(dir_ / "state.json.new") << state.dump();
  fs::rename(dir_ / "state.json.new", dir_ / "state.json");
}

std::vector<nlohmann::ordered_json> OnlineStandIn::requests() const {
  std::vector<nlohmann::ordered_json> out;
  std::istringstream lines(slurp(dir_ / "requests.jsonl"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) out.push_back(nlohmann::ordered_json::parse(line));
  return out;
}

}  // namespace zelto::testkit
