#include "net/fetcher.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "address/url.h"
#include "core/clock.h"
#include "core/http_head.h"
#include "core/text.h"
#include "net/fetch_limits.h"
#include "net/identity.h"
#include "net/online.h"
#include "net/site_requests.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

// The back-off after a page's tries so far.
double backoff_after(int tries) {
  return Fetcher::BACKOFF[std::min(tries - 1, 1)] * static_cast<double>(backoff_percent()) / 100;
}

// The most the bodies in flight hold together: past it one reads on to its
// end (at most MAX_BODY) while the others wait for it, so several huge
// answers at once cost little more than one.
constexpr std::size_t BODIES_AT_ONCE = 32u << 20;

// Request errors worth another attempt: the site may answer next time.
const char* const kTransient[] = {"ConnectError", "ConnectTimeout", "ReadTimeout", "ReadError",
                                  "ProtocolError"};

bool transient(const std::string& kind) {
  return std::find(std::begin(kTransient), std::end(kTransient), kind) != std::end(kTransient);
}

// A rate as the progress lines write it: at most two decimals, no trailing zeros.
std::string rate_text(double rps) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", rps);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string whole(double seconds) {
  return std::to_string(static_cast<long long>(std::llround(seconds)));
}

// Seconds of a Retry-After value: a number of seconds or an HTTP date.
std::optional<double> retry_after_of(const http::Headers& headers, double wall_now) {
  auto value = headers.get("Retry-After");
  if (!value) return std::nullopt;
  std::string v = strip(*value);
  char* end = nullptr;
  double seconds = std::strtod(v.c_str(), &end);
  if (!v.empty() && end == v.c_str() + v.size() && std::isfinite(seconds))
    return std::max(0.0, seconds);
  time_t when = curl_getdate(v.c_str(), nullptr);
  if (when < 0) return std::nullopt;
  return std::max(0.0, static_cast<double>(when) - wall_now);
}

// A bot filter's interstitial answered with 200.
bool challenge_page(const std::string& body) {
  std::string head = ascii_lower(std::string_view(body).substr(0, 8192));
  return head.find("<title>just a moment") != std::string::npos ||
         head.find("id=\"challenge-form\"") != std::string::npos;
}

// An address with the user information of its authority left out.
std::string without_user_info(std::string url) {
  std::size_t begin = url.find("://");
  if (begin == std::string::npos) return url;
  begin += 3;
  std::size_t end = url.find_first_of("/?#", begin);
  std::size_t at = url.rfind('@', end == std::string::npos ? url.size() : end - 1);
  if (at != std::string::npos && at >= begin) url.erase(begin, at + 1 - begin);
  return url;
}

// Where a redirect leads: the Location resolved against the address that
// answered, in the normal form links get (no fragment, no user name or
// password, escapes as RFC 3986 writes them). A target with no normal form
// (another scheme, a host that cannot be crawled) is kept as resolved,
// without its user information; nothing crawls it.
std::string redirect_target(const std::string& from, const std::string& location) {
  if (std::optional<std::string> target = normalize(location, from)) return *target;
  return without_user_info(http::resolve_location(from, location));
}

bool refused(const http::Response& r) {
  return refused_status(r.status) || (r.status == 200 && challenge_page(r.body));
}

}  // namespace

ChallengeStop::ChallengeStop(Json d)
    : Error(d.is_object() && d.contains("evidence") && d["evidence"].is_string()
                ? d["evidence"].get<std::string>()
                : std::string()),
      diagnosis(std::move(d)) {}

SlowStop::SlowStop(std::string w)
    : Error(w.empty() ? w
                      : static_cast<char>(std::toupper(static_cast<unsigned char>(w[0]))) +
                            w.substr(1) + "."),
      why(std::move(w)) {}

Resp::Resp(int status, http::Headers h, std::string c)
    : status_code(status), headers(std::move(h)), content(std::move(c)) {
  is_redirect = status >= 300 && status <= 399 && headers.has("location");
}

