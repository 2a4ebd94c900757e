// The outside-service client: replay, tries with growing pauses, the step
// budget, and every outcome as one answer object.
#include <chrono>
#include <cmath>
#include <thread>

#include "client.h"
#include "core/files.h"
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

void sleep_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A failure's text without the address it was sent to: keys ride in some
// services' queries.
std::string without_addresses(const std::string& text) {
  static const Regex request_to(R"(The request to \S+ )");
  static const Regex address(R"([A-Za-z][A-Za-z0-9+.-]*://\S+)");
  return address.sub("the address", request_to.sub("The request ", text));
}

Json no_answer(const std::string& text) {
  return error_answer(std::string(NO_ANSWER),
                      first_code_points(without_addresses(text), FAILURE_CHARS));
}

}  // namespace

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
      last = no_answer(e.what());
    } catch (const ParseError& e) {
      last = no_answer(e.what());
    }
    if (!last->is_object()) last = error_answer(std::string(NO_ANSWER), std::string(NO_JSON));
    if (!in_retry(error_code(*last)) || i == tries - 1) return last;
    pause(2 * std::pow(3.0, i));
  }
  return last;
}

}  // namespace zelto::sources
