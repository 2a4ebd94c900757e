// The page fetcher: asynchronous GETs of the crawled site on one event
// loop, paced at an adaptive rate, with retries, refusal and failure
// counting, waiting for a lost internet connection, and the progress lines
// the window reads ("@RATE", "@WAIT", "@OFFLINE"). The rules it follows
// where they are a choice are written down in docs/crawler.md.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/http.h"
#include "core/http_async.h"
#include "core/json.h"
#include "core/site.h"

namespace zelto::crawl {

// The crawl's stop test answered true during a fetch or a wait.
class UserStop : public Error {
 public:
  UserStop() : Error("The crawl was stopped by the user.") {}
};

// The site ended the crawl (refusals in a row, or unreachable); the
// diagnosis record says why.
class ChallengeStop : public Error {
 public:
  explicit ChallengeStop(Json diagnosis);
  Json diagnosis;
};

// The site's pages took longer than the timeout, FAILURES in a row, though
// the site took every connection: it is slow, not down. The crawl stops
// there, keeping what it fetched, and says so.
class SlowStop : public Error {
 public:
  // why: what happened, as a clause ("the site took the connections, but …").
  explicit SlowStop(std::string why);
  std::string why;
};

// An answer shaped like the HTTP client's, made by the browser fetcher.
struct Resp {
  Resp(int status, http::Headers headers, std::string content);
  int status_code = 0;
  http::Headers headers;
  std::string content;
  bool is_redirect = false;
};

// What one fetch of a URL gives: an answer (status above 0), or a request
// that failed after its retries (status 0, error set).
struct Fetched {
  std::string url;
  int status = 0;
  http::Headers headers;
  std::string body;
  double ms = 0;            // time of the last attempt
  std::string redirect_to;  // the Location of a 3xx answer, resolved and normalised
  std::string http_version;
  std::string error;       // the failure text when no answer came
  std::string error_kind;  // its kind ("ReadTimeout"…)
  int tries = 1;
  bool answered() const { return status > 0; }
};

class Fetcher {
 public:
  static constexpr double SLOW_FACTOR = 2.0;
  static constexpr double SLOW_FLOOR_MS = 1000;
  static constexpr double CALM_FACTOR = 1.3;
  static constexpr int CALM_RUN = 20;
  static constexpr double MIN_RPS = 0.5;
  static long long refusal_limit();
  static long long failure_limit();
  // Attempts per URL for passing failures, the back-off between them, the
  // longest Retry-After honoured, the body cap of a page.
  static constexpr int TRIES = 3;
  static constexpr double BACKOFF[] = {2, 6};
  static constexpr double MAX_WAIT = 120;
  static constexpr std::size_t MAX_BODY = 50u << 20;
  // Seconds between two tests of the connection while offline.
  static constexpr double OFFLINE_CHECK = 5;

  using OnChange = std::function<void(double rps, const std::string& reason)>;
  using Done = std::function<void(Fetched, std::exception_ptr)>;

  Fetcher(double rps, double timeout, OnChange on_change = {}, std::function<bool()> stop = {},
          http::Timing timing = http::real_timing());
  ~Fetcher();

  // Fetches url (no redirect followed: a 3xx answer is the result, with
  // redirect_to). done gets the result, or UserStop/ChallengeStop/SlowStop. It runs
  // from the loop (run()).
  void get(const std::string& url, Done done);
  // get() and run the loop until it is done; rethrows UserStop/ChallengeStop.
  Fetched get_now(const std::string& url);
  // Runs the loop until every fetch is done.
  void run();

  // Takes one answer's time and status into the rate.
  void observe(double ms, int status, std::optional<double> retry_after = std::nullopt);
  // Waits (polling internet_up) until the connection is back; throws
  // ChallengeStop after OFFLINE_MAX seconds, UserStop when stopped.
  void wait_online();

  double rps() const { return rps_; }
  double asked() const { return asked_; }
  http::AsyncClient& client() { return *client_; }

  // Replaceable for tests and for the crawl: the connection test, the line
  // writer (safe standard output by default) and the hook told of each
  // retry (the crawl writes a "retry" ledger event).
  std::function<bool()> internet_up;
  std::function<void(std::string_view)> say;
  std::function<void(const std::string& url, const std::string& reason)> on_retry;
  // The crawled site (host and port): only its answers, refusals and
  // silences count toward the crawl's end. Another origin the crawl
  // fetches from (another port of the same host) fails or refuses page by
  // page. Empty: every address counts.
  Site home;
  // The stop record of the answer that reached REFUSALS in a row (the crawl
  // makes its comparison request here); refusal_record when unset.
  std::function<Json(const Fetched&)> on_refusal;

 private:
  struct Attempt;
  http::ClientOptions make_client() const;
  http::Request page_request(const std::string& url) const;
  void set_header(double rps, const std::string& reason);
  double reserve_slot();
  void schedule(std::shared_ptr<Attempt> a, double not_before = 0);
  void send(std::shared_ptr<Attempt> a, bool alpn_retry = false);
  void answered(std::shared_ptr<Attempt> a, http::Response r, double ms, bool alpn_retry);
  void failed(std::shared_ptr<Attempt> a, const http::RequestError& e);
  void retry(std::shared_ptr<Attempt> a, const std::string& reason, double wait);
  void finish(std::shared_ptr<Attempt> a, Fetched f);
  void end(std::shared_ptr<Attempt> a, std::exception_ptr e);
  [[noreturn]] void refusal(const Fetched& r);
  bool stopped() const { return stop_ && stop_(); }
  bool at_home(const std::string& url) const;

  double asked_;
  double rps_;
  double timeout_;
  OnChange on_change_;
  std::function<bool()> stop_;
  std::unique_ptr<http::AsyncClient> client_;
  int good_run_ = 0;
  long long refusals_ = 0;
  long long failures_ = 0;
  long long slow_ = 0;     // of those failures, the last in a row that timed out after connecting
  double next_slot_ = 0;   // loop time of the next free request slot
  double hold_until_ = 0;  // no request before this loop time (Retry-After)
  std::exception_ptr ended_;  // the site ended the crawl: every fetch ends so
};

// The site's own record of a refusal that ends the crawl, until the access
// diagnosis gives a fuller one.
Json refusal_record(int status, const std::string& url);

}  // namespace zelto::crawl
