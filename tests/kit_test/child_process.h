// Runs one of the project's programs as a child for the kit's tests, its
// output going to files in a fresh temporary folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zelto::testkit {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args);
  ~ChildProcess();  // kills the child if it still runs
  void signal(int sig) const;
  // Waits up to timeout seconds; the exit status, or -1 on timeout (the child
  // is then killed), or 128 + signal when a signal ended it.
  int wait(double timeout_seconds);
  std::string out() const;  // what it printed on stdout so far
  std::string err() const;

 private:
  TempFolder folder_;
  pid_t pid_ = -1;
};

// Runs to the end (at most timeout seconds) and gives the status.
struct Finished {
  int status;
  std::string out, err;
};
Finished run_to_end(const std::string& program, const std::vector<std::string>& args,
                    double timeout_seconds = 60);

}  // namespace zelto::testkit
