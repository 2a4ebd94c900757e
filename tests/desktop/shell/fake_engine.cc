/*
 * Gives the shell tests an engine they can script and a sink they can wait on. FakeEngine writes a
 * bash host into a temporary folder, and bridge() turns words into process descriptions for it;
 * RecordingSink stores emitted events under one mutex and wakes waiting tests.
 */
#include "fake_engine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace zelto::shell::testing {

FakeEngine::FakeEngine(const std::string& script) {
  std::string pattern = (fs::temp_directory_path() / "zelto-shell-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
  root_ = ::mkdtemp(pattern.data());
  dir_ = root_ / "engine";
  data_ = root_ / "data";
  fs::create_directories(dir_ / "app");
  fs::create_directories(data_);
  write_host(script);
}

FakeEngine::~FakeEngine() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void FakeEngine::write_host(const std::string& script) {
  fs::path host = dir_ / "app" / "bridge";
  fs::path temp = host.string() + ".new";
  {
    // The inner scope closes the stream, so the whole script is written before the rename puts it
    // in place; a reader never finds half a script.
    std::ofstream out(temp, std::ios::binary);
    out << "#!/bin/bash\n" << script << "\n";
  }
  ::chmod(temp.c_str(), 0755);
  fs::rename(temp, host);
}

Engine FakeEngine::engine() const {
  Engine e;
  e.dir = dir_;
  e.host = dir_ / "app" / "bridge";
  return e;
}

BridgeFn FakeEngine::bridge() const {
  Engine e = engine();
  std::string data = data_.string();
  // Captures copies, so the function does not refer back to this object, though the folder it
  // names goes with the FakeEngine.
  return [e, data](Words words) {
    auto env = current_environment();
    env.push_back("ZELTO_DATA=" + data);
    return shell::bridge(e, std::move(words), env);
  };
}

void RecordingSink::emit(const std::string& event, std::string payload_json) {
  std::lock_guard<std::mutex> hold(mu_);
  events_.push_back({event, nlohmann::json::parse(payload_json)});
  cv_.notify_all();
}

bool RecordingSink::wait_for(const std::function<bool(const Event&)>& match,
                             std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(mu_);
  // Scans from the first event, so one that arrived before the call counts. match runs with mu_
  // held and must not call this sink.
  return cv_.wait_for(hold, timeout, [&] {
    for (const auto& e : events_)
      if (match(e)) return true;
    return false;
  });
}

bool RecordingSink::wait_end(std::uint64_t id, std::chrono::milliseconds timeout) {
  return wait_for([id](const Event& e) { return e.name == "job-end" && e.payload["id"] == id; },
                  timeout);
}

nlohmann::json RecordingSink::end_of(std::uint64_t id) {
  std::lock_guard<std::mutex> hold(mu_);
  for (const auto& e : events_)
    if (e.name == "job-end" && e.payload["id"] == id) return e.payload;
  // Becomes a JSON null when the job has no recorded end.
  return nullptr;
}

std::vector<std::string> RecordingSink::lines_of(std::uint64_t id) {
  std::lock_guard<std::mutex> hold(mu_);
  std::vector<std::string> out;
  for (const auto& e : events_)
    if (e.name == "job-line" && e.payload["id"] == id) out.push_back(e.payload["line"]);
  return out;
}

std::vector<Event> RecordingSink::events() {
  std::lock_guard<std::mutex> hold(mu_);
  return events_;
}

bool eventually(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  auto until = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < until) {
    if (cond()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last check, so a zero timeout still tests cond once.
  return cond();
}

char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return '?';
  // The name in parentheses may itself contain ')', so the last one counts: in "42 (a) b) S 1" the
  // state is S, two characters on.
  auto close = stat.rfind(')');
  return stat[close + 2];
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace zelto::shell::testing
