/*
 * Answers a streamed command with the read end of a pipe while a detached thread relays the engine
 * process's output into the write end. The view, the command and its arguments are checked before
 * the pipe is made, so a refused call leaves no process or descriptor behind. After a successful
 * return the caller owns the read end, and the thread owns the write end and the child.
 */
#include "stream.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "core/text.h"
#include "engine_words.h"

namespace zelto::shell {
namespace {

// The commands whose answer the page reads as it comes, and the store words
// among them: those that answer a value for every URL of a crawl.
constexpr std::string_view kStreamed[] = {"crawl_lines", "store"};
struct StorePair {
  std::string_view cmd, action;
};
constexpr StorePair kStreamedStore[] = {{"linkscore", "get"}, {"linkscore", "make"}};

bool streamed_store(const nlohmann::json& args) {
  // A missing or non-string key reads as empty text, which matches no pair in the table.
  const auto text = [&](const char* key) {
    return args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : "";
  };
  for (const StorePair& p : kStreamedStore)
    if (text("cmd") == p.cmd && text("action") == p.action) return true;
  return false;
}

// The line that ends a stream whose process failed.
std::string error_line(const Relayed& done) {
  // dump() throws on invalid UTF-8, and an exception leaving the detached thread would end the
  // program, so the bytes are repaired first.
  std::string text = strip(repair_utf8(done.err));
  if (text.empty())
    text = "The engine host ended with status " + std::to_string(done.exit.status) + ".";
  return nlohmann::json({{"error", text}}).dump() + "\n";
}

}  // namespace

bool is_streamed(std::string_view command, const nlohmann::json& args) {
  if (std::find(std::begin(kStreamed), std::end(kStreamed), command) == std::end(kStreamed))
    return false;
  return command != "store" || streamed_store(args);
}

Streamed start_stream(const BridgeFn& bridge, std::string_view view, const std::string& command,
                      const nlohmann::json& args) {
  if (view != "main")
    return {-1, "The command " + command +
                    " was refused because it did not come from Zelto's "
                    "main window."};
  const CommandSpec* spec = is_streamed(command, args) ? find_command(command) : nullptr;
  if (!spec) return {-1, "The command " + command + " cannot be read as a stream."};
  Args checked;
  try {
    checked = check_args(*spec, args);
  } catch (const ArgumentError& e) {
    return {-1, e.what()};
  }
  auto call = engine_call(command, checked);
  if (!call.call) return {-1, call.refusal};
  int fds[2];
  // O_CLOEXEC closes both ends in a process that execs; a write end left open there would keep the
  // reader from seeing the end of the answer.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return {-1, std::string("The answer could not be read: ") + std::strerror(errno) + "."};
  Child child;
  try {
    child = spawn(bridge(call.call->words));
  } catch (const SpawnError& e) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {-1, std::string(kCannotStart) + e.what()};
  }
  const int sink = fds[1];
  try {
    std::thread([child, sink] {
      Relayed done = relay(child, sink);
      if (!done.exit.ok() && !done.reader_gone) {
        const std::string line = error_line(done);
        [[maybe_unused]] ssize_t n = ::write(sink, line.data(), line.size());
      }
      ::close(sink);
    }).detach();
  } catch (const std::system_error& e) {
    ::kill(child.pid, SIGTERM);
    // No thread took over, so the child is ended and reaped here before both pipe ends are closed.
    wait_for(child.pid);
    ::close(fds[0]);
    ::close(sink);
    return {-1, std::string("The answer could not be read: ") + e.what()};
  }
  return {fds[0], ""};
}

}  // namespace zelto::shell
