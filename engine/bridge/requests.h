// Requests: engine commands that answer once and end. The whole standard
// output is the answer (one JSON text and a line feed); exit status 0 means
// success, otherwise standard error holds one sentence saying why. Input
// text comes on standard input and is read to its end before the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "words.h"

namespace zelto::bridge {

// Gets the words after the command word and the input text; returns the
// answer text, or throws zelto::Error (exit 1) or UsageError (exit 2).
using RequestHandler = std::string (*)(const Words& args, const std::string& input);

struct RequestKind {
  std::string_view name;
  RequestHandler answer;
};

const std::vector<RequestKind>& request_kinds();
const RequestKind* find_request_kind(std::string_view word);

// Reads standard input to its end, runs the handler and prints the answer.
int run_request(const RequestKind& kind, const Words& args);

// The answers (requests_*.cc).
std::string answer_running(const Words& args, const std::string& input);
std::string answer_slots(const Words& args, const std::string& input);
std::string answer_location(const Words& args, const std::string& input);
std::string answer_migrate(const Words& args, const std::string& input);
std::string answer_follow(const Words& args, const std::string& input);
std::string answer_crawlsettings(const Words& args, const std::string& input);
std::string answer_crawlctl(const Words& args, const std::string& input);

// The first word after the command (its action), or a UsageError naming the
// actions the command knows.
std::string action_of(std::string_view command, const Words& args,
                      const std::vector<std::string_view>& actions);

}  // namespace zelto::bridge
