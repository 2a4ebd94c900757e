// The stand-ins the Cloudflare tests share: R2 on 127.0.0.1, checking every
// signature with botocore (r2_standin.py), and the API v4 (a fixture server
// whose address ZELTO_CF_API names for the whole test binary, as the module
// reads it once).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../../folders/paths/scratch.h"
#include "../../kit/fixture_server.h"
#include "core/files.h"
#include "core/json.h"

extern char** environ;

namespace zelto::cloudflare {

using zelto::testing::ScratchDir;

inline testkit::Answer json_answer(const std::string& body, int status = 200) {
  testkit::Answer a = testkit::Answer::html(body, status);
  a.content_type = "application/json";
  return a;
}

inline testkit::FixtureServer& api_standin() {
  static testkit::FixtureServer server;
  static bool set = [] {
    setenv("ZELTO_CF_API", (server.origin() + "/client/v4").c_str(), 1);
    return true;
  }();
  (void)set;
  return server;
}

inline bool have_botocore() {
  return std::system("/usr/bin/python3 -c 'import botocore' >/dev/null 2>&1") == 0;
}

class StandIn {
 public:
  StandIn(const ScratchDir& dir, const std::string& key_id, const std::string& secret,
          const std::string& objects = "")
      : log_(dir / "requests.jsonl") {
    auto port_file = (dir / "port").string(), log = log_.string();
    std::string script = std::string(ZELTO_TEST_DATA) + "/r2_standin.py";
    std::vector<std::string> args = {
        "/usr/bin/python3", script, "--port-file", port_file, "--log", log,
        "--key-id",         key_id, "--secret",    secret};
    if (!objects.empty()) args.insert(args.end(), {"--objects", objects});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ);
    for (int i = 0; i < 200 && !std::filesystem::exists(port_file); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string text;
    if (try_read_file(port_file, text)) origin_ = "http://127.0.0.1:" + text;
  }
  ~StandIn() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& origin() const { return origin_; }
  std::vector<Json> requests() const {
    std::vector<Json> out;
    std::string text;
    try_read_file(log_, text);
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
      out.push_back(loads(text.substr(at, nl - at)));
    return out;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  std::string origin_;
};

}  // namespace zelto::cloudflare
