// The table of the page's commands: each name with its arguments (key
// and type), and the checks that turn one invocation's JSON argument object
// into typed values before any handler runs.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelto::shell {

enum class ArgType {
  Text,        // a JSON string
  Flag,        // true or false
  Whole,       // a non-negative integer (64-bit)
  Number,      // any JSON number
  OptWhole32,  // a 32-bit signed integer, null, or left out
  OptText,     // a string, null, or left out
  Texts,       // an array of strings
};

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  // Runs away from the thread that delivers invocations and answers later.
  bool blocking = false;
};

const std::vector<CommandSpec>& command_table();

// The command of that exact name, or nullptr.
const CommandSpec* find_command(std::string_view name);

// The refusal for a name that is not in the table.
std::string not_found_text(std::string_view name);

using ArgValue = std::variant<std::string, bool, std::uint64_t, double, std::optional<std::int32_t>,
                              std::optional<std::string>, std::vector<std::string>>;

// The checked arguments of one invocation, by key.
class Args {
 public:
  void set(std::string_view key, ArgValue v) { values_[std::string(key)] = std::move(v); }
  const std::string& text(std::string_view key) const { return get<std::string>(key); }
  bool flag(std::string_view key) const { return get<bool>(key); }
  std::uint64_t whole(std::string_view key) const { return get<std::uint64_t>(key); }
  double number(std::string_view key) const { return get<double>(key); }
  std::optional<std::int32_t> opt_whole(std::string_view key) const {
    return get<std::optional<std::int32_t>>(key);
  }
  const std::optional<std::string>& opt_text(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  const std::vector<std::string>& texts(std::string_view key) const {
    return get<std::vector<std::string>>(key);
  }

 private:
  template <class T>
  const T& get(std::string_view key) const {
    return std::get<T>(values_.at(std::string(key)));
  }
  std::map<std::string, ArgValue> values_;
};

// A missing or mistyped argument; what() is the text the page receives.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the command's arguments in table order. Extra keys are ignored.
Args check_args(const CommandSpec& command, const nlohmann::json& args);

}  // namespace zelto::shell
