// Runs the engine host as a child process (a crawl through "-m zelto_crawl"
// or a crawl job) and reads its standard output line by line, so a test can
// signal it at a chosen moment.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fixture_server.h"

namespace crawltest {

struct Ran {
  int status = -1;                 // exit status, or 128 + signal
  std::vector<std::string> lines;  // standard output
  std::string err;                 // standard error

  bool has(const std::string& prefix) const;
  std::vector<std::string> starting(const std::string& prefix) const;
};

// on_line gets each line and the child's pid; it may signal the child.
using OnLine = std::function<void(const std::string& line, pid_t pid)>;

Ran run_bridge(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}, const OnLine& on_line = {});

std::filesystem::path bridge_path();
std::filesystem::path demo_site();
// Lets a server answer its first `free` requests (of those whose path
// starts with `prefix`) and holds every later one until open() (or, should a
// test go wrong, 30 seconds), so a crawl at full speed can be signalled at a
// chosen point. It must outlive the server.
class Gate {
 public:
  explicit Gate(int free, std::string prefix = "") { arm(free, std::move(prefix)); }
  ~Gate() { open(); }
  // Closes the gate again, counting afresh.
  void arm(int free, std::string prefix = "");
  void open();
  // For ServerOptions::before.
  std::function<void(const zelto::testkit::RecordedRequest&)> hook();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  std::string prefix_;
  int free_ = 0;
  int seen_ = 0;
  bool open_ = false;
};

// A fresh, empty folder for one test, removed when the test process ends.
std::filesystem::path scratch(const std::string& name);

}  // namespace crawltest
