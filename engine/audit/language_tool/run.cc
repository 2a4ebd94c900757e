// textcheck(): one batch through the language tool, as a child process in a
// fresh temporary folder that is removed however the call ends.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/errors.h"
#include "core/text.h"
#include "language_tool.h"

// Items become JSON text in a file, a child process reads it and writes its answer to a second
// file, and the caller gets back a pair of optional JSON and a reason in words. Starting and
// waiting are separate steps joined by a Batch, whose State holds the folder, the child's pid, the
// deadline and, once known, the answer. A start that finds no tool stores its answer at once, so
// waiting then returns without a child. Failures to set up or launch throw, while a tool that
// fails, times out or answers unreadably is reported through the reason.
extern char** environ;

namespace zelto::textcheck {

namespace fs = std::filesystem;

const std::string NO_TOOL =
    "the language tool (the engine's bridge program, which this copy of Zelto lacks; reinstall it)";
const std::string NO_ANSWER = "this computer's language tools (no readable answer)";

namespace {

constexpr std::size_t kReasonLength = 100;
constexpr auto kPoll = std::chrono::milliseconds(5);

// The folder is removed when the call ends, whichever way it ends.
struct TempFolder {
  fs::path path;
  TempFolder() {
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name only after the
    // call succeeds.
    std::string pattern = (fs::temp_directory_path() / "zelto-text-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw Error("A temporary folder for the language tool cannot be made in " +
                  fs::temp_directory_path().string() + "; free some space or fix its rights.");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Asks the loader which binary file contains this very function and looks for the bridge in the
// same folder, so the result doesn't depend on the working directory. An empty path means the
// lookup failed.
fs::path bridge_beside_module() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&bridge_beside_module), &info) == 0 || !info.dli_fname)
    return {};
  return fs::path(info.dli_fname).parent_path() / "bridge";
}

// Picks the largest unit that divides the limit exactly: 120000 gives "2 minutes", 90000 gives "90
// seconds" and 1500 gives "1500 milliseconds".
std::string duration_words(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  if (ms % 60000 == 0) {
    auto m = ms / 60000;
    return std::to_string(m) + (m == 1 ? " minute" : " minutes");
  }
  if (ms % 1000 == 0) {
    auto s = ms / 1000;
    return std::to_string(s) + (s == 1 ? " second" : " seconds");
  }
  return std::to_string(ms) + " milliseconds";
}

// Only the last line of the tool's error output is quoted. A missing or blank file gives "no
// message".
std::string error_reason(const fs::path& err) {
  std::string text;
  if (std::ifstream f{err}) {
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
  }
  auto lines = splitlines(strip(text));
  std::string last = lines.empty() ? "no message" : lines.back();
  // Cutting by code points rather than bytes keeps a multi-byte character from being split at the
  // limit.
  std::u32string u = to_u32(last);
  if (u.size() > kReasonLength) last = from_u32(std::u32string_view(u).substr(0, kReasonLength));
  return "this computer's language tools (they stopped with an error: " + last + ")";
}

// The answer the finished tool left in out (status as waitpid gave it).
std::pair<std::optional<Json>, std::string> read_answer(int status, const fs::path& out,
                                                        const fs::path& err) {
  // A death by signal, a nonzero exit code and a missing output file all count as an error,
  // explained from the tool's error output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(out))
    return {std::nullopt, error_reason(err)};
  std::ifstream f(out);
  if (!f) throw Error("The language tool's answer " + out.string() + " cannot be opened.");
  std::ostringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  if (!is_valid_utf8(text)) return {std::nullopt, NO_ANSWER};
  try {
    Json a = loads(text);
    // A JSON null is a legitimate reply: no value and an empty reason, which sets it apart from
    // the failures, whose reason has text.
    if (a.is_null()) return {std::nullopt, ""};
    if (!a.is_object()) return {std::nullopt, NO_ANSWER};
    return {a, ""};
  } catch (const std::exception&) {
    return {std::nullopt, NO_ANSWER};
  }
}

}  // namespace

// The folder, the request and the child of one started batch.
struct Batch::State {
  std::optional<TempFolder> dir{std::in_place};  // gone once the answer is read
  fs::path out, err;
  // Above zero only while there is a child still to be stopped or reaped; wait() sets it back to
  // 0.
  pid_t pid = 0;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds limit{0};
  std::optional<std::pair<std::optional<Json>, std::string>> answer;  // set when known
};

