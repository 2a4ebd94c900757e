// The book of the jobs this program started: each job's kind, words and
// output lines, numbered in the order they reach the pages, and the end of
// the jobs that ended lately. A page that lost its web process is loaded
// again onto it: it follows the jobs still running from their first line
// and opens what the ones that ended meanwhile made.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace zelto::shell {

// Milliseconds since the epoch, as the page's Date.now() counts them.
std::int64_t wall_ms();

class JobBook {
 public:
  // Lines kept per job; a longer job's later lines are counted, not kept.
  static constexpr std::size_t kKeptLines = 100000;
  // Ended jobs kept, newest last.
  static constexpr std::size_t kKeptEnds = 8;

  void begin(std::uint64_t id, const std::string& kind, const std::vector<std::string>& args);
  // The line's number in its job, from 0.
  std::uint64_t line(std::uint64_t id, const std::string& text);
  // `end_json` is the job-end event's payload.
  void end(std::uint64_t id, const std::string& end_json);

  // The page went away at `at_ms` for `reason` ("ended", "unresponsive").
  void page_lost(const std::string& reason, std::int64_t at_ms);

  // What a page that is loading finds: {"lost": {"reason", "at"} or null,
  // "jobs": [{"id", "kind", "args", "started", "count", "lines", "end"}]}:
  // every running job ("end" null), and, after a loss, the jobs that ended
  // since it. The loss is told once.
  nlohmann::json held();

 private:
  struct Entry {
    std::uint64_t id = 0;
    std::string kind;
    std::vector<std::string> args;
    std::int64_t started = 0;
    std::uint64_t count = 0;
    std::vector<std::string> lines;
    std::optional<std::string> end;
    std::int64_t ended = 0;
  };
  static nlohmann::json entry_json(const Entry& e);

  std::mutex lock_;
  std::map<std::uint64_t, Entry> running_;
  std::deque<Entry> ended_;
  std::optional<std::pair<std::string, std::int64_t>> lost_;
};

}  // namespace zelto::shell
