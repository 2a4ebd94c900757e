// `zelto mcp`: this process becomes the MCP server (the engine host
// running the MCP module's command line in its default mode, over standard
// input and output), with the same process id, environment, folder and
// streams.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "commands.h"

namespace zelto::cli {

void cmd_mcp(const Args&) {
  std::filesystem::path module = bridge_path().parent_path() / "libzelto_mcp.so";
  if (!std::filesystem::exists(module)) {
    die("the MCP server is not part of this engine yet (no " + module.string() +
        "); update Zelto to use `zelto mcp`");
  }
  out().flush();
  std::signal(SIGPIPE, SIG_DFL);
  std::string bridge = bridge_path().string();
  std::string m = "-m", name = "zelto_mcp";
  char* argv[] = {bridge.data(), m.data(), name.data(), nullptr};
  ::execv(bridge.c_str(), argv);
  die("the MCP server could not be started (" + std::string(std::strerror(errno)) + ")");
}

}  // namespace zelto::cli
