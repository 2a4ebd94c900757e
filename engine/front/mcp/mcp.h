// The MCP server: an assistant application reads the crawls stored on this
// computer and, with the person's yes, starts, stops, watches, diagnoses and
// deletes crawls and changes the crawl settings.
//
// Three ways in, all over the one tool registry tool_registry():
//   bridge -m zelto_mcp [serve]        JSON-RPC 2.0 over stdin/stdout (serve())
//   bridge -m zelto_mcp tools          the tool table as one JSON line
//   bridge -m zelto_mcp call NAME      one tool, JSON arguments on stdin
// and "--runs DIR" for another runs folder (the data folder follows it unless
// ZELTO_DATA names one).
//
// A tool reports a refusal by throwing ToolError with one sentence; any other
// exception is an internal failure. Tools that act in two calls (start_crawl,
// delete_crawl, and set_settings for changes that loosen a crawl's limits)
// answer a confirm token first and act only on a second call carrying it.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::mcp {

namespace fs = std::filesystem;

// The sentence a tool refuses with; the assistant sees its text.
class ToolError : public Error {
 public:
  using Error::Error;
};

// One-time confirm tokens: 8 hex digits, valid once and for TOKEN_LIFE seconds.
class Tokens {
 public:
  std::string token_for(const std::string& action, const Json& what, double now);
  // The subject the token was issued with. The token is spent in every case;
  // throws ToolError when it is unknown, spent, expired or for another action.
  Json use_token(const std::string& token, const std::string& action, double now);
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Entry {
    std::string action;
    Json what;
    double until = 0;
  };
  std::map<std::string, Entry> pending_;
};

// What every tool works on: the module's folders, the waiting tokens, and
// the hooks of the call that runs it (progress and cancellation in serve).
struct Context {
  fs::path here;  // the engine folder: bridge and the modules' libraries
  fs::path runs;  // the runs folder: one run folder per crawl
  fs::path data;  // the data folder: settings, start logs, trash
  Tokens tokens;
  std::function<void(double done, double total, const std::string& message)> progress;
  std::function<bool()> cancelled;

  void report(double done, double total, const std::string& message) const {
    if (progress) progress(done, total, message);
  }
  bool is_cancelled() const { return cancelled && cancelled(); }
};

// The module's folders: the engine folder that holds this library, and the
// runs and data folders of the engine folders module (ZELTO_DATA, else
// <runs>/_app when runs is given).
Context make_context(std::optional<fs::path> runs = std::nullopt);

// ---------------------------------------------------------------- registry

enum class Kind { Text, Integer, Number, Boolean, Object, Array, Other };

struct Param {
  std::string name;
  Kind kind = Kind::Text;
  bool nullable = false;
  std::optional<Kind> items;  // element type of an array
  std::optional<Json> def;    // none: the parameter is required
};

struct Hints {
  std::optional<bool> read_only, destructive, idempotent, open_world;
};

// A tool function gets every parameter, in declaration order, the caller's
// checked value or the parameter's default.
using ToolFn = Json (*)(Context&, const Json& args);

struct Tool {
  std::string name;
  std::string description;
  Hints hints;
  std::vector<Param> params;
  ToolFn fn;
};

// The sixteen tools, in their fixed order.
const std::vector<Tool>& tool_registry();
const Tool* find_tool(std::string_view name);

extern const char* const DATA_NOTE;
extern const char* const CRAWL_ID_RULE;
// Which figure of an answer to quote: the counted flags, not the raw rows.
extern const char* const COUNTED_NOTE;
// In its place, of a crawl whose checks did not run to their end (flags null).
extern const char* const NOT_COUNTED_NOTE;
// Of a crawl that fetched nothing: its checks had nothing to judge.
extern const char* const NOTHING_FETCHED_NOTE;
inline constexpr int TOKEN_LIFE = 600;

// The input schema of a tool and the tool table ("tools" mode, tools/list).
Json schema_of(const Tool& tool);
Json tool_table();

// The caller's arguments checked and converted against the tool's
// parameters: only the members given, in declaration order. ToolError on
// the first refusal.
Json coerce(const Tool& tool, const Json& args);
// Runs a tool by name: coerce, defaults, call. ToolError for an unknown name.
Json call_tool(Context& ctx, std::string_view name, const Json& args);

// ---------------------------------------------------------------- serve

// Speaks MCP over the two descriptors until `in` ends. Returns the exit status.
int serve(Context& ctx, int in_fd, int out_fd);

}  // namespace zelto::mcp

extern "C" int zelto_main(int argc, char** argv);
