// The outside-service client: replay, tries with growing pauses, the step
// budget, and every outcome as one answer object.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "client.h"
#include "core/files.h"
#include "core/json_parse.h"
#include "core/regex.h"
#include "core/text.h"

namespace zelto::sources {

namespace {

constexpr std::size_t STATUS_BYTES = 300;   // of an error answer's body
constexpr std::size_t FAILURE_CHARS = 200;  // of a failure's text
constexpr std::string_view NO_ANSWER = "no answer";
constexpr std::string_view TIME_LIMIT = "time limit";
constexpr std::string_view NOT_ASKED = "the step's time was up: not asked";
constexpr std::string_view NO_JSON = "no JSON in the answer";

// The share of each pause between tries that is waited: ZELTO_BACKOFF_PERCENT
// (100), read once, as the crawl reads it; tests lower it so a service
// that keeps failing does not cost them minutes.
double backoff_share() {
  static const double share = [] {
    const char* v = std::getenv("ZELTO_BACKOFF_PERCENT");
    const std::string text = strip(v ? v : "");
    if (text.empty()) return 1.0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || n < 0)
      throw Error("ZELTO_BACKOFF_PERCENT is \"" + text +
                  "\", not a whole number of percent: unset it, or give one such as 100.");
    return static_cast<double>(n) / 100.0;
  }();
  return share;
}

void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds * backoff_share()));
}

// A failure's text without the address it was sent to: keys ride in some
// services' queries.
std::string without_addresses(const std::string& text) {
  static const Regex request_to(R"(The request to \S+ )");
  static const Regex address(R"([A-Za-z][A-Za-z0-9+.-]*://\S+)");
  return address.sub("the address", request_to.sub("The request ", text));
}

// "no answer" with what stood in its place: `kind` names the failure
// ("TooLarge", "ParseError", "ProtocolError", "ReadTimeout" ...) so it can
// be worded as what it was.
Json no_answer(const std::string& text, const std::string& kind) {
  Json a = error_answer(std::string(NO_ANSWER),
                        first_code_points(without_addresses(text), FAILURE_CHARS));
  a["error"]["kind"] = kind;
  return a;
}

// What a failure was, by its code and kind, and what to do about it.
struct Wording {
  std::string_view kind;
  std::string_view said;
};
const Wording NO_ANSWER_WORDS[] = {
    {"TooLarge", "sent an answer too large to read (a bomb or a runaway answer)"},
    {"ParseError", "answered with something that is not JSON (garbage)"},
    {"TooDeep", "answered JSON that nests deeper than Zelto reads (over 512 levels)"},
    {"ReadError", "broke its answer off before the end"},
    {"DecodingError", "sent an answer that could not be decoded"},
    {"ProtocolError", "answered in a way HTTP does not allow"},
    {"ConnectError", "could not be reached"},
    {"TLSError", "could not be reached safely (its secure connection failed)"},
    {"CertificateError", "could not be reached safely (its certificate was refused)"},
};

// Failures where an answer came but could not be read: asked again, the
// service sends the same garbage or oversized answer, so one try tells. A
// transfer cut off mid-answer (ReadError) is the network's doing, as a
// timeout is, and is asked again like one.
const std::string_view UNREADABLE_KINDS[] = {"ParseError", "TooDeep", "TooLarge", "DecodingError"};

bool came_unreadable(const Json& answer) {
  if (!answer.is_object() || !answer.contains("error")) return false;
  const Json& e = answer["error"];
  if (!e.is_object() || !e.contains("kind") || !e["kind"].is_string()) return false;
  const std::string& kind = e["kind"].get_ref<const std::string&>();
  for (auto k : UNREADABLE_KINDS)
    if (k == kind) return true;
  return false;
}

std::string status_words(long long code) {
  std::string n = std::to_string(code);
  if (code == 401) return "answered 401 (the sign-in or key was refused)";
  if (code == 403) return "answered 403 (the account or key may not read it)";
  if (code == 429) return "answered 429 (too many requests) to every try";
  if (code >= 500) return "answered " + n + " (a failure on its side) to every try";
  return "answered " + n;
}

}  // namespace

