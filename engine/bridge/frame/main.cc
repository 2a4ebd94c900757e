// The engine host: every request and job of the window, the terminal
// command and the MCP server runs in one process of this program.
#include <cstdio>

#include "dispatch.h"

int main(int argc, char** argv) {
  zelto::bridge::Words words(argv + 1, argv + argc);
  int status = zelto::bridge::dispatch(std::move(words));
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}
