// The one client through which the data sources call outside JSON APIs
// (Search Console, Analytics, Natural Language, Bing Webmaster Tools, the
// paid data API). Around every call it gives:
//  - a replay folder: with one, every call reads a recorded answer
//    (<folder>/<name>.json) instead of asking the service;
//  - a time limit on each try, enforced by libcurl itself: the whole
//    exchange may take `wait` seconds and each connect or wait for data at
//    most 30 of them. No thread is started and none is left behind;
//  - retries after passing failures (429, 500, 502, 503, 504, no answer),
//    pausing 2 × 3^i seconds after try i; an answer that came but cannot be
//    read (not JSON, cut off, too large) is given at once, not asked again;
//  - a step budget: seconds from the making of the client after which no
//    further try is sent.
// Outcomes come back as one JSON object: network failures, time-outs, error
// statuses and unreadable answers are error answers
//   {"error": {"code": <status> | "no answer" | "time limit", "message": …}}
// so a caller only looks for the "error" member. No error text holds a
// request address (a key may ride in a query).
//
// Every request allows only http and https, redirects included, and trusts
// ZELTO_CA_FILE when it is set.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/http.h"
#include "core/json.h"

namespace zelto::sources {

inline constexpr double CALL_WAIT = 60;  // seconds one outside call may take
inline constexpr int CALL_TRIES = 3;     // tries of one call
inline constexpr double WAIT_CAP = 30;   // seconds of one connect or one wait for data

// The code of an answer that parsed but does not hold what the service
// documents (a report without its rows or its aggregation type).
inline constexpr std::string_view WRONG_SHAPE = "wrong shape";

// A failure as words for a sentence after the service's name: "answered
// 401 (the sign-in or key was refused)", "answered with something that is
// not JSON (garbage)", "sent an answer too large to read …", "broke its
// answer off before the end", "did not answer in time" …, from an error
// map {"code", "message", "kind"} as the client gives it.
std::string failure_said(const Json& error);

// Whether a failure may pass by itself (a refused sign-in or key does not).
bool passes_by_itself(const Json& error);

// Whether an answer code is tried again: the integers 429, 500, 502, 503,
// 504 and the text "no answer" (the integer 503 is in it, the text "503" not).
bool in_retry(const Json& code);

// An exchange that took longer than its limit. One of the transport
// failures (http::RequestError), so handlers of those catch it too.
class GoogleTimeout : public http::RequestError {
 public:
  explicit GoogleTimeout(double secs);
};

// The service answered with an error status; the body stays readable.
class HttpStatusError : public http::RequestError {
 public:
  HttpStatusError(int status, std::string body);
  int status;
  std::string body;
};

// One HTTP exchange limited to `secs` in all and min(secs, 30) per connect
// and wait. Gives the answer for a 2xx or 3xx status; throws HttpStatusError
// for an error status, GoogleTimeout after `secs`, and the client's
// RequestError for other transport failures.
http::Response fetch(const http::Request& req, double secs = CALL_WAIT);

// The exchange a client uses for every try: the URL, the JSON body (a POST
// when present, else a GET), extra headers, and the try's limit in seconds.
using Http = std::function<Json(const std::string& url, const std::optional<Json>& body,
                                const http::Headers& headers, double secs)>;
using Pause = std::function<void(double seconds)>;

struct CallsOptions {
  std::optional<std::filesystem::path> recorded;  // the replay folder
  Http http;                                      // empty: Calls::json_exchange
  double wait = CALL_WAIT;
  int tries = CALL_TRIES;
  std::optional<double> budget;  // seconds; absent or 0: no budget
  Pause pause;                   // empty: sleep the calling thread
};

class Calls {
  bool own_http_;  // first, so it is set before `http` takes the given exchange

 public:
  explicit Calls(CallsOptions options = {});

  // The answer of one call: the service's JSON object unchanged, or an error
  // answer; nullopt only in replay mode without a recording, or when tries
  // is 0 or less. Throws only for a recording that cannot be read or is not
  // JSON, or for a failure of a replaced `http` outside the transport and
  // parse families. Safe to call from several threads at once.
  std::optional<Json> json(const std::string& name, const std::string& url,
                           const std::optional<Json>& body = std::nullopt,
                           const http::Headers& headers = {}) const;

  // True once the budget is spent (never without a budget).
  bool out_of_time() const;

  // The client's own exchange: Content-Type application/json first (a
  // caller's header of that name replaces it), the body as ASCII JSON text,
  // no User-Agent of its own. Gives the parsed answer of any JSON type, or
  // an error answer for an error status; throws transport failures and
  // ParseError for a body that is not JSON.
  static Json json_exchange(const std::string& url, const std::optional<Json>& body,
                            const http::Headers& headers, double secs);

  bool live() const { return !recorded && own_http_; }

  std::optional<std::filesystem::path> recorded;
  Http http;
  double wait;
  int tries;
  Pause pause;
  std::optional<double> until;     // monotonic seconds; absent: no budget
  mutable std::atomic<long> n{0};  // calls made
};

// The monotonic clock in seconds, as `until` counts it.
double monotonic();

// The error answer {"error": {"code": code, "message": message}}.
Json error_answer(const Json& code, const std::string& message);

// The "code" of an answer's "error" member; null when it has none.
Json error_code(const Json& answer);

}  // namespace zelto::sources
