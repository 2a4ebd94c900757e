// The engine words of the 22 engine-backed commands: which words each
// command's arguments become, which calls the shell refuses before any
// process starts, and which input reaches the engine's standard input.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_table.h"
#include "process.h"

namespace zelto::shell {

struct EngineCall {
  Words words;
  std::optional<std::string> input;  // nullopt: stdin is the null device
};

// The words for `command` (one of the engine-backed commands), or the
// refusal text ("unknown: <cmd> <action>", "unknown action: <action>").
struct EngineCallOrRefusal {
  std::optional<EngineCall> call;
  std::string refusal;
};
EngineCallOrRefusal engine_call(std::string_view command, const Args& args);

// True for the commands answered by one engine process.
bool is_engine_command(std::string_view command);

// The allowed (command word, action) pairs of `store`.
bool store_pair_allowed(std::string_view cmd, std::string_view action);

// The 17 job kinds.
bool is_job_kind(std::string_view kind);

// The tables themselves, for the engine's tests: every command word of
// `store` with its actions, the actions of `connections`, `tracker` and
// `ranges`, and the job kinds.
struct WordActions {
  std::string_view word;
  std::vector<std::string_view> actions;
};
std::vector<WordActions> store_pairs();
std::vector<WordActions> action_command_actions();
std::vector<std::string_view> job_kinds();

}  // namespace zelto::shell
