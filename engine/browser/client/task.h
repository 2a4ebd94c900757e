// Coroutines on one event loop (http::AsyncClient): a page task of the
// render job is written as straight code that waits with co_await, and
// many such tasks run at once on one thread, switching only where they wait.
//
//   co::Task<int> two(http::AsyncClient& loop) { co_await co::sleep(loop, 0.1); co_return 2; }
//   co::spawn(two(loop), [](std::exception_ptr e) { ... });   // starts it now
//   loop.run_until([&] { return finished; });
//
// A Task starts when it is awaited (or spawned) and hands its value or its
// exception to the one that awaits it. Nothing here uses threads.
#pragma once

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/http_async.h"

namespace zelto::co {

template <class T = void>
class Task;

namespace detail {

struct Final {
  bool await_ready() noexcept { return false; }
  template <class P>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
    auto next = h.promise().next;
    return next ? next : std::noop_coroutine();
  }
  void await_resume() noexcept {}
};

struct PromiseBase {
  std::coroutine_handle<> next;
  std::exception_ptr error;
  std::suspend_always initial_suspend() noexcept { return {}; }
  Final final_suspend() noexcept { return {}; }
  void unhandled_exception() { error = std::current_exception(); }
};

}  // namespace detail

template <class T>
class Task {
 public:
  struct promise_type : detail::PromiseBase {
    std::optional<T> value;
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    void return_value(T v) { value = std::move(v); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Task() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    h_.promise().next = awaiting;
    return h_;
  }
  T await_resume() {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
    return std::move(*h_.promise().value);
  }

 private:
  Handle h_;
};

template <>
class Task<void> {
 public:
  struct promise_type : detail::PromiseBase {
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    void return_void() {}
  };
  using Handle = std::coroutine_handle<promise_type>;

  explicit Task(Handle h) : h_(h) {}
  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  ~Task() {
    if (h_) h_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    h_.promise().next = awaiting;
    return h_;
  }
  void await_resume() {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_;
};

// A coroutine that starts at once and frees itself when it ends.
struct Detached {
  struct promise_type {
    Detached get_return_object() { return {}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
};

// Starts a task now; `done` gets its exception (null when it ended well).
inline Detached spawn(Task<void> task, std::function<void(std::exception_ptr)> done) {
  std::exception_ptr error;
  try {
    co_await task;
  } catch (...) {
    error = std::current_exception();
  }
  if (done) done(error);
}

// Waits `seconds` on the loop.
struct sleep {
  http::AsyncClient& loop;
  double seconds;
  bool await_ready() const noexcept { return seconds <= 0; }
  void await_suspend(std::coroutine_handle<> h) {
    loop.after(seconds, [h] { h.resume(); });
  }
  void await_resume() const noexcept {}
};

// A one-shot signal: clear until set, then set for good.
class Signal {
 public:
  explicit Signal(http::AsyncClient& loop) : loop_(loop) {}
  bool is_set() const { return set_; }
  void set() {
    if (set_) return;
    set_ = true;
    auto waiting = std::move(waiting_);
    for (auto h : waiting) loop_.after(0, [h] { h.resume(); });
  }
  struct Wait {
    Signal& s;
    bool await_ready() const noexcept { return s.set_; }
    void await_suspend(std::coroutine_handle<> h) { s.waiting_.push_back(h); }
    void await_resume() const noexcept {}
  };
  Wait wait() { return {*this}; }

 private:
  http::AsyncClient& loop_;
  bool set_ = false;
  std::deque<std::coroutine_handle<>> waiting_;
};

// A counting limit: at most `slots` holders at once, served in the order asked.
//   co_await slots.take();  ...  slots.give();
class Slots {
 public:
  Slots(http::AsyncClient& loop, int slots) : loop_(loop), free_(slots) {}
  struct Take {
    Slots& s;
    bool await_ready() noexcept {
      if (s.free_ > 0 && s.waiting_.empty()) {
        --s.free_;
        return true;
      }
      return false;
    }
    void await_suspend(std::coroutine_handle<> h) { s.waiting_.push_back(h); }
    void await_resume() const noexcept {}
  };
  Take take() { return {*this}; }
  // A freed slot goes straight to the first waiter.
  void give() {
    if (waiting_.empty()) {
      ++free_;
      return;
    }
    auto h = waiting_.front();
    waiting_.pop_front();
    loop_.after(0, [h] { h.resume(); });
  }

 private:
  http::AsyncClient& loop_;
  int free_;
  std::deque<std::coroutine_handle<>> waiting_;
};

}  // namespace zelto::co
