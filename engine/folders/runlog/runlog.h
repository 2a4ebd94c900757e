// The run log: the plain-text crawl.log of an engine job's run folder.
//
// An engine process runs one job. The engine host calls start() before the
// job prints anything: standard output and standard error then become tees
// that pass every write on to the real stream at once and every complete
// line to the run log. Lines wait in memory until attach() names the run
// folder; the first attach writes a header line and then the waiting lines.
// Standard-output lines pass through shown() (high-volume progress tags are
// left out, "@URL" lines shortened); standard-error lines are prefixed
// "stderr: "; every logged text passes through mask() first. The file is
// capped (ZELTO_RUNLOG_CAP, default 4 MiB) with one rotated crawl.log.1.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_units.h"

namespace zelto::runlog {

// The replacement text of a masked secret.
inline constexpr std::string_view MASK = "[masked]";

// The log's file name inside the run folder.
inline constexpr std::string_view NAME = "crawl.log";

// Defaults of tail().
inline constexpr std::size_t TAIL_LINES = 500;
inline constexpr std::size_t TAIL_BYTES = 2 * MiB;

// The size cap in bytes: ZELTO_RUNLOG_CAP read once as a decimal integer
// when set and not empty, else 4194304. Throws zelto::Error with a sentence
// when the variable holds something else.
long long cap();

// Replaces keys, tokens, passwords and other credentials in one line by
// "[masked]". Works by patterns alone; masking twice equals masking once.
std::string mask(std::string_view line);

// Adds a request header name whose value must be masked wherever the header
// is written ("Name: value" or "Name=value"), such as the name a site chose
// for its allow-list header. Names that are not HTTP header tokens are
// refused with zelto::Error.
void mask_header_name(std::string_view name);

// The text a standard-output line leaves in the log, or nothing when the
// line is a high-volume progress line.
std::optional<std::string> shown(std::string_view line);

// How a job ended early, for RunLog::failed.
struct Ending {
  enum class Kind { Exit, Interrupt, Crash };
  Kind kind = Kind::Exit;
  // Exit: the code, a number or a text; absent means no code.
  std::optional<long long> code;
  std::optional<std::string> code_text;
  // Crash: the formatted description of the failure, several lines.
  std::string traceback;

  static Ending exit(std::optional<long long> code) { return {Kind::Exit, code, {}, {}}; }
  static Ending exit_text(std::string code) { return {Kind::Exit, {}, std::move(code), {}}; }
  static Ending interrupt() { return {Kind::Interrupt, {}, {}, {}}; }
  static Ending crash(std::string traceback) { return {Kind::Crash, {}, {}, std::move(traceback)}; }
};

class RunLog {
 public:
  RunLog(std::string cmd, std::vector<std::string> argv, std::string version = "");
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // The header line without its line feed; reads the environment and asks
  // the operating system each time.
  std::string header() const;

  // Starts writing to <run>/crawl.log (creating the folder). Never fails
  // towards the caller: on a file-system failure nothing changes.
  void attach(const std::filesystem::path& run);

  // One line of output without its line feed; err marks standard error.
  void line(std::string_view text, bool err = false);

  // A line of the log's own, masked.
  void note(std::string_view text);

  // The end line of a job that stopped early ("=== stopped: 2",
  // "=== interrupted", "=== crashed:" and the traceback).
  void failed(const Ending& e);

  // Flushes standard output and then standard error.
  void flush();

  // The attached file's path, empty before the first attach.
  std::filesystem::path path() const;

 private:
  void put(const std::string& text);  // lock held, file open
  void rotate();                      // lock held

  std::string cmd_;
  std::vector<std::string> argv_;
  std::string ver_;
  std::filesystem::path path_;
  std::FILE* f_ = nullptr;
  bool attached_ = false;
  std::vector<std::string> wait_;
  mutable std::mutex lock_;
  long long size_ = 0;
  std::string at_;
};

// Receives everything written to one of the process's standard streams:
// passes it on to the stream it replaced, then hands complete lines to the
// run log.
class Tee {
 public:
  // real may be null: then nothing is forwarded.
  Tee(RunLog* log, std::FILE* real, bool err);

  // Returns what the real stream took, or the length of text when there is
  // no real stream or writing to it failed.
  std::size_t write(std::string_view text);
  void flush();
  std::FILE* real() const { return real_; }

 private:
  RunLog* log_;
  std::FILE* real_;
  bool err_;
  std::string part_;
};

// Makes a run log the current one and puts tees in front of standard output
// and standard error (stdio, std::cout, std::cerr and std::clog all pass
// through them). Returns the new run log.
RunLog& start(std::string cmd, std::vector<std::string> argv, std::string version = "");

// Attaches the current run log to the run folder; nothing before start().
void attach(const std::filesystem::path& run);

// The current run log, or null before start().
RunLog* current();

// The last n lines of a log file, oldest first, read from at most its last
// limit bytes; empty when the file cannot be read.
std::vector<std::string> tail(const std::filesystem::path& path, long long n = TAIL_LINES,
                              std::size_t limit = TAIL_BYTES);

}  // namespace zelto::runlog
