// The Google stand-in (google_standin.py) started for one test: TLS on
// 127.0.0.1 with a test CA of its own, every request logged; stopped by its
// process id when the object goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zelto::testkit {

class GoogleStandIn {
 public:
  // Starts the stand-in writing into dir, with its command-line options.
  explicit GoogleStandIn(const std::filesystem::path& dir, std::vector<std::string> options = {});
  ~GoogleStandIn();
  GoogleStandIn(const GoogleStandIn&) = delete;
  GoogleStandIn& operator=(const GoogleStandIn&) = delete;

  const std::string& base() const { return base_; }  // "https://127.0.0.1:<port>"
  std::filesystem::path ca() const { return dir_ / "ca.pem"; }
  // Every request so far, in order, as the stand-in logged it.
  std::vector<nlohmann::ordered_json> requests() const;

 private:
  std::filesystem::path dir_;
  std::string base_;
  pid_t pid_ = -1;
};

// Points every outside address of the engine (ZELTO_ENDPOINT_<NAME>) at a
// closed loopback port, so a test that forgets one never leaves the machine.
void loopback_only_endpoints();

// Runs `argv` with exactly the environment `env` (nothing inherited), its
// standard output and error captured; waits for it.
struct Finished {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};
Finished run_with_env(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::filesystem::path& scratch);

}  // namespace zelto::testkit
