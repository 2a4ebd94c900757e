#include "child_step.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/json_parse.h"
#include "core/sqlite.h"

extern char** environ;

namespace zelto::bridge {

namespace {

double monotonic_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Ends the step's process: TERM lets it record how far it got.
int end_child(pid_t pid, double wait_s) {
  ::kill(pid, SIGTERM);
  const double until = monotonic_s() + wait_s;
  int st = 0;
  while (monotonic_s() < until) {
    if (::waitpid(pid, &st, WNOHANG) == pid) return st;
    ::usleep(20000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &st, 0);
  return st;
}

// Keeps a step ended as stuck in the crawl's settings ("stalled": each such
// step by its word with the minutes it had made no progress), so that every
// reader of the crawl tells it and a resume runs the step again.
void keep_stall(Job& job, const char* word, long long minutes) {
  try {
    sql::Db db(job.run_dir() / "crawl.sqlite", {.create = false});
    auto row = db.query_one("SELECT value FROM settings WHERE key='stalled'");
    Json list = row && !(*row)[0].is_null() ? try_parse_json((*row)[0].as_text()) : Json();
    if (!list.is_array()) list = Json::array();
    list.push_back({{"step", word}, {"minutes", minutes}});
    db.execute("INSERT OR REPLACE INTO settings VALUES('stalled', ?)", {dumps(list)});
    db.commit();
  } catch (const std::exception& e) {
    job.note(std::string("That the ") + word +
             " step was stuck could not be kept in the crawl, so its screens do not say it: " +
             e.what());
  }
}

}  // namespace

std::string stopped_step_why(Job& job) {
  switch (job.stop_kind()) {
    case StopKind::Later:
    case StopKind::Quitting:
      return "paused by the user; Resume goes on with what it had left";
    case StopKind::Orphaned:
      return "the zelto command that started the job ended; Resume goes on with what it had left";
    case StopKind::User:
    case StopKind::None:
      break;
  }
  return "stopped by the user; the checks run without what it had left";
}

std::string run_child_step(Job& job, const std::vector<std::string>& words, const ChildStep& s) {
  std::vector<std::string> owned = words;
  std::vector<char*> argv;
  for (auto& w : owned) argv.push_back(w.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    job.tag("@NOTE",
            {s.note_key, std::string(s.what) + " could not start: no pipe for its output."});
    return "failed";
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    job.tag("@NOTE", {s.note_key, std::string(s.what) + " could not start."});
    return "failed";
  }
  // A stop asked while the step runs reaches its process too (the job's
  // group): it ends, and that is the user's stop, not a failure.
  const int stops_before = job.stops();
  std::string pending, last;
  double moved = monotonic_s();
  std::string outcome;
  bool open = true;
  while (open) {
    pollfd p{out[0], POLLIN, 0};
    int r = ::poll(&p, 1, 200);
    if (r > 0) {
      char buf[8192];
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) {
        open = false;
      } else {
        pending.append(buf, static_cast<std::size_t>(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
          std::string line = pending.substr(0, nl);
          pending.erase(0, nl + 1);
          if (!(s.answer_kept_out && line.starts_with('{'))) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
          }
          if (!line.empty()) last = line;
          moved = monotonic_s();
        }
      }
    }
    if (!open) break;
    if (job.next_requested()) {
      job.take_next();
      end_child(pid, 5);
      job.tag("@SKIPPED", {s.name, "by the user"});
      outcome = "skipped";
      break;
    }
    if (monotonic_s() - moved >= s.stall_s) {
      end_child(pid, 5);
      long long m = static_cast<long long>(s.stall_s / 60 + 0.5);
      job.tag("@STALL", {s.stall_word, std::to_string(m), last});
      keep_stall(job, s.stall_word, std::max(1LL, m));
      outcome = "stalled";
      break;
    }
  }
  ::close(out[0]);
  if (!outcome.empty()) return outcome;
  int st = 0;
  ::waitpid(pid, &st, 0);
  // A step's process keeps what it did and ends well on a stop (the render
  // job exits 0 once it recorded how far it got): a stop that came while it
  // ran is a stop, whatever its exit status.
  if (job.stops() > stops_before) {
    job.tag("@SKIPPED", {s.name, stopped_step_why(job)});
    return "stopped";
  }
  if (WIFEXITED(st) && WEXITSTATUS(st) == 0) return "done";
  const std::string leaves = s.failure_leaves ? s.failure_leaves() : "the checks run without it";
  job.tag("@NOTE", {s.note_key, std::string(s.what) + " ended with an error; " + leaves + "."});
  return "failed";
}

}  // namespace zelto::bridge
