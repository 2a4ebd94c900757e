#include "core/http_async.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "core/http_easy.h"

namespace zelto::http {

double monotonic() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Timing real_timing() {
  return {monotonic, [](double s) {
            if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
          }};
}

// One request across its hops.
struct AsyncClient::Job {
  Request request;  // as asked
  Request hop;      // what the next hop sends (secrets dropped after a host change)
  std::string url;  // address of the current hop
  std::vector<Response> history;
  Done done;
  double started = 0;
  CURL* easy = nullptr;
  std::unique_ptr<detail::Transfer> transfer;
};

namespace {

// The longest one wait on the sockets lasts; curl's own timeouts and the
// loop's timers cut it short.
constexpr int kLongestWait = 200;  // milliseconds

bool stop_asked(const Request& r) {
  return (r.stop && r.stop->load()) || (r.should_stop && r.should_stop());
}

}  // namespace

struct AsyncClient::Impl {
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  std::map<CURL*, std::shared_ptr<Job>> open;
  // Timers by due time; equal times keep their order of arrival.
  std::multimap<double, std::function<void()>> timers;
  // Descriptors read on this loop, with what to call when one is readable.
  std::map<int, std::function<void()>> watches;
  std::vector<int> ready;  // those the last wait found readable
  detail::BodyRoom room;   // the bodies in flight together (bound_bodies)
};

AsyncClient::AsyncClient(ClientOptions options, Timing timing)
    : options_(std::move(options)), timing_(std::move(timing)), impl_(std::make_unique<Impl>()) {
  detail::init_curl_once();
  if (!timing_.clock || !timing_.sleep) {
    Timing real = real_timing();
    if (!timing_.clock) timing_.clock = real.clock;
    if (!timing_.sleep) timing_.sleep = real.sleep;
  }
  impl_->multi = curl_multi_init();
  if (!impl_->multi)
    throw RequestError("ProtocolError", "The HTTP library could not start a client.");
  curl_multi_setopt(impl_->multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  // Cookies live in one store for every handle of this client.
  impl_->share = curl_share_init();
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

AsyncClient::~AsyncClient() {
  for (auto& [easy, job] : impl_->open) {
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
  }
  curl_multi_cleanup(impl_->multi);
  curl_share_cleanup(impl_->share);
}

std::size_t AsyncClient::open_requests() const {
  return impl_->open.size();
}

void AsyncClient::send(Request request, Done done) {
  auto job = std::make_shared<Job>();
  job->hop = detail::with_defaults(request, options_);
  job->url = request.url;
  job->request = std::move(request);
  job->done = std::move(done);
  job->started = monotonic();
  if (stop_asked(job->request)) {
    // Never sent: the caller hears of it from the loop, like any answer.
    AsyncResult r;
    r.error = std::make_exception_ptr(
        RequestError("Stopped", "The request to " + job->url + " was stopped."));
    at(now(), [job, r] { job->done(r); });
    return;
  }
  start_hop(job);
}

void AsyncClient::start_hop(std::shared_ptr<Job> job) {
  if (auto unsent = too_long(job->url, job->hop.headers)) {
    // Never sent: the caller hears of it from the loop, like any answer.
    AsyncResult r;
    r.error = std::make_exception_ptr(*unsent);
    at(now(), [job, r] { job->done(r); });
    return;
  }
  CURL* easy = curl_easy_init();
  if (!easy) {
    AsyncResult r;
    r.error = std::make_exception_ptr(
        RequestError("ProtocolError", "The HTTP library could not start a request."));
    at(now(), [job, r] { job->done(r); });
    return;
  }
  job->easy = easy;
  job->transfer = std::make_unique<detail::Transfer>();
  if (impl_->room.most > 0) job->transfer->room = &impl_->room;
  curl_easy_setopt(easy, CURLOPT_SHARE, impl_->share);
  detail::prepare(easy, options_, job->hop, job->url, job->hop.headers, *job->transfer);
  impl_->open[easy] = job;
  curl_multi_add_handle(impl_->multi, easy);
}

void AsyncClient::finished(void* handle, int code) {
  CURL* easy = static_cast<CURL*>(handle);
  auto it = impl_->open.find(easy);
  if (it == impl_->open.end()) return;
  auto job = it->second;
  impl_->open.erase(it);
  curl_multi_remove_handle(impl_->multi, easy);
  detail::leave_room(*job->transfer);
  resume_waiting();
  detail::keep_accepted_cookies(easy, options_.cookies,
                                job->transfer->response.headers.has("Set-Cookie"));
  AsyncResult result;
  try {
    Response answer =
        detail::finish(easy, static_cast<CURLcode>(code), *job->transfer, job->hop, job->url);
    const int max_redirects = std::min(job->request.max_redirects, options_.max_redirects);
    auto next =
        detail::next_hop(job->request, job->hop, job->url, answer, job->history, max_redirects);
    curl_easy_cleanup(easy);
    job->easy = nullptr;
    job->transfer.reset();
    if (next) {
      job->url = std::move(*next);
      start_hop(job);
      return;
    }
    answer.history = std::move(job->history);
    answer.elapsed = monotonic() - job->started;
    result.response = std::move(answer);
  } catch (...) {
    if (job->easy) curl_easy_cleanup(easy);
    job->easy = nullptr;
    job->transfer.reset();
    result.error = std::current_exception();
  }
  job->done(std::move(result));
}

void AsyncClient::bound_bodies(std::size_t most) {
  impl_->room.most = most;
}

void AsyncClient::at(double when, std::function<void()> fn) {
  impl_->timers.emplace(when, std::move(fn));
}

void AsyncClient::after(double seconds, std::function<void()> fn) {
  at(now() + std::max(0.0, seconds), std::move(fn));
}

// Ends every open transfer whose request's stop turned true, its connection
// closed, with the RequestError kind "Stopped" (as the blocking client does).
// Checked on every turn of the loop, which never waits longer than
// kLongestWait, so a stop ends a slow answer within that time.
void AsyncClient::stop_asked_transfers() {
  std::vector<CURL*> stopping;
  for (const auto& [easy, job] : impl_->open)
    if (stop_asked(job->request)) stopping.push_back(easy);
  for (CURL* easy : stopping) {
    auto it = impl_->open.find(easy);
    auto job = it->second;
    impl_->open.erase(it);
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
    detail::leave_room(*job->transfer);
    job->easy = nullptr;
    job->transfer.reset();
    AsyncResult result;
    result.error = std::make_exception_ptr(
        RequestError("Stopped", "The request to " + job->url + " was stopped."));
    job->done(std::move(result));
  }
  if (!stopping.empty()) resume_waiting();
}

// Lets every transfer that waits for room in the bodies read on; one that
// still finds none pauses again at its next bytes.
void AsyncClient::resume_waiting() {
  for (const auto& [easy, job] : impl_->open) {
    if (!job->transfer || !job->transfer->paused) continue;
    job->transfer->paused = false;
    curl_easy_pause(easy, CURLPAUSE_CONT);
  }
}

// Lets curl move every transfer on as far as it can without waiting, then
// reports the finished ones. True when at least one finished (its callback
// may have started requests or timers).
bool AsyncClient::advance() {
  int running = 0;
  curl_multi_perform(impl_->multi, &running);
  bool any = false;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    finished(msg->easy_handle, msg->data.result);
    any = true;
  }
  return any;
}

// Waits until a transfer's socket is ready, curl's own timeout comes, or
// the first timer is due, whichever is first.
void AsyncClient::wait_for_sockets() {
  int wait_ms = kLongestWait;
  if (!impl_->timers.empty()) {
    // Clamped before the conversion: a timer weeks away is past what an
    // int of milliseconds holds.
    double wait = impl_->timers.begin()->first - now();
    wait_ms = static_cast<int>(std::clamp(wait * 1000, 0.0, static_cast<double>(wait_ms)));
  }
  std::vector<curl_waitfd> extra;
  for (const auto& [fd, fn] : impl_->watches) extra.push_back({fd, CURL_WAIT_POLLIN, 0});
  curl_multi_poll(impl_->multi, extra.empty() ? nullptr : extra.data(),
                  static_cast<unsigned>(extra.size()), wait_ms, nullptr);
  impl_->ready.clear();
  for (const auto& w : extra)
    if (w.revents) impl_->ready.push_back(w.fd);
}

void AsyncClient::watch(int fd, std::function<void()> fn) {
  impl_->watches[fd] = std::move(fn);
}

void AsyncClient::unwatch(int fd) {
  impl_->watches.erase(fd);
}

void AsyncClient::fire_watches(const std::vector<int>& ready) {
  for (int fd : ready) {
    auto it = impl_->watches.find(fd);
    if (it == impl_->watches.end()) continue;
    auto fn = it->second;  // the callback may unwatch its own descriptor
    fn();
  }
}

// One turn of the loop: transfers progress, finished ones report, due
// timers fire. False when nothing is left to do.
//
// Finished transfers are collected straight after every perform, before any
// wait: on a fast link an answer often arrives inside the very perform that
// sent its request, and the connection then sits idle in curl's pool with no
// socket left to watch, so a poll would sleep its whole length before the
// answer were seen.
bool AsyncClient::step() {
  // Before curl reads on: an answer that came in while a callback was busy
  // is not delivered once its request has been stopped.
  stop_asked_transfers();
  if (impl_->open.empty() && impl_->timers.empty() && impl_->watches.empty()) return false;
  if (!impl_->watches.empty()) {
    // Sockets, watched descriptors and timers in one wait.
    if (impl_->open.empty() || !advance()) {
      wait_for_sockets();
      if (!impl_->open.empty()) advance();
      std::vector<int> ready = std::move(impl_->ready);
      impl_->ready.clear();
      fire_watches(ready);
    }
  } else if (impl_->open.empty()) {
    // Only timers: the loop's own sleep (a test's clock skips it).
    double due = impl_->timers.begin()->first;
    double wait = due - now();
    if (wait > 0) timing_.sleep(wait);
  } else if (!advance() && !impl_->open.empty()) {
    wait_for_sockets();
    advance();
  }
  stop_asked_transfers();
  // Fire what is due, one at a time (a callback may add timers).
  while (!impl_->timers.empty() && impl_->timers.begin()->first <= now()) {
    auto fn = std::move(impl_->timers.begin()->second);
    impl_->timers.erase(impl_->timers.begin());
    fn();
  }
  return true;
}

void AsyncClient::run() {
  while (step()) {
  }
}

void AsyncClient::run_until(const std::function<bool()>& done) {
  while (!done() && step()) {
  }
}

}  // namespace zelto::http
