// Runs a short-lived helper program (xdg-user-dir, secret-tool…) directly,
// without a shell: optional text on its standard input, its standard output
// and standard error captured, and a time limit after which it is killed.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::paths {

struct ChildResult {
  int status = 0;  // exit status; 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

// `program` is a path; `args` are the arguments after the program name.
// Without `input` the child's standard input is /dev/null. Gives nullopt
// when the program cannot be started or does not end within `limit` (it is
// then killed and reaped).
std::optional<ChildResult> run_child(const std::string& program,
                                     const std::vector<std::string>& args,
                                     std::optional<std::string_view> input,
                                     std::chrono::milliseconds limit);

}  // namespace zelto::paths