std::string failure_said(const Json& error) {
  Json code = error.is_object() ? error.value("code", Json("no answer")) : Json("no answer");
  if (code.is_number_integer()) return status_words(code.get<long long>());
  if (code == std::string(TIME_LIMIT)) return "was not asked: the step's time was up";
  if (code == std::string(WRONG_SHAPE)) return "answered in a shape it does not document";
  if (code == std::string(NO_ANSWER)) {
    // A service's own error member may be of any type: only a text kind counts.
    const Json kind_value = error.is_object() ? error.value("kind", Json()) : Json();
    const std::string kind = kind_value.is_string() ? kind_value.get<std::string>() : "";
    for (const auto& w : NO_ANSWER_WORDS) {
      if (w.kind == kind) return std::string(w.said);
    }
    return "did not answer in time";
  }
  return "answered " + (code.is_string() ? code.get<std::string>() : dumps(code));
}

bool passes_by_itself(const Json& error) {
  Json code = error.is_object() ? error.value("code", Json("no answer")) : Json("no answer");
  if (code.is_number_integer()) {
    auto c = code.get<long long>();
    return c == 429 || c >= 500;
  }
  return code == std::string(NO_ANSWER) || code == std::string(TIME_LIMIT);
}

bool in_retry(const Json& code) {
  if (code.is_number_integer()) {
    auto c = code.get<long long>();
    return c == 429 || c == 500 || c == 502 || c == 503 || c == 504;
  }
  return code.is_string() && code.get<std::string>() == NO_ANSWER;
}

double monotonic() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Json error_answer(const Json& code, const std::string& message) {
  return Json{{"error", Json{{"code", code}, {"message", message}}}};
}

Json error_code(const Json& answer) {
  if (!answer.is_object()) return nullptr;
  auto e = answer.find("error");
  if (e == answer.end() || !e->is_object()) return nullptr;
  auto c = e->find("code");
  return c == e->end() ? Json(nullptr) : *c;
}

Calls::Calls(CallsOptions options)
    : own_http_(!options.http),
      recorded(std::move(options.recorded)),
      http(options.http ? std::move(options.http) : Http(&Calls::json_exchange)),
      wait(options.wait),
      tries(options.tries),
      pause(options.pause ? std::move(options.pause) : Pause(sleep_for)) {
  if (options.budget && *options.budget != 0) until = monotonic() + *options.budget;
}

bool Calls::out_of_time() const {
  return until && monotonic() >= *until;
}

Json Calls::json_exchange(const std::string& url, const std::optional<Json>& body,
                          const http::Headers& headers, double secs) {
  http::Request q;
  q.url = url;
  q.headers.add("Content-Type", "application/json");
  for (const auto& [k, v] : headers.items()) q.headers.set(k, v);
  if (body) {
    q.method = "POST";
    q.body = dumps(*body);
  }
  http::Response a;
  try {
    a = fetch(q, secs);
  } catch (const HttpStatusError& e) {
    return error_answer(e.status, repair_utf8(std::string_view(e.body).substr(0, STATUS_BYTES)));
  }
  return loads(a.body);
}

std::optional<Json> Calls::json(const std::string& name, const std::string& url,
                                const std::optional<Json>& body,
                                const http::Headers& headers) const {
  ++n;
  if (recorded && !recorded->empty()) {
    auto path = *recorded / (name + ".json");
    if (!std::filesystem::exists(path)) return std::nullopt;
    return loads(read_file(path));
  }
  std::optional<Json> last;
  for (int i = 0; i < tries; ++i) {
    if (out_of_time())
      return last ? *last : error_answer(std::string(TIME_LIMIT), std::string(NOT_ASKED));
    try {
      last = http(url, body, headers, wait);
    } catch (const http::RequestError& e) {
      last = no_answer(e.what(), e.kind());
    } catch (const NestingError& e) {
      last = no_answer(e.what(), "TooDeep");
    } catch (const ParseError& e) {
      last = no_answer(e.what(), "ParseError");
    }
    if (!last->is_object()) last = no_answer(std::string(NO_JSON), "ParseError");
    if (!in_retry(error_code(*last)) || came_unreadable(*last) || i == tries - 1) return last;
    pause(2 * std::pow(3.0, i));
  }
  return last;
}

}  // namespace zelto::sources
