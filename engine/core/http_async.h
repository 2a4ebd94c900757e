// The asynchronous HTTP client: many requests at once on libcurl's multi
// interface, driven by one event loop (poll) on the calling thread, with
// timers for the waits between requests. It applies the blocking client's
// rules hop for hop (shared code): redirects followed by hand with the
// secret headers dropped on a host change, the body cap, the cookie policy.
//
//   AsyncClient client(options);
//   client.send(request, [](AsyncResult r) { ... r.response or r.error ... });
//   client.after(0.5, [] { ... });
//   client.run();  // returns when no request and no timer is left
//
// Callbacks run inside run(); they may start requests and timers of their own.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/http.h"

namespace zelto::http {

// The clock and the sleep of a loop. Tests hand in their own so that long
// waits cost no real time; the defaults are the monotonic clock in seconds
// and a real sleep.
struct Timing {
  std::function<double()> clock;
  std::function<void(double)> sleep;
};
double monotonic();
Timing real_timing();

struct AsyncResult {
  std::optional<Response> response;  // set when an answer was read
  std::exception_ptr error;          // else the RequestError the request ended with
};

class AsyncClient {
 public:
  using Done = std::function<void(AsyncResult)>;

  explicit AsyncClient(ClientOptions options = {}, Timing timing = real_timing());
  ~AsyncClient();
  AsyncClient(const AsyncClient&) = delete;
  AsyncClient& operator=(const AsyncClient&) = delete;

  // Starts a request now; done is called once, from run().
  void send(Request request, Done done);
  // Calls fn from run() once the loop's clock reaches `when` (or after
  // `seconds`).
  void at(double when, std::function<void()> fn);
  void after(double seconds, std::function<void()> fn);
  // Calls fn from run() whenever fd has something to read (another
  // program's pipe read on this loop, say) until unwatch(fd). A watched
  // descriptor keeps the loop running.
  void watch(int fd, std::function<void()> fn);
  void unwatch(int fd);
  // Runs until no request is open and no timer is left.
  void run();
  // Runs until done() answers true (checked after each callback), or nothing is left.
  void run_until(const std::function<bool()>& done);
  double now() const { return timing_.clock(); }
  std::size_t open_requests() const;

  // The options apply to requests started from now on (the crawl switches
  // to a TLS hello without ALPN this way).
  ClientOptions& options() { return options_; }
  // The most body bytes the open transfers hold together (0, the default:
  // no bound beyond each request's max_body). Past it, one transfer (the
  // first to meet the bound) reads on and the others wait, paused, until
  // bodies are handed over and there is room again.
  void bound_bodies(std::size_t most);
  const Timing& timing() const { return timing_; }

 private:
  struct Job;
  struct Impl;
  void start_hop(std::shared_ptr<Job> job);
  void finished(void* easy, int code);
  bool advance();
  void stop_asked_transfers();
  void resume_waiting();
  void wait_for_sockets();
  void fire_watches(const std::vector<int>& ready);
  bool step();

  ClientOptions options_;
  Timing timing_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelto::http
