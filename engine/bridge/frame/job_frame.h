// The job frame: what every job kind of the engine host runs inside.
//
// A job is one engine process that reports progress on standard output and
// is steered by signals to its process group. The frame, for every kind:
//   - starts the run log before anything is printed, so every line of the
//     job reaches <run>/crawl.log once the run folder is known;
//   - opens the run folder on the kind's request (open_run): creates it in
//     the runs folder, writes job.json (pid, pgid, started, kind, host, run,
//     by, scheduled, slot) atomically, attaches the run log and prints
//     "@RUN <run>" as the job's first output line;
//   - announces steps ("STEP i/n text") and records each in phase.json;
//   - turns signals into flags the kind polls: TERM asks for a safe stop
//     (the kind ends its stage, keeps what it has and runs its checks), a
//     TERM once the checks have begun (or a second one before) ends those
//     checks too; USR1 ends the current phase; STOP
//     and CONT are left to the system and pause the whole group;
//   - tells a user's stop from a finish-later or quit stop by the markers
//     "later-<pid>" and "quitting-<pid>" that the caller leaves in the data
//     folder before it signals;
//   - prints exactly one "RESULT <json>" line last, removes job.json, and
//     ends the run log with "=== stopped: <code>" when the exit code is not 0
//     ("=== crashed:" for an unexpected failure).
//
// A kind is a function from Job& to JobOutcome. Adding one is one line in
// the table of job_kinds.cc. A kind throws zelto::Error with a sentence to
// fail; the frame prints the sentence on standard error, answers
// RESULT {"ok": false, "error": sentence} and exits 1 (2 for UsageError).
//
//   JobOutcome run_crawl(Job& job) {
//     job.open_run(run_name, host);        // "@RUN <run>", job.json
//     SiteLock lock = job.lock_site(host); // one crawl per site
//     job.step(1, 4, "Crawl");
//     while (!job.stop_requested() && !job.next_requested()) { ...work... }
//     job.step(2, 4, "Checks");
//     job.begin_checks();
//     ... poll job.end_checks() ...
//     return {Json{{"ok", true}}, 0};
//   }
#pragma once

#include <atomic>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "site_lock.h"
#include "words.h"

namespace zelto::bridge {

// Exit code of a job that ended early because it was asked to stop.
inline constexpr int EXIT_STOPPED = 3;

// The raw signal counters, for modules that poll them from their own loops
// (hand the addresses down; they stay valid for the life of the process).
struct JobSignals {
  std::atomic<int> terms{0};  // TERM (and INT) received
  std::atomic<int> nexts{0};  // USR1 received
  // The process that started the job and meant to stay with it (the
  // terminal command) is gone.
  std::atomic<bool> starter_gone{false};
};

// Why a job was asked to stop, from the markers in the data folder.
enum class StopKind {
  None,      // no stop asked
  User,      // the user pressed Stop (or a terminal sent TERM)
  Later,     // "Finish later": stop safely, keep everything to resume
  Quitting,  // the program quits and saves its jobs
  Orphaned,  // the terminal command that started the job ended
};

struct JobOutcome {
  Json result = Json::object();
  int exit_code = 0;
};

class Job {
 public:
  Job(std::string kind, Words args, double started);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  const std::string& kind() const { return kind_; }
  const Words& args() const { return args_; }
  double started() const { return started_; }

  // The engine's folders (ZELTO_RUNS / ZELTO_DATA, else the shell's rule).
  const std::filesystem::path& runs() const { return runs_; }
  const std::filesystem::path& data() const { return data_; }

  // Opens the run folder `name` (one safe path component, else
  // UnsafeNameError and nothing is touched), writes job.json, attaches the
  // run log and prints "@RUN <name>". Call it before printing anything else;
  // once per job. `host` is the site's host key, shown by "running".
  const std::filesystem::path& open_run(std::string_view name, std::string_view host = "");
  const std::filesystem::path& run_dir() const { return run_dir_; }
  // Removes the run folder this job opened (with its job record), for a
  // start refused after open_run; the job then has no run.
  void discard_run();
  const std::string& run() const { return run_; }
  const std::string& host() const { return host_; }

  // Takes the site's lock in the runs folder for the rest of the job, or
  // throws zelto::Error saying which run holds it. `run` names the run the
  // lock is for when it is taken before open_run (so a refused start makes
  // no run folder); otherwise the open run is named.
  void lock_site(std::string_view host, std::string_view run = "");

  // Prints "STEP i/n text" and writes phase.json; a USR1 that arrived
  // before this step no longer counts.
  void step(int i, int n, std::string_view text);
  const std::string& step_text() const { return step_text_; }

  // A host tag line: "@TAG" then each field after a tab.
  void tag(std::string_view tag, const std::vector<std::string>& fields = {});

  // A line of the run log's own (not printed).
  void note(std::string_view text);

  // Job control.
  bool stop_requested() const { return signals().terms.load() > 0; }
  int stops() const { return signals().terms.load(); }
  // The checks begin: a stop from now on ends them, as a second stop
  // before them skips them. A stop that came earlier ended its own stage
  // only, and the checks run on what it kept.
  void begin_checks() { checks_from_ = stops(); }
  bool end_checks() const { return stops() >= 2 || stops() > checks_from_; }
  bool next_requested() const { return signals().nexts.load() > next_base_; }
  void take_next() { next_base_ = signals().nexts.load(); }
  // The kind of the stop asked (None before any TERM); reads the markers.
  StopKind stop_kind();
  // "by the user", "by the user, to finish later", "by the user, as Zelto
  // quit", "when the zelto command that started it ended".
  std::string stop_sentence();
  // A job asked to finish later, quitting, or whose starter is gone keeps
  // what it has and leaves the step `what` to a later run: it says so
  // ("@SKIPPED" with the reason) and answers true.
  bool leave_step(std::string_view what);
  // stop_requested(), printing "@STOPPED\t<step text>" the first time; the
  // job has now taken note of every stop so far (see nap).
  bool check_stop();

  // Sleeps up to `seconds` in short naps; returns false as soon as a stop
  // the job has not taken note of with check_stop() is pending, or a
  // next-phase request; true when the time ran out. So after check_stop()
  // a nap is cut short only by a further stop (the one that ends checks).
  bool nap(double seconds);

  static JobSignals& signals();

 private:
  void write_job_record();

  std::string kind_;
  Words args_;
  double started_;
  std::filesystem::path runs_, data_, run_dir_;
  std::string run_, host_, step_text_;
  int next_base_ = 0;
  bool stopped_said_ = false;
  int stops_seen_ = 0;
  int checks_from_ = std::numeric_limits<int>::max();
  int marker_checked_at_ = 0;
  StopKind stop_kind_ = StopKind::None;
  std::optional<SiteLock> site_lock_;
};

using JobRunner = JobOutcome (*)(Job& job);

// One row of the job-kind table. `run` is null for kinds this engine does
// not have yet (it fails with the not-yet line, status 3); `slot` marks kinds that hold one of the
// "Crawls at Once".
struct JobKind {
  std::string_view name;
  JobRunner run;
  bool slot;
  // For a kind without a runner: the not-yet line's parts.
  std::string_view what = "";
  std::string_view comes_with = "";
};

// The table (job_kinds.cc) and a look-up by the first command word.
const std::vector<JobKind>& job_kinds();
const JobKind* find_job_kind(std::string_view word);

// Runs one job of `kind` inside the frame; returns the exit status.
int run_job(const JobKind& kind, const Words& args);

}  // namespace zelto::bridge
