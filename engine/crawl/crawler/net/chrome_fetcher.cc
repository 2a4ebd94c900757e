#include "net/chrome_fetcher.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "address/url.h"
#include "browser/client/client.h"
#include "core/http.h"
#include "core/sibling_module.h"
#include "crawl/render/render_in_crawl.h"
#include "folders/paths/paths.h"
#include "net/fetch_limits.h"
#include "net/identity.h"
#include "store/safe_out.h"

namespace zelto::crawl {

namespace {

constexpr int kPollMs = 500;  // between two looks at a challenged page

// The captcha host of the bot-protection vendor whose widget the page
// script looks for.
constexpr const char* kCaptchaHost = "captcha-delivery.com";

double monotonic_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

http::Headers headers_of(const Json& pairs) {
  http::Headers h;
  if (!pairs.is_array()) return h;
  for (const auto& p : pairs) {
    if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string())
      h.add(p[0].get<std::string>(), p[1].get<std::string>());
  }
  return h;
}

bool display_in_environment() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

const std::string ChromeFetcher::PASSED =
    std::string(
        "() => !/^Just a moment/i.test(document.title) && "
        "!document.querySelector('#challenge-form, #cf-challenge-running, .cf-turnstile, "
        "#px-captcha, iframe[src*=\"") +
    kCaptchaHost + "\"], script[src*=\"" + kCaptchaHost + "\"]') && !(window.dd && window.dd.cid)";

long long ChromeFetcher::challenge_wait_ms() {
  static const long long v = env_limit("ZELTO_CHALLENGE_WAIT_MS", 30000);
  return v;
}

long long ChromeFetcher::person_wait_s() {
  static const long long v = env_limit("ZELTO_PERSON_WAIT_S", 300);
  return v;
}

ChromeFetcher::ChromeFetcher(double rps, double timeout, std::string root_host,
                             std::string user_agent, std::function<bool()> stop)
    : rps_(rps),
      timeout_(timeout),
      root_host_(std::move(root_host)),
      user_agent_(std::move(user_agent)),
      stop_(std::move(stop)) {
  say = [](std::string_view line) { emit(line); };
  display_present = display_in_environment;
}

ChromeFetcher::~ChromeFetcher() {
  close();
}

bool ChromeFetcher::ours(const std::string& url) const {
  try {
    return same_site(url, root_host_);
  } catch (const UrlError&) {
    return false;
  }
}

void ChromeFetcher::stop_with(const std::string& code, const std::string& evidence, int status,
                              Json next) {
  Json d = Json::object();
  d["code"] = code;
  d["vendor"] = nullptr;
  d["status"] = status ? Json(status) : Json("");
  d["kind"] = nullptr;
  d["evidence"] = evidence;
  d["next"] = std::move(next);
  d["agent"] = crawl_identity().name;
  throw ChallengeStop(d);
}

void ChromeFetcher::start() {
  if (!paths::chrome_installed()) {
    stop_with("no_chrome", std::string(paths::CHROME_MISSING), 0, Json{"none"});
  }
  headed_ = display_present && display_present();
  try {
    browser::ChildOptions options;
    options.loop = loop_;
    child_ = std::make_unique<browser::Child>(options);
    Json got = child_->launch({.headless = !headed_, .start_minimized = headed_});
    for (const auto& p : got.value("pids", Json::array())) pids_.push_back(p.get<int>());
    Json rules = Json::object();
    rules["abort_types"] = Json::array();
    for (auto t : SKIP_TYPES) rules["abort_types"].push_back(std::string(t));
    rules["site_hosts"] = {
        root_host_, root_host_.starts_with("www.") ? root_host_.substr(4) : "www." + root_host_};
    Json secret = Json::object();
    for (const auto& [k, v] : crawl_identity().secret) secret[k] = v;
    rules["headers"] = secret;  // on the child's standard input only
    rules["rps"] = rps_;
    Json args = Json::object();
    args["user_agent"] = user_agent_;
    args["rules"] = rules;
    args["timeout_ms"] = static_cast<int>(timeout_ * 1000);
    context_ = child_->call("context", args)["context"].get<std::string>();
    page_ = child_->call("page_open", {{"context", context_}})["page"].get<std::string>();
  } catch (const browser::Unavailable& e) {
    child_.reset();
    stop_with("no_chrome", e.what(), 0, Json{"none"});
  } catch (const browser::BrowserError& e) {
    if (child_) child_->close();
    child_.reset();
    stop_with("no_chrome", e.what(), 0, Json{"none"});
  }
}

// A wait between two looks at a page, on the loop when there is one.
void ChromeFetcher::pause(double seconds) {
  if (!loop_) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return;
  }
  auto due = std::make_shared<bool>(false);
  loop_->after(seconds, [due] { *due = true; });
  loop_->run_until([&] { return *due; });
}

void ChromeFetcher::close() {
  if (!child_) return;
  child_->close();
  child_.reset();
}

namespace {

// The render module beside this one, loaded once by name.
ZeltoRenderPageFn render_entry() {
  static ZeltoRenderPageFn fn =
      reinterpret_cast<ZeltoRenderPageFn>(sibling_symbol("zelto_render", "zelto_render_page"));
  return fn;
}

}  // namespace

void ChromeFetcher::render_here(const std::string& url, sql::Db& db) {
  ZeltoRenderPageFn fn = render_entry();
  if (!fn || !child_ || !loop_) return;
  ZeltoRenderPage p{};
  p.child = child_.get();
  p.loop = loop_;
  p.context = context_.c_str();
  p.url = url.c_str();
  p.root_host = root_host_.c_str();
  p.rps = rps_;
  p.timeout = 20;
  p.db = &db;
  p.audit = 1;
  fn(&p);
}

