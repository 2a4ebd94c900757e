// Runs a crawl (the engine host with "-m zelto_crawl") as a job of its own
// process group, as the shell does, optionally on a virtual display
// (xvfb-run), and reads its output line by line so a test can act on a line.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace chrometest {

struct Ran {
  int status = -1;  // exit status, or 128 + signal
  std::vector<std::string> lines;
  std::string err;
  bool has(const std::string& prefix) const;
  std::vector<std::string> starting(const std::string& prefix) const;
};

struct JobOptions {
  std::vector<std::string> args;           // after the engine host's path
  std::map<std::string, std::string> env;  // added to (or replacing) the test's
  bool display = false;                    // under xvfb-run; else no display at all
  // Each line with the job's process group (the engine host's pid).
  std::function<void(const std::string& line, pid_t group)> on_line;
};

Ran run_job(const JobOptions& options);

std::filesystem::path scratch(const std::string& name);

// The processes whose group is `group`, and the state letter of one.
std::vector<int> group_members(int group);
char state_of(int pid);
// The process group of the browser below the engine host `engine`: the
// group led by a child of the engine's automation program; 0 when none.
int browser_group(int engine);
// The first child of `parent` whose command name is `name`; 0 when none.
int child_named(int parent, const std::string& name);

}  // namespace chrometest
