#include "checks_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "check_switches_kept.h"
#include "frame/engine_folders.h"

extern char** environ;

namespace zelto::bridge {

namespace {

// The audit's stop descriptor, as its process sees it.
constexpr int STOP_FD = 3;
// The audit gives a page five seconds to reach its boundary once told to
// stop, then ends itself; one that has not ended this long after it was
// told is ended here.
constexpr auto END_WAIT = std::chrono::seconds(15);
constexpr int POLL_MS = 100;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// What the audit writes: its lines on standard output go on to the job's
// own (so the run log has them, as it has the job's lines), its standard
// error is kept for the sentence of its end.
struct Output {
  int out = -1, err = -1;
  std::string line, said;

  // Takes one read of what the audit wrote, waiting up to `wait_ms` for
  // it, so that an audit that writes all the time still leaves the job its
  // turns to look at its stops; whether anything was read.
  bool take(int wait_ms) {
    pollfd p[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    if (::poll(p, 2, wait_ms) <= 0) return false;
    bool read_any = false;
    if ((p[0].revents & (POLLIN | POLLHUP)) && read_from(out, line)) {
      pass_lines();
      read_any = true;
    }
    if ((p[1].revents & (POLLIN | POLLHUP)) && read_from(err, said)) read_any = true;
    return read_any;
  }

  // Takes what is left once the audit ended; whatever a program it started
  // still holds open is not waited for.
  void drain() {
    while (take(0)) {
    }
  }

  // The rest of a last line without its line end.
  void finish() {
    if (!line.empty()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    line.clear();
  }

 private:
  static bool read_from(int& fd, std::string& into) {
    if (fd < 0) return false;
    char buf[8192];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0 || errno != EINTR) close_fd(fd);
      return false;
    }
    into.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  void pass_lines() {
    const std::size_t nl = line.rfind('\n');
    if (nl == std::string::npos) return;
    std::fwrite(line.data(), 1, nl + 1, stdout);
    std::fflush(stdout);
    line.erase(0, nl + 1);
  }
};

// The audit's last line of standard error (the sentence of its stop or
// failure); the lines before it go on to the job's standard error.
std::string last_sentence(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t nl = text.rfind('\n');
  if (nl == std::string::npos) return text;
  std::fprintf(stderr, "%s\n", text.substr(0, nl).c_str());
  std::fflush(stderr);
  return text.substr(nl + 1);
}

struct Audit {
  pid_t pid = -1;
  Output output;
  int stop = -1;  // the job's end of the audit's stop descriptor
  int error = 0;  // why it did not start
};

Audit start_audit(const std::filesystem::path& run) {
  std::vector<std::string> words = {
      (app_dir() / "bridge").string(), "-m", "zelto_checks", run.string(), "--stop-from",
      std::to_string(STOP_FD)};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2], err[2], stop[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {.error = errno};
  if (::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0) {
    const int why = errno;
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return {.error = why};
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_adddup2(&fa, stop[0], STOP_FD);
  // The job's signals reach the audit too (its process group): they stay
  // blocked until the audit has set them aside, so one sent while it
  // starts cannot end it.
  posix_spawnattr_t at;
  posix_spawnattr_init(&at);
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGTERM, SIGINT, SIGUSR1}) sigaddset(&held, sig);
  posix_spawnattr_setsigmask(&at, &held);
  posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK);
  Audit a;
  const int rc = posix_spawn(&a.pid, argv[0], &fa, &at, argv.data(), environ);
  posix_spawnattr_destroy(&at);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  ::close(err[1]);
  ::close(stop[0]);
  a.output.out = out[0];
  a.output.err = err[0];
  a.stop = stop[1];
  if (rc != 0) {
    a.error = rc;
    close_fd(a.output.out);
    close_fd(a.output.err);
    close_fd(a.stop);
    a.pid = -1;
  }
  return a;
}

// Tells the audit who stopped it, and that it is to stop.
void tell_stop(Job& job, Audit& a) {
  std::string who = job.stop_sentence();
  if (who.empty()) who = "by the user";
  who += "\n";
  [[maybe_unused]] ssize_t n = ::write(a.stop, who.data(), who.size());
  close_fd(a.stop);
}

AuditEnd outcome(int st, bool told, std::string said, const std::string& who) {
  if (WIFEXITED(st) && WEXITSTATUS(st) == 0) {
    if (!said.empty()) std::fprintf(stderr, "%s", said.c_str());
    return {0, ""};
  }
  std::string sentence = last_sentence(std::move(said));
  // The audit ends a stop by SIGTERM (or by its status, should the signal
  // not end it); SIGKILL is this job's, past END_WAIT.
  const bool ended_by_stop =
      (WIFSIGNALED(st) && (WTERMSIG(st) == SIGTERM || WTERMSIG(st) == SIGKILL)) ||
      (WIFEXITED(st) && WEXITSTATUS(st) == 128 + SIGTERM);
  if (told && ended_by_stop) {
    if (sentence.empty()) {
      sentence = "The checks were stopped " + who +
                 " before they ended; nothing of this audit was stored, and the findings of "
                 "an earlier audit are kept.";
    }
    return {3, sentence};
  }
  if (WIFSIGNALED(st)) {
    return {1, "The checks ended on the signal " + std::string(::strsignal(WTERMSIG(st))) +
                   " before they stored anything; run them again, and report it if it happens "
                   "again."};
  }
  if (sentence.empty()) {
    sentence = "The checks ended with status " + std::to_string(WEXITSTATUS(st)) +
               " before they stored anything; run them again.";
  }
  return {1, sentence};
}

}  // namespace

AuditEnd run_audit(Job& job, const std::filesystem::path& run, bool (*ends)(const Job&)) {
  keep_check_switches(job, run);
  Audit a = start_audit(run);
  if (a.pid < 0) {
    return {1, "The checks could not start (" + std::string(std::strerror(a.error)) +
                   "); check that Zelto is installed whole, then run the checks again."};
  }
  bool told = false;
  auto give_up_at = std::chrono::steady_clock::time_point::max();
  int st = 0;
  for (;;) {
    a.output.take(POLL_MS);
    if (::waitpid(a.pid, &st, WNOHANG) == a.pid) break;
    if (!told && ends(job)) {
      tell_stop(job, a);
      told = true;
      give_up_at = std::chrono::steady_clock::now() + END_WAIT;
    }
    if (std::chrono::steady_clock::now() >= give_up_at) {
      ::kill(a.pid, SIGKILL);
      ::waitpid(a.pid, &st, 0);
      break;
    }
  }
  a.output.drain();
  a.output.finish();
  close_fd(a.output.out);
  close_fd(a.output.err);
  close_fd(a.stop);
  const std::string who = told ? job.stop_sentence() : "";
  return outcome(st, told, std::move(a.output.said), who.empty() ? "by the user" : who);
}

}  // namespace zelto::bridge
