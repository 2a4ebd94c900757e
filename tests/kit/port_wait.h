// The port a child process writes to its port file once it listens.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace zelto::testkit {

// The port child wrote to port_file (a whole line: "41791\n"), waited for
// as long as the child lives however slow a loaded machine makes its
// start; "" once the child has ended without writing one. The child is
// left to its owner to reap.
std::string wait_for_port(pid_t child, const std::filesystem::path& port_file);

}  // namespace zelto::testkit