Json refusal_record(int status, const std::string& url) {
  Json d = Json::object();
  std::string evidence = "status code " + std::to_string(status);
  if (status == 429) {
    d["code"] = "rate_limited";
    d["next"] = {"slower", "allowlist"};
  } else if (status == 503) {
    d["code"] = "unavailable";
    d["next"] = {"retry"};
  } else {
    d["code"] = "refused";
    evidence += ", no bot protection named in the response";
    d["next"] = {"chrome", "agent", "allowlist"};
  }
  d["vendor"] = nullptr;
  d["status"] = status;
  d["kind"] = nullptr;
  d["evidence"] = evidence;
  d["agent"] = crawl_identity().name;
  d["url"] = url;
  // The "next" key goes after "evidence", as the access record orders it.
  Json ordered = Json::object();
  for (const char* k : {"code", "vendor", "status", "kind", "evidence", "next", "agent", "url"})
    ordered[k] = d[k];
  return ordered;
}

namespace {

Json unreachable_record(const std::string& evidence, const std::string& url) {
  Json d = Json::object();
  d["code"] = "unreachable";
  d["vendor"] = nullptr;
  d["status"] = 0;
  d["kind"] = nullptr;
  d["evidence"] = evidence;
  d["next"] = {"check_url"};
  d["url"] = url;
  return d;
}

}  // namespace

struct Fetcher::Attempt {
  std::string url;
  int tries = 0;
  Done done;
};

long long Fetcher::refusal_limit() {
  return crawl::refusal_limit();
}

long long Fetcher::failure_limit() {
  return crawl::failure_limit();
}

Fetcher::Fetcher(double rps, double timeout, OnChange on_change, std::function<bool()> stop,
                 http::Timing timing)
    : asked_(rps > 0 ? rps : 0.1),
      rps_(asked_),
      timeout_(timeout),
      on_change_(std::move(on_change)),
      stop_(std::move(stop)) {
  client_ = std::make_unique<http::AsyncClient>(make_client(), std::move(timing));
  client_->bound_bodies(BODIES_AT_ONCE);
  internet_up = [] { return crawl::internet_up(); };
  say = [](std::string_view line) { emit(line); };
}

Fetcher::~Fetcher() = default;

http::ClientOptions Fetcher::make_client() const {
  http::ClientOptions o = crawl_client_options(timeout_);
  o.cookies = site_cookies();
  return o;
}

void Fetcher::set_header(double rps, const std::string& reason) {
  rps_ = rps;
  say("@RATE\t" + rate_text(rps) + "\t" + reason);
  if (on_change_) on_change_(rps, reason);
}

void Fetcher::observe(double ms, int status, std::optional<double> retry_after) {
  const bool pushed_back = status == 429 || status == 503;
  if (pushed_back || ms > SLOW_FLOOR_MS) {
    good_run_ = 0;
    double slower = std::max(MIN_RPS, rps_ / SLOW_FACTOR);
    const std::string site = crawl_identity().host.empty() ? "the site" : crawl_identity().host;
    std::string reason = pushed_back ? site + " returned " + std::to_string(status)
                                     : "answers took " + whole(ms) + " ms";
    if (retry_after) {
      double wait = std::min(*retry_after, MAX_WAIT);
      hold_until_ = std::max(hold_until_, client_->now() + wait);
      reason += ", wait " + whole(wait) + " seconds";
    }
    if (slower < rps_ || retry_after) set_header(slower, reason);
    return;
  }
  if (status <= 0 || status >= 500 || refused_status(status)) return;
  if (++good_run_ >= CALM_RUN) {
    good_run_ = 0;
    if (rps_ < asked_) {
      set_header(std::min(asked_, rps_ * CALM_FACTOR),
                 std::to_string(CALM_RUN) + " good answers in a row");
    }
  }
}

double Fetcher::reserve_slot() {
  double now = client_->now();
  double slot = std::max({now, next_slot_, hold_until_});
  if (site_clock() > 0) slot = std::max(slot, site_clock() + 1.0 / rps_);
  next_slot_ = slot + 1.0 / rps_;
  return slot;
}

void Fetcher::get(const std::string& url, Done done) {
  auto a = std::make_shared<Attempt>();
  a->url = url;
  a->done = std::move(done);
  const http::Request request = page_request(url);
  if (auto unsent = http::too_long(request.url, request.headers)) {
    // It could never be sent: it fails on the loop's next turn, taking no
    // request slot and waiting for none.
    client_->after(0, [this, a, e = *unsent] { failed(a, e); });
    return;
  }
  schedule(a);
}

