/*
 * Starts a Python script that writes to a database, waits until the script reports that it holds
 * its transaction, and then kills it. The script's output and errors share one pipe, which serves
 * both as the signal to go on and as the text of the exception when the write failed.
 */
#include "killed_writer.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zelto::testkit {

namespace {

const char* const kScript = ZELTO_SOURCE_DIR "/tests/kit/hold_write.py";

}  // namespace

void kill_inside_a_write(const std::filesystem::path& db, const std::string& statements) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error(std::strerror(errno));
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::strerror(errno));
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl("/usr/bin/python3", "python3", kScript, db.c_str(), statements.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // Its first line: "holding", or what went wrong until it ended.
  std::string said;
  char buffer[512];
  // A read may return part of the line, so the pieces are joined before each search. If the child
  // ends early, the read returns 0 and the loop stops.
  while (said.find("holding\n") == std::string::npos) {
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Tested only after the kill and the wait, so the child is gone and reaped on the failing path
  // too.
  if (said.find("holding\n") == std::string::npos) {
    throw std::runtime_error("The writer of " + db.string() + " could not hold its write: " + said);
  }
}

}  // namespace zelto::testkit
