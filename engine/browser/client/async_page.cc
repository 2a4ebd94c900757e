/*
 * Turns requests to the browser child into coroutines that resume on the reply or on a timer of
 * the loop, whichever comes first. The page's methods go through call(), which adds the page,
 * shortens the wait to the deadline and turns a failed reply into Expired or BrowserError.
 */
#include "async_page.h"

#include <algorithm>
#include <memory>

namespace zelto::browser {

namespace {

// Shared by the awaiter, the reply callback and the timer, since the later callback can run after
// the coroutine has gone on. Whichever comes first sets `done`; the other must then do nothing,
// because resuming the handle twice is undefined.
struct CallState {
  bool done = false;
  Reply reply;
  std::coroutine_handle<> h;
};

struct CallAwait {
  Child& child;
  http::AsyncClient& loop;
  std::string op;
  Json args;
  double timeout_s;
  std::shared_ptr<CallState> st = std::make_shared<CallState>();

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    st->h = h;
    auto s = st;
    long long id = child.send(op, std::move(args), [s](Reply r) {
      if (s->done) return;
      s->done = true;
      s->reply = std::move(r);
      s->h.resume();
    });
    Child* c = &child;
    loop.after(timeout_s, [s, c, id] {
      if (s->done) return;
      s->done = true;
      // Reached through a plain pointer, so the child must outlive its pending requests.
      c->forget(id);
      s->reply.ok = false;
      s->reply.kind = "timeout";
      s->reply.name = "TimeoutError";
      // The empty message marks a timeout of this timer; call() relies on it to tell it from a
      // timeout the browser reports with words.
      s->reply.message = "";
      s->h.resume();
    });
  }
  Reply await_resume() { return std::move(st->reply); }
};

}  // namespace

co::Task<Reply> request(Child& child, http::AsyncClient& loop, std::string op, Json args,
                        double timeout_s) {
  // A named awaiter: GCC 12 destroys the members of a braced temporary
  // inside a co_await expression twice.
  CallAwait wait{child, loop, std::move(op), std::move(args), timeout_s};
  Reply r = co_await wait;
  co_return r;
}

// A deadline of 0 or less means there is none.
bool AsyncPage::expired() const {
  return deadline_ > 0 && loop_.now() >= deadline_;
}

void AsyncPage::check() const {
  if (expired()) throw Expired();
}

co::Task<Json> AsyncPage::call(std::string op, Json args, double timeout_s, bool bounded) {
  bool capped = false;
  if (bounded && deadline_ > 0) {
    double left = deadline_ - loop_.now();
    if (left <= 0) throw Expired();
    // With 4 seconds left, a 30 second request waits 4, and running out then counts as the
    // deadline passing (Expired), not as a browser that failed to answer.
    if (left < timeout_s) {
      timeout_s = left;
      capped = true;
    }
  }
  args["page"] = page_;
  Reply r = co_await request(child_, loop_, op, std::move(args), timeout_s);
  if (r.ok) co_return r.value;
  if (r.kind == "timeout" && r.message.empty()) {
    if (capped) throw Expired();
    throw BrowserError("timeout",
                       "The browser did not answer the request \"" + op + "\" within " +
                           std::to_string(static_cast<int>(timeout_s)) + " seconds.",
                       "TimeoutError");
  }
  throw BrowserError(r.kind, r.message, r.name);
}

co::Task<Json> AsyncPage::eval(std::string expression, int frame, double timeout_s) {
  Json args = Json::object();
  args["expression"] = std::move(expression);
  if (frame >= 0) {
    args["frame"] = frame;
    args["timeout_ms"] = static_cast<long long>(timeout_s * 1000);
  }
  // The wait here is a second longer than the limit sent for a frame, 6 s against 5000 ms, which
  // leaves time for the browser's own answer.
  co_return co_await call("evaluate", std::move(args), timeout_s + 1);
}

co::Task<Json> AsyncPage::call_fn(std::string function, Json arg, double timeout_s) {
  Json args = Json::object();
  args["expression"] = std::move(function);
  args["call"] = true;
  // A null `arg` is not sent at all.
  if (!arg.is_null()) args["arg"] = std::move(arg);
  co_return co_await call("evaluate", std::move(args), timeout_s);
}

co::Task<void> AsyncPage::press(std::string key) {
  Json args = Json::object();
  args["key"] = std::move(key);
  co_await call("press", std::move(args));
}

co::Task<void> AsyncPage::viewport(int width, int height, bool bounded) {
  Json args = Json::object();
  args["width"] = width;
  args["height"] = height;
  // Unbounded, it ignores the deadline and so still works after it has passed, with a shorter wait
  // of 5 seconds.
  co_await call("viewport", std::move(args), bounded ? 30 : 5, bounded);
}

co::Task<void> AsyncPage::pause(double seconds) {
  check();
  co_await co::sleep{loop_, seconds};
  // The sleep is not cut short at the deadline, so one that passed meanwhile is noticed here.
  check();
}

}  // namespace zelto::browser
