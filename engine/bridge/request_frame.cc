// The request table and the frame every request runs in.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>

#include "core/errors.h"
#include "requests.h"

namespace zelto::bridge {

// The table is built on the first call and lives until the program ends, so the pointers
// find_request_kind returns into it stay valid.
const std::vector<RequestKind>& request_kinds() {
  static const std::vector<RequestKind> KINDS = {
      {"running", answer_running}, {"slots", answer_slots},   {"location", answer_location},
      {"migrate", answer_migrate}, {"follow", answer_follow},
      {"crawlsettings", answer_crawlsettings}, {"crawlctl", answer_crawlctl},
  };
  return KINDS;
}

const RequestKind* find_request_kind(std::string_view word) {
  for (const RequestKind& kind : request_kinds()) {
    if (kind.name == word) return &kind;
  }
  return nullptr;
}

std::string action_of(std::string_view command, const Words& args,
                      const std::vector<std::string_view>& actions) {
  std::string known;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    // Joins the actions as a sentence would: three actions a, b and c become "a, b or c", two
    // become "a or b".
    known += (i == 0 ? "" : i + 1 == actions.size() ? " or " : ", ") + std::string(actions[i]);
  }
  if (args.empty()) {
    throw UsageError("The " + std::string(command) + " request needs an action: " + known + ".",
                     "usage: bridge " + std::string(command) + " {" + known + "} ...");
  }
  for (std::string_view action : actions) {
    if (args[0] == action) return args[0];
  }
  throw UsageError("The " + std::string(command) + " request has no action \"" + args[0] +
                       "\"; use " + known + ".",
                   "usage: bridge " + std::string(command) + " {" + known + "} ...");
}

namespace {

std::string read_input() {
  std::string text;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      // A read interrupted by a signal is tried again; end of input, or another error, ends the
      // loop with the bytes gathered so far.
      break;
    }
  }
  return text;
}

int fail(const std::string& sentence, int code) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return code;
}

}  // namespace

int run_request(const RequestKind& kind, const Words& args) {
  // With the signal ignored, a reader that closed its end makes the write fail, and the request
  // can return 1 instead of being killed.
  signal(SIGPIPE, SIG_IGN);
  std::string input = read_input();
  std::string answer;
  try {
    answer = kind.answer(args, input);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s\n", e.usage().c_str());
    return fail(e.what(), UsageError::kExitStatus);
  } catch (const std::exception& e) {
    return fail(e.what(), 1);
  }
  // Nothing reaches standard output before the handler has returned, so a request that throws
  // leaves it empty.
  answer += "\n";
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace zelto::bridge
