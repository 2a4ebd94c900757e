// Runs the real engine host (build/engine/app/bridge) the way the desktop
// shell does: its own process group, ZELTO_DATA and ZELTO_RUNS set, stdout
// and stderr piped and read line by line while it runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelto::testing {

using Words = std::vector<std::string>;
using namespace std::chrono_literals;

struct Answer {
  int status = -1;  // exit status, or -signal
  std::string out, err;
};

class JobProcess {
 public:
  // program: the engine host to run; empty for the build's own.
  JobProcess(const Words& words, const std::map<std::string, std::string>& env,
             const std::string& input, const std::string& program = "");
  ~JobProcess();

  pid_t pid() const { return pid_; }
  // Waits until a stdout line satisfies `match`; returns it, or nullopt on
  // time-out or once the job's output ends. The default times here and in
  // finish() are hang guards, not measures: a job on a busy machine takes
  // many times what it takes alone.
  std::optional<std::string> wait_line(const std::function<bool(const std::string&)>& match,
                                       std::chrono::milliseconds timeout = 120s);
  std::optional<std::string> wait_prefix(const std::string& prefix,
                                         std::chrono::milliseconds timeout = 120s);
  // Signals the whole process group.
  void signal(int sig) const;
  // Ends a test job the way a user does: a stop, then a second one once its
  // checks have begun.
  Answer stop();
  // Waits for the end (at most `timeout`, then kills the group).
  Answer finish(std::chrono::milliseconds timeout = 600s);
  std::vector<std::string> out_lines();

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1, err_fd_ = -1;
  std::thread out_reader_, err_reader_, feeder_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> lines_;
  std::string out_, err_;
  bool out_done_ = false;
  bool finished_ = false;
  Answer answer_;
};

// A data folder, a runs folder, a home and its base folders in a fresh
// temporary folder; the engine inherits no HOME, XDG_* or ZELTO_* variable.
class Engine {
 public:
  Engine();
  ~Engine();
  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& data() const { return data_; }
  const std::filesystem::path& runs() const { return runs_; }
  std::map<std::string, std::string>& env() { return env_; }
  // Runs this engine host in place of the build's own (a copy of the
  // engine folder).
  void use_program(std::string program) { program_ = std::move(program); }

  // Runs a request to its end.
  Answer run(const Words& words, const std::string& input = "");
  // Starts a job in its own process group.
  std::unique_ptr<JobProcess> start(const Words& words);

  static std::string bridge_path();

 private:
  std::filesystem::path root_, data_, runs_;
  std::map<std::string, std::string> env_;
  std::string program_;
};

// Lines of a file ("" when missing).
std::vector<std::string> file_lines(const std::filesystem::path& path);
std::string file_text(const std::filesystem::path& path);

}  // namespace zelto::testing