Fetched ChromeFetcher::get(const std::string& url, const std::string& kind) {
  if (!child_) throw Error("The browser was not started; the crawl cannot fetch through it.");
  if (stopped()) throw UserStop();
  try {
    return kind == "html" ? visit(url) : request(url);
  } catch (const browser::BrowserError& e) {
    if (e.kind == "gone") stop_with("no_chrome", e.what(), 0, Json{"retry"});
    Fetched f;
    f.url = url;
    f.error = e.what();
    f.error_kind = e.kind == "timeout" ? "ReadTimeout" : "BrowserError";
    return f;
  }
}

Fetched ChromeFetcher::request(const std::string& url) {
  double t0 = monotonic_s();
  Json args = {
      {"context", context_}, {"url", url}, {"timeout_ms", static_cast<int>(timeout_ * 1000)}};
  Json r = child_->call("request", args, timeout_ + 5);
  Fetched f;
  f.url = url;
  f.status = r.value("status", 0);
  f.headers = headers_of(r["headers"]);
  f.body = browser::decode_base64(r.value("body", std::string()));
  f.ms = (monotonic_s() - t0) * 1000;
  Resp resp(f.status, f.headers, "");
  if (resp.is_redirect) f.redirect_to = http::resolve_location(url, *f.headers.get("Location"));
  return f;
}

// A page through the tab. A redirect is the first hop's answer: the crawl
// records it and queues its target, as it does over HTTP.
Fetched ChromeFetcher::visit(const std::string& url) {
  double t0 = monotonic_s();
  Json args = {{"page", page_}, {"url", url}, {"timeout_ms", static_cast<int>(timeout_ * 1000)}};
  Json r = child_->call("goto", args, timeout_ + 5);
  Fetched f;
  f.url = url;
  const Json& hops = r["redirects"];
  if (hops.is_array() && !hops.empty()) {
    Resp first(hops[0].value("status", 0), headers_of(hops[0]["headers"]), "");
    if (first.is_redirect) {
      f.status = first.status_code;
      f.headers = first.headers;
      f.redirect_to = http::resolve_location(url, *first.headers.get("Location"));
      f.ms = (monotonic_s() - t0) * 1000;
      return f;
    }
  }
  int status = r.value("status", 0);
  if (!passed()) {
    if (!challenged()) ask_person(url, status);
    r = read_document();
  }
  f.status = r.value("status", 0);
  f.headers = headers_of(r["headers"]);
  f.body = browser::decode_base64(r.value("body", std::string()));
  f.ms = (monotonic_s() - t0) * 1000;
  return f;
}

Json ChromeFetcher::read_document() {
  try {
    child_->call("wait_load", {{"page", page_}, {"state", "load"}}, timeout_ + 5);
  } catch (const browser::BrowserError& e) {
    if (e.kind == "gone") throw;
  }
  return child_->call("document", {{"page", page_}}, timeout_ + 5);
}

// True when the page shows no challenge. A page that is navigating just
// then counts as still challenged.
bool ChromeFetcher::passed() {
  try {
    return child_->call("evaluate", {{"page", page_}, {"expression", "(" + PASSED + ")()"}}, 10)
        .get<bool>();
  } catch (const browser::BrowserError& e) {
    if (e.kind == "gone") throw;
    return false;
  } catch (const Json::exception&) {
    return false;
  }
}

// Gives the page CHALLENGE_WAIT_MS to pass its challenge by itself.
bool ChromeFetcher::challenged() {
  const double until = monotonic_s() + static_cast<double>(challenge_wait_ms()) / 1000.0;
  while (monotonic_s() < until) {
    if (stopped()) throw UserStop();
    pause(kPollMs / 1000.0);
    if (passed()) return true;
  }
  return false;
}

void ChromeFetcher::window(const std::string& state) {
  if (!headed_) return;
  try {
    child_->call("window", {{"page", page_}, {"state", state}}, 10);
  } catch (const browser::BrowserError& e) {
    if (e.kind == "gone") throw;
  }
}

// Asks a person to solve the verification in the browser's window.
void ChromeFetcher::ask_person(const std::string& url, int status) {
  const std::string host = host_of(url);
  if (!headed_) {
    stop_with("not_verified",
              "The site " + host +
                  " asks a person to verify the visit, and no display is open on " +
                  std::string(paths::THIS) +
                  " to show the browser on; run the crawl with a screen to solve it.",
              status, Json{"allowlist", "retry"});
  }
  if (asks_ >= MAX_ASKS) {
    stop_with("not_verified",
              "The site " + host + " asked for a person's verification more than " +
                  std::to_string(MAX_ASKS) + " times in one crawl.",
              status, Json{"allowlist", "slower"});
  }
  ++asks_;
  const long long wait = person_wait_s();
  Json human = Json::object();
  human["host"] = host;
  human["wait"] = wait;
  say("@HUMAN\t" + dumps(human));
  window("normal");
  const double until = monotonic_s() + static_cast<double>(wait);
  while (monotonic_s() < until) {
    if (stopped()) {
      say("@HUMAN-END\tskipped");
      throw UserStop();
    }
    pause(kPollMs / 1000.0);
    if (passed()) {
      say("@HUMAN-END\tsolved");
      window("minimized");
      return;
    }
  }
  say("@HUMAN-END\ttimeout");
  stop_with(
      "not_verified",
      "Nobody solved the verification of " + host + " within " + std::to_string(wait) + " seconds.",
      status, Json{"allowlist", "retry"});
}

}  // namespace zelto::crawl
