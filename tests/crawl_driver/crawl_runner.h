// Runs the engine host as a child process (a crawl through "-m zelto_crawl"
// or a crawl job) and reads its standard output line by line, so a test can
// signal it at a chosen moment.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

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
// A fresh, empty folder for one test, removed when the test process ends.
std::filesystem::path scratch(const std::string& name);

}  // namespace crawltest
