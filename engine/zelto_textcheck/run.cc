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
#include "zelto_textcheck.h"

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
    // mkdtemp overwrites the six X in place, so pattern holds the real folder name afterwards.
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

// dladdr on the function's own address tells which file this code was loaded from; the bridge is
// expected in the same folder. An empty path means the lookup failed.
fs::path bridge_beside_module() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&bridge_beside_module), &info) == 0 || !info.dli_fname)
    return {};
  return fs::path(info.dli_fname).parent_path() / "bridge";
}

// Uses the largest unit that divides the limit evenly: 120000 gives "2 minutes", 90000 "90
// seconds" and 1500 "1500 milliseconds".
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

std::string error_reason(const fs::path& err) {
  std::string text;
  if (std::ifstream f{err}) {
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
  }
  auto lines = splitlines(strip(text));
  std::string last = lines.empty() ? "no message" : lines.back();
  // Cut in UTF-32 so that the limit counts code points and does not split one in the middle of its
  // bytes.
  std::u32string u = to_u32(last);
  if (u.size() > kReasonLength) last = from_u32(std::u32string_view(u).substr(0, kReasonLength));
  return "this computer's language tools (they stopped with an error: " + last + ")";
}

}  // namespace

// Gives the answer object with an empty reason, or no answer with the reason in words; both are
// empty when the tool answers null. A failure to set up the call, such as no temporary folder or a
// program that will not start, is thrown as Error instead.
std::pair<std::optional<Json>, std::string> textcheck(const Json& items,
                                                      const RunOptions& options) {
  std::vector<std::string> command = options.command;
  if (command.empty()) {
    fs::path bridge = bridge_beside_module();
    if (bridge.empty() || !fs::exists(bridge)) return {std::nullopt, NO_TOOL};
    command = {bridge.string(), "-m", "zelto_textcheck"};
  }
  TempFolder dir;
  const fs::path in = dir.path / "in.json", out = dir.path / "out.json", err = dir.path / "err.txt";
  {
    // The block closes the stream, so the request is written out before the child opens it.
    std::ofstream f(in);
    f << dumps(items);
    if (!f)
      throw Error("The request for the language tool cannot be written to " + in.string() + ".");
  }
  command.push_back(in.string());
  command.push_back(out.string());
  std::vector<char*> argv;
  // argv points into the strings of command, so command must not change from here until the spawn.
  for (auto& w : command) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  // Only the error output is kept; error_reason quotes its last line when the run fails.
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_init(&attr);
  // The group id becomes the child's pid, so kill(-pid) below also reaches processes the tool
  // starts in that group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);  // its own process group
  pid_t pid = 0;
  // posix_spawn returns the error number itself, hence strerror(rc) and not errno.
  int rc = ::posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  if (rc != 0)
    throw Error("The language tool " + command.front() + " cannot be started (" +
                std::strerror(rc) + "); reinstall Zelto.");

  const auto deadline = std::chrono::steady_clock::now() + options.limit;
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    // Tested only after waitpid, so a tool that has just finished at the deadline still counts. On
    // a timeout the whole group is killed and the child collected before the folder is removed.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return {std::nullopt, "this computer's language tools (they did not finish in " +
                                duration_words(options.limit) + ")"};
    }
    std::this_thread::sleep_for(kPoll);
  }
  // Whatever the tool left running in its group goes with it.
  ::kill(-pid, SIGKILL);
  // Death by a signal, a nonzero exit code and a missing out.json are all reported through the
  // tool's error output.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(out))
    return {std::nullopt, error_reason(err)};
  std::ifstream f(out);
  if (!f) throw Error("The language tool's answer " + out.string() + " cannot be opened.");
  std::ostringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  if (!is_valid_utf8(text)) return {std::nullopt, NO_ANSWER};
  try {
    Json a = Json::parse(text);
    // A JSON null is an accepted way to give no answer, so no reason is reported, unlike for a
    // list or a bare number.
    if (a.is_null()) return {std::nullopt, ""};
    if (!a.is_object()) return {std::nullopt, NO_ANSWER};
    return {a, ""};
  } catch (const std::exception&) {
    return {std::nullopt, NO_ANSWER};
  }
}

}  // namespace zelto::textcheck
