// One open browser page driven from coroutines on the render job's loop:
// every operation is a request to the automation program that is awaited
// while the other pages go on. A page may carry a deadline; an operation
// that would outlive it is cut short with Expired.
#pragma once

#include <exception>
#include <string>

#include "client.h"
#include "core/http_async.h"
#include "core/json.h"
#include "task.h"

namespace zelto::browser {

// The page's deadline passed. Not an ordinary failure: the steps that
// forgive a failure let this one through.
class Expired : public std::exception {
 public:
  const char* what() const noexcept override { return ""; }
};

class AsyncPage {
 public:
  AsyncPage(Child& child, http::AsyncClient& loop, std::string page)
      : child_(child), loop_(loop), page_(std::move(page)) {}

  const std::string& id() const { return page_; }
  http::AsyncClient& loop() { return loop_; }
  Child& child() { return child_; }

  // The deadline on the monotonic clock (seconds); 0 for none.
  void set_deadline(double at) { deadline_ = at; }
  double deadline() const { return deadline_; }
  bool expired() const;
  // Throws Expired when the deadline has passed.
  void check() const;

  // One request about this page (its id is added as "page"); the reply's
  // value, or BrowserError. `bounded` false ignores the deadline (putting
  // the page back in order after a failure).
  co::Task<Json> call(std::string op, Json args, double timeout_s = 60, bool bounded = true);
  // An expression, or a function text called with one argument.
  co::Task<Json> eval(std::string expression, int frame = -1, double timeout_s = 60);
  co::Task<Json> call_fn(std::string function, Json arg = Json(), double timeout_s = 60);
  co::Task<void> press(std::string key);
  co::Task<void> viewport(int width, int height, bool bounded = true);
  co::Task<void> pause(double seconds);

 private:
  Child& child_;
  http::AsyncClient& loop_;
  std::string page_;
  double deadline_ = 0;
};

// One request to the child awaited on `loop`; the reply, or a timeout reply
// (kind "timeout", name "TimeoutError", empty message) after timeout_s.
co::Task<Reply> request(Child& child, http::AsyncClient& loop, std::string op, Json args,
                        double timeout_s);

}  // namespace zelto::browser