http::Request Fetcher::page_request(const std::string& url) const {
  http::Request request;
  request.url = url;
  request.headers = hdrs(url, {{"Accept", std::string(ACCEPT_HTML)}});
  request.secret_headers = secret_names();
  request.follow_redirects = false;
  request.timeout = timeout_;
  request.max_body = MAX_BODY;
  // A stop ends the answer in flight too: a slow or large page never holds
  // a stopped crawl up.
  request.should_stop = stop_;
  return request;
}

void Fetcher::schedule(std::shared_ptr<Attempt> a, double not_before) {
  if (ended_) return end(a, ended_);
  if (stopped()) return end(a, std::make_exception_ptr(UserStop()));
  hold_until_ = std::max(hold_until_, not_before);
  double slot = reserve_slot();
  client_->at(slot, [this, a] { send(a); });
}

void Fetcher::send(std::shared_ptr<Attempt> a, bool alpn_retry) {
  if (ended_) return end(a, ended_);
  if (stopped()) return end(a, std::make_exception_ptr(UserStop()));
  // Slots are planned ahead; when a busy loop ran the previous send late,
  // this one still waits a whole interval after that send went out.
  double earliest = site_clock() + 1.0 / rps_;
  if (!alpn_retry && site_clock() > 0 && client_->now() < earliest) {
    client_->at(earliest, [this, a] { send(a); });
    return;
  }
  if (!alpn_retry) ++a->tries;
  http::Request request = page_request(a->url);
  site_clock() = client_->now();
  // The options are read when the transfer starts, on a later turn of the
  // loop: the retry says it on the request itself.
  if (alpn_retry) request.alpn = false;
  client_->send(std::move(request), [this, a, alpn_retry](http::AsyncResult r) {
    try {
      if (r.response) {
        double ms = r.response->elapsed * 1000;
        answered(a, std::move(*r.response), ms, alpn_retry);
      } else {
        std::rethrow_exception(r.error);
      }
    } catch (const http::RequestError& e) {
      if (e.kind() == "Stopped") return end(a, std::make_exception_ptr(UserStop()));
      failed(a, e);
    } catch (...) {
      end(a, std::current_exception());
    }
  });
}

void Fetcher::answered(std::shared_ptr<Attempt> a, http::Response r, double ms, bool alpn_retry) {
  if (ended_) return end(a, ended_);
  // An answer read after the stop is left for the resumed crawl.
  if (stopped()) return end(a, std::make_exception_ptr(UserStop()));
  const bool refused_now = refused(r);
  if (refused_now && !alpn_retry && try_without_alpn(a->url)) return send(a, true);
  if (alpn_retry && !refused_now) {
    client_->options().alpn = client_->options().http2 = false;
    keep_without_alpn(
        "the site refused the HTTP/2 connection and answered one without ALPN; "
        "the crawl goes on without ALPN");
  }
  auto retry_after = retry_after_of(r.headers, zelto::now());
  observe(ms, r.status, retry_after);
  const bool home = at_home(a->url);
  if (home) failures_ = slow_ = 0;

  Fetched f;
  f.url = a->url;
  f.status = r.status;
  f.headers = r.headers;
  f.body = std::move(r.body);
  f.ms = ms;
  f.http_version = r.http_version;
  f.tries = a->tries;
  if (r.status >= 300 && r.status < 400) {
    if (auto loc = r.headers.get("Location")) f.redirect_to = redirect_target(a->url, *loc);
  }

  const double backoff = backoff_after(a->tries);
  if (refused_now && home) {
    ++refusals_;
    double wait = retry_after ? std::min(*retry_after, MAX_WAIT) : backoff;
    // A refused answer holds every request of the crawl for that long.
    hold_until_ = std::max(hold_until_, client_->now() + wait);
    say("@WAIT\t" + std::to_string(r.status) + "\t" + whole(wait) + "\t" +
        std::to_string(refusals_) + "\t" + std::to_string(refusal_limit()));
    if (refusals_ >= refusal_limit()) {
      try {
        refusal(f);
      } catch (...) {
        ended_ = std::current_exception();
        return end(a, ended_);
      }
    }
    if ((r.status == 429 || r.status == 503) && a->tries < TRIES)
      return retry(a, "status " + std::to_string(r.status), wait);
    return finish(a, std::move(f));
  }
  if (refused_now) {
    // Another origin's refusal is that page's answer, not the site's.
    if ((r.status == 429 || r.status == 503) && a->tries < TRIES)
      return retry(a, "status " + std::to_string(r.status), backoff);
    return finish(a, std::move(f));
  }
  if (home) refusals_ = 0;
  if (r.status >= 500 && a->tries < TRIES)
    return retry(a, "status " + std::to_string(r.status), backoff);
  finish(a, std::move(f));
}

