// Child processes of the shell: every engine request and job is one
// program started with posix_spawn, its words passed as separate arguments
// (no shell ever reads them), its output read through pipes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelto::shell {

using Words = std::vector<std::string>;

// A process not yet started. `env` is the whole environment ("NAME=value").
struct ProcessSpec {
  std::filesystem::path program;
  Words args;  // after the program name
  std::filesystem::path cwd;
  std::vector<std::string> env;
  bool stdin_pipe = false;  // false: the null device
  bool new_group = false;   // lead a new process group
};

// A started process with the shell's ends of its pipes (-1 when absent).
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
};

// Starts the process. Throws SpawnError carrying the system's description
// ("No such file or directory") when it cannot be started.
Child spawn(const ProcessSpec& spec);

class SpawnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a waited-for process ended.
struct Exit {
  bool waited = false;  // false: waitpid failed
  bool exited = false;  // ended normally (not by a signal)
  int status = -1;      // exit status when exited
  int signal = 0;       // signal number when killed
  bool ok() const { return waited && exited && status == 0; }
};

Exit wait_for(pid_t pid);

// Everything a process printed, and how it ended.
struct Finished {
  std::string out, err;
  Exit exit;
};

// Writes `input` to the child's stdin on a thread of its own (when the
// child has a stdin pipe) while both output pipes are drained, then waits.
// Throws std::system_error when the pipes cannot be read.
Finished collect(Child child, const std::string& input = "");

// How a relayed process ended: its error stream, its exit, and whether the
// reader of its output went away first (the process was then ended).
struct Relayed {
  std::string err;
  Exit exit;
  bool reader_gone = false;
};

// Copies the child's standard output into `sink` as it comes, never more
// than a pipe's worth ahead of the reader there (a slow reader slows the
// child), keeps its error stream, and waits for it. When the reader of
// `sink` has gone, the child is ended with SIGTERM. `sink` stays open.
Relayed relay(Child child, int sink);

// Reads a pipe line by line through an 8192-byte buffer: the line feed, and
// a carriage return before it, are removed; a last line without a line feed
// counts. Reading stops at the end, at a read error, or before the first
// line that is not valid UTF-8. `each` is called for every line in order.
// Closes the descriptor.
void read_lines(int fd, const std::function<void(std::string&&)>& each);

// The current environment as "NAME=value" entries.
std::vector<std::string> current_environment();

}  // namespace zelto::shell
