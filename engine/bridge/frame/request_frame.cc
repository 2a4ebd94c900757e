// The request table and the frame every request runs in.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

#include "core/errors.h"
#include "requests.h"

namespace zelto::bridge {

std::vector<std::string_view> actions_of(const RequestKind& kind) {
  std::vector<std::string_view> out;
  std::string_view rest = kind.actions;
  while (!rest.empty()) {
    std::size_t space = rest.find(' ');
    out.push_back(rest.substr(0, space));
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  return out;
}

const RequestKind* find_request_kind(std::string_view word, const Words& args) {
  const RequestKind* first = nullptr;
  for (const RequestKind& kind : request_kinds()) {
    if (kind.name != word) continue;
    if (!first) first = &kind;
    if (kind.actions.empty()) return &kind;
    for (std::string_view action : actions_of(kind)) {
      if (!args.empty() && args[0] == action) return &kind;
    }
  }
  return first;
}

std::string action_of(std::string_view command, const Words& args,
                      const std::vector<std::string_view>& actions) {
  std::string known;
  for (std::size_t i = 0; i < actions.size(); ++i) {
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
      break;
    }
  }
  return text;
}

// Writes one piece of an answer to standard output.
void write_out(std::string_view piece) {
  if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) {
    throw Error("The answer could not be written to standard output (" +
                std::string(std::strerror(errno)) + "); the reader may have gone away.");
  }
}

int fail(const std::string& sentence, int code) {
  std::fprintf(stderr, "%s\n", sentence.c_str());
  return code;
}

}  // namespace

int run_request(const RequestKind& kind, const Words& args) {
  signal(SIGPIPE, SIG_IGN);
  std::string input = read_input();
  std::string answer;
  try {
    if (kind.write) {
      kind.write(args, input, write_out);
    } else if (!kind.answer) {
      std::vector<std::string_view> actions = actions_of(kind);
      if (!actions.empty()) action_of(kind.name, args, actions);
      throw NotYetError(std::string(kind.not_yet.what), std::string(kind.not_yet.comes_with));
    } else {
      answer = kind.answer(args, input);
    }
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s\n", e.usage().c_str());
    return fail(e.what(), UsageError::kExitStatus);
  } catch (const NotYetError& e) {
    return fail(e.what(), NotYetError::kExitStatus);
  } catch (const std::exception& e) {
    return fail(e.what(), 1);
  }
  // The line break apart: appended, it could copy an answer of hundreds of
  // megabytes.
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fputc('\n', stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace zelto::bridge