Batch::Batch(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is complete, because unique_ptr needs the full type to delete it. A
// moved-from batch has no state, hence the null test in the destructor.
Batch::Batch(Batch&&) noexcept = default;
Batch& Batch::operator=(Batch&&) noexcept = default;

Batch::~Batch() {
  // A batch never waited for is stopped with whatever its group started.
  if (state_ && state_->pid > 0) {
    ::kill(-state_->pid, SIGKILL);
    // Reaping leaves no zombie, and it comes before state_ is destroyed, so the child is gone when
    // its folder is removed.
    int status = 0;
    ::waitpid(state_->pid, &status, 0);
  }
}

namespace {

// Starts the tool over the request text (a JSON array of items).
Batch start_text(const std::string& request, const RunOptions& options) {
  auto st = std::make_unique<Batch::State>();
  std::vector<std::string> command = options.command;
  if (command.empty()) {
    fs::path bridge = bridge_beside_module();
    if (bridge.empty() || !fs::exists(bridge)) {
      st->answer.emplace(std::nullopt, NO_TOOL);
      return Batch(std::move(st));
    }
    command = {bridge.string(), "-m", "zelto_textcheck"};
  }
  const fs::path in = st->dir->path / "in.json";
  st->out = st->dir->path / "out.json";
  st->err = st->dir->path / "err.txt";
  {
    std::ofstream f(in);
    f << request;
    if (!f)
      throw Error("The request for the language tool cannot be written to " + in.string() + ".");
  }
  // Both paths must be appended before argv is built, since argv points into these strings and
  // growing the vector could move them.
  command.push_back(in.string());
  command.push_back(st->out.string());
  std::vector<char*> argv;
  for (auto& w : command) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  // Standard error goes to the file that error_reason() reads later.
  posix_spawn_file_actions_addopen(&files, 2, st->err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id too, which is why kill() with the negated pid also
  // reaches processes it started.
  posix_spawnattr_setpgroup(&attr, 0);  // its own process group
  pid_t pid = 0;
  // posix_spawn does no PATH search, so the first word of the command must be a path. It returns
  // the error number itself, hence strerror(rc) and not errno.
  int rc = ::posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    throw Error("The language tool " + command.front() + " cannot be started (" +
                std::strerror(rc) + "); reinstall Zelto.");
  st->pid = pid;
  st->limit = options.limit;
  // Time counts from the launch, so whatever the caller does before wait() uses up part of the
  // limit.
  st->deadline = std::chrono::steady_clock::now() + options.limit;
  return Batch(std::move(st));
}

}  // namespace

Batch start(const Json& items, const RunOptions& options) {
  return start_text(dumps(items), options);
}

Batch start(const Request& items, const RunOptions& options) {
  return start_text(items.json(), options);
}

// Appends one object to the growing JSON text, with a separator before every item but the first.
// The enclosing array brackets are not added here.
void Request::add(std::string_view id, std::string_view text, std::string_view lang, bool check) {
  if (size_ > 0) items_ += ", ";
  items_ += "{\"id\": ";
  items_ += dumps_string(id);
  items_ += ", \"text\": ";
  items_ += dumps_string(text);
  items_ += ", \"lang\": ";
  items_ += dumps_string(lang);
  items_ += check ? ", \"check\": true}" : ", \"check\": false}";
  ++size_;
}

// Polls until the child ends or the deadline passes, then stores the result, so a repeated call
// returns the same answer without touching the child or the folder again.
std::pair<std::optional<Json>, std::string> Batch::wait() {
  State& st = *state_;
  if (st.answer) return *st.answer;
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs. Checking this before the clock means a tool
    // that has already finished is accepted even past the deadline.
    pid_t done = ::waitpid(st.pid, &status, WNOHANG);
    if (done == st.pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() >= st.deadline) {
      ::kill(-st.pid, SIGKILL);
      ::waitpid(st.pid, &status, 0);
      st.pid = 0;
      st.dir.reset();
      st.answer.emplace(std::nullopt, "this computer's language tools (they did not finish in " +
                                          duration_words(st.limit) + ")");
      return *st.answer;
    }
    std::this_thread::sleep_for(kPoll);
  }
  // Whatever the tool left running in its group goes with it.
  ::kill(-st.pid, SIGKILL);
  st.pid = 0;
  // The answer must be read before the folder is reset, because the reset deletes the output and
  // error files.
  st.answer = read_answer(status, st.out, st.err);
  st.dir.reset();
  return *st.answer;
}

std::pair<std::optional<Json>, std::string> textcheck(const Json& items,
                                                      const RunOptions& options) {
  // The temporary Batch ends with this statement; wait() returns its pair by value, so the result
  // outlives it.
  return start(items, options).wait();
}

std::pair<std::optional<Json>, std::string> textcheck(const Request& items,
                                                      const RunOptions& options) {
  return start(items, options).wait();
}

}  // namespace zelto::textcheck
