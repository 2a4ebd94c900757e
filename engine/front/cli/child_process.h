// Starting the engine host as a child of the command.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zelto::cli {

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of its standard output (and, for a job, standard error)
  int err = -1;  // read end of its standard error (requests only)
};

// The engine host with `words`, in the engine folder, with this command's
// environment; a job gets its standard input, a request none (/dev/null). A job gets a new session
// and one pipe for both outputs; a request two pipes. SIGPIPE, SIGINT and SIGTERM start with their
// default actions and no signal is blocked in the child.
Child spawn_engine(const std::vector<std::string>& words, bool job);

// The exit status; -N for a child ended by signal N.
int wait_status(pid_t pid);

}  // namespace zelto::cli
