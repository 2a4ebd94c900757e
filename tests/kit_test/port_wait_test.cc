// The wait for a child's port file: it ends on the port, or on the child's
// end without one, and never on a clock a loaded machine outruns.
#include "port_wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_folder.h"

namespace zelto::testkit {
namespace {

namespace fs = std::filesystem;

// A shell child running script, its pid.
pid_t start_shell(const std::string& script) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", script.c_str(), nullptr);
    ::_exit(127);
  }
  return pid;
}

struct Case {
  const char* name;
  const char* script;  // %s: the port file
  const char* port;    // what the wait gives
};

TEST(PortWait, GivesThePortOrNothingOnceTheChildEnds) {
  const Case cases[] = {
      {"writes at once", "printf '41791\\n' > %s; exec sleep 30", "41791"},
      // Six seconds: past the fixed waits this replaced.
      {"writes after a slow start",
       "sleep 6; printf '5000\\n' > %s.tmp; mv %s.tmp %s; exec sleep 30", "5000"},
      {"writes half a line, then ends", "printf '12' > %s", ""},
      {"ends without writing", "exit 3", ""},
  };
  const fs::path dir = scratch_folder("kit-port-wait", "cases");
  for (const Case& c : cases) {
    const fs::path file = dir / (std::string(c.name) + ".port");
    std::string script = c.script;
    for (auto at = script.find("%s"); at != std::string::npos; at = script.find("%s"))
      script.replace(at, 2, "'" + file.string() + "'");
    const pid_t child = start_shell(script);
    EXPECT_EQ(wait_for_port(child, file), c.port) << c.name;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

}  // namespace
}  // namespace zelto::testkit
