// The MCP server as an assistant starts it: "bridge -m zelto_mcp ..." from
// the build's engine folder, talked to over its standard input and output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace zelto::mcp_test {

// One run of the command line to its end.
struct Ran {
  int status = 0;
  std::string out, err;
};
Ran run_mcp(const std::vector<std::string>& args, const std::string& input,
            const std::vector<std::string>& env = {});

// A serve session: lines in, lines out.
class ServerProcess {
 public:
  // env: "NAME=value" entries put over this process's environment.
  // prefix: words run before the engine host (setpriv ... to run as another user).
  explicit ServerProcess(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {},
                         const std::vector<std::string>& prefix = {});
  ~ServerProcess();
  void send_line(const std::string& line);
  void send(const Json& message);
  // The next message, or nullopt when none comes within `seconds`.
  std::optional<Json> next(double seconds = 20);
  // The next message that is not a notification.
  std::optional<Json> next_reply(double seconds = 20);
  Json request(const std::string& method, const Json& params, int id);
  void initialize(const std::string& version = "2025-06-18");
  void close_input();
  // Closes the reading end of the server's output, as a client that went
  // away does.
  void close_output();
  int wait();  // exit status
  // Whether the server exits within `seconds`, waited on as its exit event
  // (a pidfd), the bound only for a server that never does; it is then
  // still running and ended by the destructor.
  bool exits_within(double seconds);

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
};

}  // namespace zelto::mcp_test