void Fetcher::failed(std::shared_ptr<Attempt> a, const http::RequestError& e) {
  if (ended_) return end(a, ended_);
  Fetched f;
  f.url = a->url;
  f.error = e.what();
  f.error_kind = e.kind();
  f.tries = a->tries;
  const bool home = at_home(a->url);
  if (http::site_answered(e)) {
    // The site answered: this page is at fault, and the site is up. Asking
    // again would get the same bytes.
    if (home) failures_ = slow_ = 0;
    return finish(a, std::move(f));
  }
  if (http::never_sent(e)) {
    // Nothing was asked (an address past what the client sends): this
    // address fails alone, at once, and says nothing of the site.
    return finish(a, std::move(f));
  }
  if (!home) {
    // Another origin's silence is that page's, never the crawled site's.
    if (transient(e.kind()) && a->tries < TRIES) return retry(a, e.kind(), backoff_after(a->tries));
    return finish(a, std::move(f));
  }
  ++failures_;
  // A time-out after the connection was made: the site took the request
  // and sent no status line in time.
  slow_ = e.kind() == "ReadTimeout" ? slow_ + 1 : 0;
  say("@WAIT\t0\t\t" + std::to_string(failures_) + "\t" + std::to_string(failure_limit()));
  if (failures_ >= failure_limit() && slow_ >= failures_) {
    // Every one of them was slow, none refused: the site is up and slow.
    ended_ = std::make_exception_ptr(SlowStop(
        "the site took the connections, but " + std::to_string(failures_) +
        " requests in a row got no answer within the " + rate_text(timeout_) + "-second timeout"));
    return end(a, ended_);
  }
  if (failures_ >= failure_limit()) {
    try {
      if (!internet_up()) {
        wait_online();
        failures_ = slow_ = 0;
        --a->tries;  // the lost connection was not the site's fault
        return schedule(a);
      }
      throw ChallengeStop(unreachable_record(zelto_access_reason(e.what()), a->url));
    } catch (const UserStop&) {
      return end(a, std::current_exception());
    } catch (...) {
      ended_ = std::current_exception();
      return end(a, ended_);
    }
  }
  if (transient(e.kind()) && a->tries < TRIES) return retry(a, e.kind(), backoff_after(a->tries));
  finish(a, std::move(f));
}

bool Fetcher::at_home(const std::string& url) const {
  return home.empty() || site_of(url) == home;
}

void Fetcher::retry(std::shared_ptr<Attempt> a, const std::string& reason, double wait) {
  if (on_retry) on_retry(a->url, reason);
  schedule(a, client_->now() + wait);
}

void Fetcher::finish(std::shared_ptr<Attempt> a, Fetched f) {
  a->done(std::move(f), nullptr);
}

void Fetcher::end(std::shared_ptr<Attempt> a, std::exception_ptr e) {
  a->done(Fetched{}, e);
}

void Fetcher::refusal(const Fetched& r) {
  throw ChallengeStop(on_refusal ? on_refusal(r) : refusal_record(r.status, r.url));
}

void Fetcher::wait_online() {
  const http::Timing& t = client_->timing();
  const double since = t.clock();
  while (true) {
    if (stopped()) throw UserStop();
    double gone = t.clock() - since;
    say("@OFFLINE\t" + whole(gone));
    if (gone >= static_cast<double>(offline_max())) {
      throw ChallengeStop(unreachable_record(
          "no internet connection on this computer for " + whole(gone) + " seconds", ""));
    }
    t.sleep(OFFLINE_CHECK);
    if (internet_up()) {
      say("@OFFLINE\t-1");
      return;
    }
  }
}

Fetched Fetcher::get_now(const std::string& url) {
  bool done = false;
  Fetched result;
  std::exception_ptr error;
  get(url, [&](Fetched f, std::exception_ptr e) {
    result = std::move(f);
    error = e;
    done = true;
  });
  client_->run_until([&] { return done; });
  if (error) std::rethrow_exception(error);
  return result;
}

void Fetcher::run() {
  client_->run();
}

}  // namespace zelto::crawl
