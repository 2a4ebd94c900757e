/*
 * Runs engine processes as jobs and turns their output into events for the page. run_job spawns
 * the process, records it in the table and the book, and leaves two threads behind: one keeps the
 * last error lines, the other (Reader) sorts each output line, waits for the process and reports
 * its end. That end has a fixed order: reap, join the error thread, leave the table, tell the
 * book, emit, drop the count. One mutex guards the table and the count of ends under way.
 */
#include "jobs.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

namespace zelto::shell {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kResult = "RESULT ";

// Runs once per output line: the text is written directly rather than
// through a JSON object built and thrown away for every line.
std::string job_line(std::uint64_t id, std::uint64_t n, const std::string& line) {
  return "{\"id\":" + std::to_string(id) + ",\"n\":" + std::to_string(n) +
         ",\"line\":" + Json(line).dump() + "}";
}

// A result can stand beside an error, when a job printed one and then failed. Job 3 failing with
// the tail "disk full" and no result gives {"id":3,"ok":false,"result":null,"error":"disk full"}.
std::string job_end(std::uint64_t id, bool ok, const std::optional<std::string>& result,
                    const std::string& tail) {
  // The result is already compact JSON text; it is placed as it is.
  std::string out = "{\"id\":" + std::to_string(id) + ",\"ok\":" + (ok ? "true" : "false") +
                    ",\"result\":" + result.value_or("null") + ",\"error\":";
  out += ok ? std::string("null") : Json(tail).dump();
  out += "}";
  return out;
}

std::string read_error_tail(int fd) {
  std::deque<std::string> tail;
  read_lines(fd, [&](std::string&& line) {
    tail.push_back(std::move(line));
    if (tail.size() > kErrorTailLines) tail.pop_front();
  });
  std::string joined;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (i) joined += '\n';
    joined += tail[i];
  }
  return joined;
}

// Copied into its thread; the shared pointers keep the table and the event sink alive after
// run_job has returned.
struct Reader {
  std::shared_ptr<RunningJobs> running;
  std::shared_ptr<EventSink> events;
  std::uint64_t id;
  pid_t pid;
  int out;

  void operator()(std::shared_ptr<std::thread> err_reader,
                  std::shared_ptr<std::string> tail) const {
    std::optional<std::string> result;
    read_lines(out, [&](std::string&& line) {
      OutputLine kind = classify(line);
      if (kind.is_result) {
        // Replaces an earlier result even when the new one is empty, so a RESULT line with bad
        // JSON wipes what was kept before.
        result = std::move(kind.result_json);
        return;
      }
      // The book takes the line first, because the number it returns is the "n" the page gets.
      events->emit("job-line", job_line(id, running->book().line(id, line), line));
    });
    bool ok = wait_for(pid).ok();
    // The error thread writes *tail without a lock, so it must be joined before job_end reads it.
    // It is not joinable when it could not be started.
    if (err_reader->joinable()) err_reader->join();
    std::fprintf(stderr, "job %llu ended, ok %s\n", static_cast<unsigned long long>(id),
                 ok ? "true" : "false");
    // Out of the table before the page hears the end; counted until the end
    // is on its way to the page: the quit flow exits once no job runs, and
    // must not exit before that end.
    running->end_begins(id);
    std::string end = job_end(id, ok, result, *tail);
    running->book().end(id, end);
    events->emit("job-end", std::move(end));
    running->end_sent();
  }
};

}  // namespace

void RunningJobs::enter(std::uint64_t id, pid_t pid) {
  std::lock_guard<std::mutex> hold(lock_);
  running_[id] = pid;
}

void RunningJobs::remove(std::uint64_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  running_.erase(id);
}

void RunningJobs::end_begins(std::uint64_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  // Both changes happen under one lock, so count() never dips between them: one running and none
  // ending becomes none running and one ending, still 1. An id not in the table adds nothing.
  if (running_.erase(id)) ++ending_;
}

void RunningJobs::end_sent() {
  std::lock_guard<std::mutex> hold(lock_);
  if (ending_ > 0) --ending_;
}

std::optional<pid_t> RunningJobs::pid_of(std::uint64_t id) const {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(id);
  if (it == running_.end()) return std::nullopt;
  return it->second;
}

std::vector<pid_t> RunningJobs::pids() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<pid_t> out;
  for (const auto& [id, pid] : running_) out.push_back(pid);
  return out;
}

std::size_t RunningJobs::count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return running_.size() + ending_;
}

OutputLine classify(const std::string& line) {
  OutputLine out;
  if (line.size() < kResult.size() || line.compare(0, kResult.size(), kResult) != 0) return out;
  out.is_result = true;
  // Parsing with exceptions off yields a discarded value for bad JSON; is_result stays true then,
  // so the line is still kept from the page.
  auto value =
      Json::parse(line.begin() + static_cast<long>(kResult.size()), line.end(), nullptr, false);
  if (!value.is_discarded()) out.result_json = value.dump();
  return out;
}

JobStart run_job(const std::shared_ptr<RunningJobs>& running, const BridgeFn& bridge,
                 const std::shared_ptr<EventSink>& events, const std::string& kind,
                 const Words& args) {
  // Checked before an id is taken, so an unknown kind uses up no number; a failed spawn does.
  if (!is_job_kind(kind)) return {std::nullopt, "unknown job: " + kind};
  std::uint64_t id = running->next_id();
  Words words{kind};
  words.insert(words.end(), args.begin(), args.end());
  ProcessSpec spec = bridge(std::move(words));
  spec.new_group = true;
  Child child;
  try {
    child = spawn(spec);
  } catch (const SpawnError& e) {
    return {std::nullopt, std::string(kCannotStart) + e.what()};
  }
  // Must come before the reader starts: a job that ended at once would otherwise be erased first
  // and entered afterwards, and would count as running for good.
  running->enter(id, child.pid);
  running->book().begin(id, kind, args);

  auto tail = std::make_shared<std::string>();
  auto err_reader = std::make_shared<std::thread>();
  try {
    *err_reader = std::thread([fd = child.err, tail] { *tail = read_error_tail(fd); });
  } catch (const std::system_error&) {
    ::close(child.err);  // the tail stays empty
  }
  Reader reader{running, events, id, child.pid, child.out};
  try {
    std::thread(reader, err_reader, tail).detach();
  } catch (const std::system_error& e) {
    // Without a reader nobody would ever see the job end: stop it here.
    ::kill(-child.pid, SIGCONT);
    ::kill(-child.pid, SIGTERM);
    ::close(child.out);
    wait_for(child.pid);
    if (err_reader->joinable()) err_reader->join();
    // Uses remove, not end_begins: no end event follows here, so nothing would lower the ending
    // count again.
    running->remove(id);
    running->book().end(id, job_end(id, false, std::nullopt, "cannot watch the job"));
    return {std::nullopt, std::string("cannot watch the job: ") + e.what()};
  }
  return {id, {}};
}

}  // namespace zelto::shell
