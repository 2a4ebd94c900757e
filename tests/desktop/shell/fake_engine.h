// A fake engine folder in a fresh temporary folder: app/bridge is a shell
// script written by the test, and events are recorded as they arrive.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/engine.h"
#include "shell/engine_request.h"
#include "shell/events.h"

namespace zelto::shell::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FakeEngine {
 public:
  // `script` is the body of app/bridge (a bash script; "$@" are the words).
  explicit FakeEngine(const std::string& script = "");
  ~FakeEngine();
  void write_host(const std::string& script);
  const fs::path& root() const { return root_; }
  const fs::path& dir() const { return dir_; }
  const fs::path& data() const { return data_; }
  // The development layout with ZELTO_DATA pointing at data().
  Engine engine() const;
  BridgeFn bridge() const;

 private:
  fs::path root_, dir_, data_;
};

struct Event {
  std::string name;
  nlohmann::json payload;
};

class RecordingSink : public EventSink {
 public:
  void emit(const std::string& event, std::string payload_json) override;
  // Waits until `match` holds for some event; false on time-out.
  bool wait_for(const std::function<bool(const Event&)>& match,
                std::chrono::milliseconds timeout = 10s);
  bool wait_end(std::uint64_t id, std::chrono::milliseconds timeout = 10s);
  nlohmann::json end_of(std::uint64_t id);
  std::vector<std::string> lines_of(std::uint64_t id);
  std::vector<Event> events();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// Polls `cond` every 20 ms; false on time-out.
bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 10s);

// The state letter of a process from /proc ('T' stopped, 'S' sleeping...).
char process_state(pid_t pid);

std::string read_text(const fs::path& path);

}  // namespace zelto::shell::testing
