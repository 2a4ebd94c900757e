// The engine's side of the browser automation program (engine/browser/program/):
// starts `node` with that program in a process group of its own, speaks
// JSON lines with it, and ends it.
//
//   browser::Child child;                       // starts node
//   Json got = child.launch({.headless = true}); // starts the browser
//   Json c = child.call("context", {{"user_agent", ua}, {"rules", rules}});
//   ...
//   child.close();                              // also done by the destructor
//
// Requests go on the child's standard input, and with them every secret
// (allow-list headers): nothing secret is ever on its command line or in its
// environment. Replies are read from a non-blocking pipe, on the caller's
// event loop when it gives one (ChildOptions::loop) or with poll(), never
// with a blocking read; a reply line is bounded. Events the child sends between replies go to
// `on_event`.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/http_async.h"
#include "core/json.h"

namespace zelto::browser {

// No way to drive a browser here at all (no node, no automation program).
class Unavailable : public Error {
 public:
  using Error::Error;
};

// A request the child answered with ok:false, or a child that went away.
// kind is the child's ("timeout", "launch", "bad_request", "closed",
// "no_answer", "error") or "gone" when the child ended.
class BrowserError : public Error {
 public:
  BrowserError(std::string kind, const std::string& message, std::string name = "")
      : Error(message), kind(std::move(kind)), name(std::move(name)) {}
  std::string kind;
  // The failure's own name as the automation library gave it
  // ("TimeoutError", "Error"), empty when the engine made the failure.
  std::string name;
};

// A reply as it came: ok with its value, or the child's failure.
struct Reply {
  bool ok = false;
  Json value;
  std::string kind, name, message;
};

struct ChildOptions {
  // The automation program; empty: <folder of libzelto_browser.so>/browser/main.js.
  std::filesystem::path script;
  // The longest reply line accepted (a page body travels base64-encoded).
  std::size_t max_line = std::size_t{160} << 20;
  // Events ({"event": ...}) that arrive while a reply is awaited.
  std::function<void(const Json&)> on_event;
  // The caller's event loop: when set, a reply is awaited by running that
  // loop with the child's pipe among its descriptors, so the loop's own
  // requests and timers go on meanwhile. Else the pipe is polled alone.
  http::AsyncClient* loop = nullptr;
};

struct LaunchOptions {
  bool headless = true;
  bool start_minimized = false;
  // The launch options; empty: paths::chrome_launch().
  std::optional<Json> launch;
};

class Child {
 public:
  explicit Child(ChildOptions options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Sends one request and waits up to timeout_s for its reply; the reply's
  // value, or BrowserError.
  Json call(const std::string& op, Json args = Json::object(), double timeout_s = 60);

  // Sends one request marked to run at once beside the others (the child
  // does not queue it) and returns its id; `done` is called with the reply
  // while the loop given to attach() runs. Late replies of forgotten ids are
  // passed over.
  long long send(const std::string& op, Json args, std::function<void(Reply)> done);
  void forget(long long id);
  // Reads the child's pipe on `loop` for good: replies of send() and events
  // arrive while the loop runs, and call() waits on it too.
  void attach(http::AsyncClient& loop);
  // Stops reading on that loop; call() waits as it did before attach().
  void detach();
  bool attached() const { return attached_ != nullptr; }

  // Starts the browser. A channel launch that fails while a browser
  // executable was found is retried by that path (by the child). A browser
  // that does not start: BrowserError kind "launch" with a sentence naming
  // the browser and this computer.
  Json launch(const LaunchOptions& options);

  // Closes the browser and ends the child: the close request, up to 3 s,
  // then TERM and at last KILL to its process group. Safe to call twice.
  void close();

  pid_t pid() const { return pid_; }
  // The read end of the child's standard output (for a caller's own poll).
  int fd() const { return out_; }
  // Reads what the pipe holds without waiting and hands over events; true
  // while the child is there.
  bool pump();
  bool running() const { return pid_ > 0; }

 private:
  void write_line(const std::string& line);
  bool read_some(int wait_ms);
  std::optional<Json> next_line();
  std::optional<Json> take_reply(long long id);
  void dispatch(Json line);
  void drain();
  void wait_on_poll(const std::function<bool()>& got, double deadline);
  void wait_on_loop(const std::function<bool()>& got, double deadline);
  void reap(double wait_s);
  [[noreturn]] void gone(const std::string& why);

  ChildOptions options_;
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  long long next_id_ = 1;
  std::string pending_;
  bool eof_ = false;
  http::AsyncClient* attached_ = nullptr;
  std::map<long long, std::function<void(Reply)>> waiting_;
  long long sync_id_ = 0;
  std::optional<Json> sync_reply_;
};

// The bytes of a body the child sent base64-encoded; ParseError when the
// text is not base64.
std::string decode_base64(std::string_view text);

// Where the automation program lies by default.
std::filesystem::path child_script();

}  // namespace zelto::browser
