// RunLog: the crawl.log of one job.
//
// Lines wait in memory until the first attach, which writes the header and
// then the waiting lines (the last 5000 of them). Every line is flushed as
// it is written, so the file is complete at any moment. When the next line
// would take the file past the cap, crawl.log becomes crawl.log.1 and a new
// crawl.log starts with a note saying so. Failures of the log itself are
// never reported to the job: a line that cannot be written is dropped.
#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>

#include "core/clock.h"
#include "core/text.h"
#include "runlog.h"

namespace zelto::runlog {
namespace {

constexpr std::size_t WAIT_MAX = 5000;
constexpr std::size_t ARGS_MAX = 600;  // characters of the header's arguments

std::string starter() {
  const char* by = std::getenv("ZELTO_STARTED_BY");
  if (by && *by) return by;
  const char* online = std::getenv("ZELTO_ONLINE");
  if (online && std::string_view(online) == "1") return "Zelto Online";
  return "window";
}

// The compiler that built the engine stands where an interpreted engine
// would name its interpreter: "GCC 12.2.0".
std::string runtime() {
#if defined(__clang__)
  return "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#else
  return "C++ " + std::to_string(__cplusplus / 100) + ".0.0";
#endif
}

std::string system_name() {
  struct utsname u {};
  if (uname(&u) != 0) return "unknown";
  return std::string(u.sysname) + " " + u.release;
}

// The first `limit` code points of UTF-8 text.
std::string cut_chars(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

std::string rotation_note() {
  return "=== " + iso8601_local(now()) + " the log went past " + std::to_string(cap() >> 20) +
         " MB: the lines before are in " + std::string(NAME) + ".1";
}

}  // namespace

RunLog::RunLog(std::string cmd, std::vector<std::string> argv, std::string version)
    : cmd_(std::move(cmd)),
      argv_(std::move(argv)),
      ver_(version.empty() ? "unknown" : std::move(version)),
      at_(iso8601_local(now())) {}

RunLog::~RunLog() {
  if (f_) std::fclose(f_);
}

std::string RunLog::header() const {
  std::string args;
  for (std::size_t i = 0; i < argv_.size(); ++i) {
    if (i) args += ' ';
    args += argv_[i];
  }
  return "=== " + at_ + " " + cmd_ + " started by " + starter() + " \u00b7 Zelto " + ver_ +
         " \u00b7 " + runtime() + " \u00b7 " + system_name() + " \u00b7 " +
         cut_chars(mask(args), ARGS_MAX);
}

std::filesystem::path RunLog::path() const {
  std::lock_guard guard(lock_);
  return path_;
}

void RunLog::attach(const std::filesystem::path& run) {
  if (run.empty()) return;
  std::filesystem::path target = run / std::string(NAME);
  std::lock_guard guard(lock_);
  if (attached_ && target == path_) return;
  std::error_code ec;
  std::filesystem::create_directories(run, ec);
  if (ec) return;
  std::FILE* file = std::fopen(target.c_str(), "ae");
  if (!file) return;
  std::FILE* previous = f_;
  bool first = !attached_;
  f_ = file;
  path_ = target;
  attached_ = true;
  auto bytes = std::filesystem::file_size(target, ec);
  size_ = ec ? 0 : static_cast<long long>(bytes);
  if (previous) std::fclose(previous);
  if (first) wait_.insert(wait_.begin(), header());
  for (const std::string& text : wait_) put(text);
  wait_.clear();
}

void RunLog::line(std::string_view text, bool err) {
  while (text.ends_with('\r')) text.remove_suffix(1);
  std::string kept;
  if (err) {
    kept = std::string(text);
  } else {
    std::optional<std::string> s = shown(text);
    if (!s) return;
    kept = std::move(*s);
  }
  bool blank = strip(kept).empty();
  if (!err && blank) return;
  std::string masked = mask((err && !blank ? "stderr: " : "") + kept);
  std::lock_guard guard(lock_);
  if (attached_) {
    put(masked);
    return;
  }
  wait_.push_back(std::move(masked));
  if (wait_.size() > WAIT_MAX) wait_.erase(wait_.begin(), wait_.end() - WAIT_MAX);
}

void RunLog::note(std::string_view text) {
  std::lock_guard guard(lock_);
  std::string masked = mask(text);
  if (attached_) {
    put(masked);
  } else {
    wait_.push_back(std::move(masked));
  }
}

void RunLog::failed(const Ending& e) {
  switch (e.kind) {
    case Ending::Kind::Exit:
      if (e.code_text) {
        note("=== stopped: " + *e.code_text);
      } else if (e.code && *e.code != 0) {
        note("=== stopped: " + std::to_string(*e.code));
      }
      return;
    case Ending::Kind::Interrupt:
      note("=== interrupted");
      return;
    case Ending::Kind::Crash:
      note("=== crashed:\n" + rstrip(e.traceback));
      return;
  }
}

void RunLog::flush() {
  std::fflush(stdout);
  std::fflush(stderr);
}

// Lock held and attached. A failure at any step ends the rotation there;
// the next line tries again because size_ was not reset.
void RunLog::rotate() {
  if (f_) {
    std::FILE* old = f_;
    f_ = nullptr;
    if (std::fclose(old) != 0) return;
  }
  std::filesystem::path older = path_;
  older += ".1";
  if (std::rename(path_.c_str(), older.c_str()) != 0) return;
  f_ = std::fopen(path_.c_str(), "ae");
  if (!f_) return;
  size_ = 0;
  std::string text = rotation_note() + "\n";
  if (std::fwrite(text.data(), 1, text.size(), f_) == text.size()) std::fflush(f_);
}

void RunLog::put(const std::string& text) {
  long long n = static_cast<long long>(text.size()) + 1;
  if (size_ + n > cap()) rotate();
  if (!f_) return;
  std::string out = text + "\n";
  bool ok = std::fwrite(out.data(), 1, out.size(), f_) == out.size();
  ok = std::fflush(f_) == 0 && ok;
  if (!ok) {
    std::clearerr(f_);
    return;
  }
  size_ += n;
}

}  // namespace zelto::runlog
