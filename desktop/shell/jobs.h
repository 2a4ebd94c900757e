// Jobs: long engine tasks started by the page. Each job's engine process
// leads its own process group; its standard output lines reach the pages
// as "job-line" events ({"id", "n": the line's number, "line"}) and its end
// as one "job-end" event. A line
// "RESULT <json>" is held back: the last one becomes the job's result.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine_request.h"
#include "engine_words.h"
#include "events.h"
#include "job_book.h"

namespace zelto::shell {

// The table of running jobs (job id → process id, also the group id) and
// the job counter, shared with the reader threads of every job.
class RunningJobs {
 public:
  std::uint64_t next_id() { return ++jobs_; }
  void enter(std::uint64_t id, pid_t pid);
  void remove(std::uint64_t id);
  // A job whose process has ended leaves the table before its end event is
  // sent (a page that hears the end finds the job gone), yet stays in
  // count() until end_sent(): the quit flow waits for that end.
  void end_begins(std::uint64_t id);
  void end_sent();
  std::optional<pid_t> pid_of(std::uint64_t id) const;
  std::vector<pid_t> pids() const;
  // Running jobs and ends not yet sent.
  std::size_t count() const;
  // Their kinds, words and lines, for a page loaded again.
  JobBook& book() { return book_; }

 private:
  JobBook book_;
  std::atomic<std::uint64_t> jobs_{0};
  mutable std::mutex lock_;
  std::map<std::uint64_t, pid_t> running_;
  std::size_t ending_ = 0;
};

// The job id, or the error text for the page.
struct JobStart {
  std::optional<std::uint64_t> id;
  std::string error;
};

// Starts a job: checks the kind, takes an id, starts the engine process
// with the words kind + args as leader of a new process group, enters it
// in `running` and starts its two reader threads. Returns at once.
JobStart run_job(const std::shared_ptr<RunningJobs>& running, const BridgeFn& bridge,
                 const std::shared_ptr<EventSink>& events, const std::string& kind,
                 const Words& args);

// The last 20 lines, joined with line feeds.
constexpr std::size_t kErrorTailLines = 20;

// What one line of job output means: a result to keep (or, for "RESULT "
// with bad JSON, a result to drop), or a line for the page.
struct OutputLine {
  bool is_result = false;
  std::optional<std::string> result_json;  // compact JSON of the result
};
OutputLine classify(const std::string& line);

}  // namespace zelto::shell
