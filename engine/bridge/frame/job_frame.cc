// The job frame: run log, run folder, job record, steps, stop flags and the
// one RESULT line. See job_frame.h for the contract every kind relies on.
#include "job_frame.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <typeinfo>

#include "core/clock.h"
#include "core/damaged_crawl.h"
#include "core/errors.h"
#include "core/files.h"
#include "engine_folders.h"
#include "folders/paths/paths.h"
#include "folders/runlog/runlog.h"

namespace zelto::bridge {
namespace fs = std::filesystem;

void install_job_signals();  // job_signals.cc

namespace {

constexpr const char* JOB_RECORD = "job.json";
constexpr const char* PHASE_RECORD = "phase.json";
// Bounds how late nap() notices a signal: about 50 ms.
constexpr auto NAP = std::chrono::milliseconds(50);

std::string started_by() {
  const char* by = std::getenv("ZELTO_STARTED_BY");
  return by && *by ? by : "window";
}

// Written in one piece and flushed at once, because stdout to a pipe is buffered and a reader
// would otherwise see progress late.
void print_line(const std::string& text) {
  std::string line = text + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

// Looks for the marker under the process id and the group id, which differ when the job does not
// lead its group. An empty data folder answers false, as the bare file name would be searched in
// the working directory.
bool marker_exists(const fs::path& data, const std::string& prefix) {
  if (data.empty()) return false;
  std::error_code ec;
  for (long long id : {static_cast<long long>(::getpid()), static_cast<long long>(::getpgrp())}) {
    if (fs::exists(data / (prefix + std::to_string(id)), ec)) return true;
  }
  return false;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

void say_error(const std::string& sentence) {
  std::string line = sentence + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

Job::Job(std::string kind, Words args, double started)
    : kind_(std::move(kind)), args_(std::move(args)), started_(started) {
  EngineFolders f = engine_folders();
  runs_ = f.runs;
  data_ = f.data;
}

// Only job.json goes; phase.json and the results stay in the run folder. This body runs before the
// members are destroyed, so the record is gone before site_lock_ is released.
Job::~Job() {
  if (!run_dir_.empty()) remove_quietly(run_dir_ / JOB_RECORD);
}

const fs::path& Job::open_run(std::string_view name, std::string_view host) {
  if (!run_dir_.empty()) {
    throw Error("The job already works in the run folder " + run_ + "; a job opens one run.");
  }
  fs::path dir = paths::run_folder(runs_, name);
  std::error_code ec;
  // A folder that already exists is no error here, so a job can open an earlier run again.
  fs::create_directories(dir, ec);
  if (ec) {
    throw FileError("The run folder " + dir.string() + " cannot be created (" + ec.message() +
                    "); check that the runs folder exists and can be written.");
  }
  // The members are set only once the folder exists, so a failed open leaves the job without a
  // run. run_dir_ must be set before write_job_record, which writes into it. "@RUN" comes last, so
  // whoever reads it finds job.json in place.
  run_ = std::string(name);
  host_ = std::string(host);
  run_dir_ = dir;
  write_job_record();
  runlog::attach(dir);
  print_line("@RUN " + run_);
  return run_dir_;
}

void Job::discard_run() {
  if (run_dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(run_dir_, ec);
  // With run_dir_ empty, the destructor removes nothing and step() writes no phase.json.
  run_dir_.clear();
  run_.clear();
}

void Job::write_job_record() {
  const JobKind* row = find_job_kind(kind_);
  std::string by = started_by();
  Json record = {{"pid", static_cast<long long>(::getpid())},
                 {"pgid", static_cast<long long>(::getpgrp())},
                 {"started", started_},
                 {"kind", kind_},
                 {"host", host_},
                 {"run", run_},
                 {"by", by},
                 {"scheduled", by == "scheduler"},
                 {"slot", row && row->slot},
                 {"version", VERSION}};
  write_atomic(run_dir_ / JOB_RECORD, dumps(record) + "\n");
}

// The lock is kept in the job and lives as long as it does. When it is taken, the holder is read
// in a second look and may be unknown by then; the sentence then leaves the run name out.
void Job::lock_site(std::string_view host, std::string_view run_name) {
  std::optional<SiteLock> lock =
      SiteLock::try_take(runs_, host, run_name.empty() ? std::string_view(run_) : run_name);
  if (!lock) {
    std::optional<Json> who = SiteLock::holder(runs_, host);
    std::string run = who && who->contains("run") && (*who)["run"].is_string()
                          ? (*who)["run"].get<std::string>()
                          : "";
    throw Error("A crawl of " + std::string(host) + " is already running" +
                (run.empty() ? "" : " (run " + run + ")") +
                "; wait for it to end or stop it before starting another one.");
  }
  site_lock_ = std::move(lock);
}

void Job::step(int i, int n, std::string_view text) {
  // Kept for check_stop(), which names the step in its "@STOPPED" line.
  step_text_ = std::string(text);
  take_next();
  // The record first, so whoever reads the line finds the step recorded.
  if (!run_dir_.empty()) {
    Json phase = {{"step", i}, {"of", n}, {"text", step_text_}, {"at", now()}};
    try {
      write_atomic(run_dir_ / PHASE_RECORD, dumps(phase) + "\n");
    } catch (const FileError& e) {
      // Progress on disk is not worth ending a job for: a failed write is noted in the run log and
      // the step goes on.
      note("phase.json was not written: " + std::string(e.what()));
    }
  }
  print_line("STEP " + std::to_string(i) + "/" + std::to_string(n) + " " + step_text_);
}

void Job::tag(std::string_view tag, const std::vector<std::string>& fields) {
  std::string line(tag);
  for (const std::string& field : fields) line += "\t" + field;
  print_line(line);
}

void Job::note(std::string_view text) {
  if (runlog::RunLog* log = runlog::current()) log->note(text);
}

// A vanished starter outranks the markers. Otherwise they are read again only when the TERM count
// has changed, so polling costs no file access. The kind can rise but does not fall back to User:
// a first TERM without a marker gives User, a second with "later-" gives Later, and a third with
// no marker leaves Later.
StopKind Job::stop_kind() {
  int terms = stops();
  if (terms == 0) return StopKind::None;
  if (signals().starter_gone.load()) return stop_kind_ = StopKind::Orphaned;
  if (terms != marker_checked_at_) {
    marker_checked_at_ = terms;
    if (marker_exists(data_, "quitting-")) {
      stop_kind_ = StopKind::Quitting;
    } else if (marker_exists(data_, "later-")) {
      stop_kind_ = StopKind::Later;
    } else if (stop_kind_ == StopKind::None) {
      stop_kind_ = StopKind::User;
    }
  }
  return stop_kind_;
}

std::string Job::stop_sentence() {
  switch (stop_kind()) {
    case StopKind::Later:
      return "by the user, to finish later";
    case StopKind::Quitting:
      return "by the user, as Zelto quit";
    case StopKind::User:
      return "by the user";
    case StopKind::Orphaned:
      return "when the zelto command that started it ended";
    case StopKind::None:
      break;
  }
  return "";
}

bool Job::leave_step(std::string_view what) {
  switch (stop_kind()) {
    case StopKind::Later:
    case StopKind::Quitting:
      tag("@SKIPPED", {std::string(what), "the job was asked to finish later"});
      return true;
    case StopKind::Orphaned:
      tag("@SKIPPED",
          {std::string(what), "the zelto command that started the job ended; Resume runs it"});
      return true;
    // A plain user stop does not leave the step here; the caller decides what to do with it.
    case StopKind::User:
    case StopKind::None:
      break;
  }
  return false;
}

bool Job::check_stop() {
  // Taking note of the count lets later naps run on after this stop; only a further one cuts them
  // short.
  stops_seen_ = stops();
  if (stops_seen_ == 0) return false;
  if (!stopped_said_) {
    stopped_said_ = true;
    tag("@STOPPED", {step_text_});
  }
  return true;
}

// Sleeps in slices and polls the counters between them, on a clock that changes of the system time
// do not move. With one stop noted, stops_seen_ is 1 and a second TERM makes 2 > 1, which ends the
// nap.
bool Job::nap(double seconds) {
  auto until = std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                   std::chrono::duration<double>(seconds));
  while (std::chrono::steady_clock::now() < until) {
    if (stops() > stops_seen_ || next_requested()) return false;
    // If the time runs out between the loop test and here, the remainder is negative and sleep_for
    // returns at once.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        NAP, until - std::chrono::steady_clock::now()));
  }
  // Catches a signal that came during the last slice.
  return !(stops() > stops_seen_ || next_requested());
}

namespace {

void print_result(const Json& result) {
  print_line("RESULT " + dumps(result));
}

// Puts the same sentence on stderr and in the RESULT object, so both readers are told the same.
JobOutcome failure(const std::string& sentence, int code) {
  say_error(sentence);
  return {Json{{"ok", false}, {"error", sentence}}, code};
}

std::string crash_text(const std::exception& e, const std::string& kind) {
  const char* type = typeid(e).name();
  return std::string(type) + ": " + e.what() + "\n  while running the " + kind + " job";
}

}  // namespace

int run_job(const JobKind& kind, const Words& args) {
  double started = now();
  // Done before anything slow, so that an early TERM is counted instead of ending the process
  // without a RESULT line.
  install_job_signals();
  signal(SIGPIPE, SIG_IGN);  // a reader that went away must not end the job
  runlog::RunLog* log = nullptr;
  try {
    log = &runlog::start(std::string(kind.name), args, VERSION);
  } catch (const std::exception& e) {
    // Without a run log there is no job yet, but the caller still gets its RESULT line.
    JobOutcome out = failure(e.what(), 1);
    print_result(out.result);
    return out.exit_code;
  }
  JobOutcome out;
  bool crashed = false;
  {
    // Declared outside the try so that the job outlives the handlers: job.json and the site lock
    // are still there while RESULT is printed. Built inside it, so a throwing constructor is
    // reported like any other failure.
    std::optional<Job> job;
    try {
      job.emplace(std::string(kind.name), args, started);
      if (!kind.run) throw NotYetError(std::string(kind.what), std::string(kind.comes_with));
      out = kind.run(*job);
    } catch (const UsageError& e) {
      say_error(e.usage());
      out = failure(std::string(kind.name) + ": error: " + e.what(), UsageError::kExitStatus);
    } catch (const NotYetError& e) {
      out = failure(e.what(), NotYetError::kExitStatus);
    } catch (const sql::DbError& e) {
      const std::string damaged = sql::damaged_crawl_sentence(e);
      // An empty sentence means the error is not put down to a damaged crawl, and its own text is
      // used.
      out = failure(damaged.empty() ? e.what() : damaged, 1);
    } catch (const Error& e) {
      out = failure(e.what(), 1);
    } catch (const std::exception& e) {
      crashed = true;
      log->failed(runlog::Ending::crash(crash_text(e, std::string(kind.name))));
      out = failure("The " + std::string(kind.name) +
                        " job stopped on an unexpected error: " + e.what() +
                        ". What it saved is kept; try again, and report it if it "
                        "happens again.",
                    1);
    }
    print_result(out.result);
    // A crash also has exit code 1, but its ending was already logged in the handler; the flag
    // keeps a second one out.
    if (!crashed && out.exit_code != 0) log->failed(runlog::Ending::exit(out.exit_code));
    log->flush();
  }  // the job record goes and the site lock is let go here
  return out.exit_code;
}

}  // namespace zelto::bridge
