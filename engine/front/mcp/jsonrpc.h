// JSON-RPC 2.0 over a pair of descriptors, one message per line (the MCP
// stdio transport). The reader runs on its own thread so that a client's
// ping and cancellation reach the server while a long request runs on
// another; the writer lets any thread send a whole line at a time.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/json.h"
#include "core/json_parse.h"

namespace zelto::mcp::rpc {

inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;
inline constexpr int INTERNAL_ERROR = -32603;

// The longest line the reader accepts; longer ones are answered as a parse
// error and skipped, so a runaway client cannot fill the memory.
inline constexpr std::size_t MAX_LINE = 16u << 20;

Json error(const Json& id, int code, const std::string& message);
// The answer to id, holding value (moved in, not copied: a tool's answer
// can hold hundreds of rows).
Json result(const Json& id, Json value);
Json notification(const std::string& method, const Json& params);

// A valid request id: a string or an integer.
bool is_id(const Json& id);

class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}
  // Writes the message and a line end; false once the other side is gone.
  bool send(const Json& message);

 private:
  int fd_;
  std::mutex mutex_;
  bool broken_ = false;
};

// What the reader hands on for one line: its value, or nullopt and a
// sentence saying why the line could not be read.
using OnValue = std::function<void(std::optional<Json>, const std::string& problem)>;

// Reads lines from fd on its own thread. Each non-blank line is parsed (within
// kJsonMaxDepth) and handed to on_value; a line that is no JSON, nests too
// deep or runs past MAX_LINE gives on_value(nullopt, why). At the end of input
// (or a read error) on_end runs once. Meanwhile, and after the end of input
// too, the reader watches out_fd (the answers' descriptor, -1 for none):
// once the other side has closed it (a client that went away), reading
// stops and on_gone runs once. stop() ends the reader's thread.
class Reader {
 public:
  Reader(int fd, OnValue on_value, std::function<void()> on_end, int out_fd = -1,
         std::function<void()> on_gone = nullptr);
  ~Reader();
  void start();
  void stop();
  void join();

 private:
  enum class Woke { input, gone, stopped };
  void run();
  // Waits until fd has bytes (Woke::input), out_fd is closed by the other
  // side or stop() was called; read_input false waits for the other two.
  Woke wait(bool read_input);
  int fd_;
  int out_fd_;
  std::function<void()> on_gone_;
  // A pipe whose write end stop() closes, waking the wait.
  int wake_[2] = {-1, -1};
  OnValue on_value_;
  std::function<void()> on_end_;
  std::thread thread_;
};

}  // namespace zelto::mcp::rpc
