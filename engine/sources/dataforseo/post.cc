// One paid call of a run: the cost cap before it, the request of one task,
// the request's and the task's status, the stated cost booked by kind, and
// Google's hidden result links resolved.
#include "core/endpoints.h"
#include "core/errors.h"
#include "core/numbers.h"
#include "core/text.h"
#include "dataforseo.h"
#include "sources/client/source_store.h"

namespace zelto::dataforseo {

namespace {

constexpr std::size_t ANSWER_CHARS = 160;   // of a status message
constexpr std::size_t FAILURE_CHARS = 120;  // of an escaped error's text
constexpr std::string_view GOOGLE_SERP = "serp/google/";

// A status code as the messages write it: the word None when absent.
std::string code_text(const Json& o) {
  auto c = o.find("status_code");
  if (c == o.end() || c->is_null()) return "None";
  return c->is_string() ? c->get<std::string>() : c->dump();
}

std::string text_of(const Json& o, const char* key) {
  auto v = o.find(key);
  if (v == o.end() || v->is_null()) return "";
  return v->is_string() ? v->get<std::string>() : v->dump();
}

bool succeeded(const Json& o) {
  auto c = o.find("status_code");
  return c != o.end() && c->is_number_integer() && c->get<long long>() == OK;
}

std::string answered(std::string message) {
  return "DataForSEO answered " + first_code_points(message, ANSWER_CHARS);
}

// DataForSEO's own status in an error answer's body, as " (status 40100
// You are not authorized.)"; "" when the body holds none.
std::string status_in(const std::string& body) {
  try {
    Json b = loads(body);
    if (!b.is_object() || !b.contains("status_code")) return "";
    return " (status " + strip(code_text(b) + " " + text_of(b, "status_message")) + ")";
  } catch (const ParseError&) {
    return "";
  }
}

// The message of a request that did not succeed: the client's failure in
// words with DataForSEO's status, or the status of its envelope.
std::string request_failure(const Json& answer) {
  auto e = answer.find("error");
  if (e != answer.end() && e->is_object() && e->contains("code"))
    return "DataForSEO " + sources::failure_said(*e) + status_in(text_of(*e, "message"));
  if (e != answer.end() && sources::is_set(*e))
    return answered(e->is_object() ? text_of(*e, "message") : text_of(answer, "error"));
  return answered(code_text(answer) + " " + text_of(answer, "status_message"));
}

// Whether an answer refuses the login: HTTP 401 or 403, or DataForSEO's
// status 401xx in the envelope or the error body.
bool login_refused(const Json& answer) {
  auto refused_status = [](const Json& o) {
    auto c = o.find("status_code");
    return c != o.end() && c->is_number_integer() && c->get<long long>() / 100 == 401;
  };
  if (refused_status(answer)) return true;
  const Json code = sources::error_code(answer);
  if (code == 401 || code == 403) return true;
  try {
    Json body = loads(text_of(answer.value("error", Json::object()), "message"));
    return body.is_object() && refused_status(body);
  } catch (const ParseError&) {
    return false;
  }
}

// The name of an error that escaped the client, as the failure names it.
std::string kind_of(const std::exception& e) {
  if (auto r = dynamic_cast<const http::RequestError*>(&e)) return r->kind();
  if (dynamic_cast<const ParseError*>(&e)) return "ParseError";
  if (dynamic_cast<const Error*>(&e)) return "Error";
  return "exception";
}

double stated_cost(const Json& answer) {
  auto c = answer.find("cost");
  return c != answer.end() && c->is_number() ? c->get<double>() : 0.0;
}

}  // namespace

std::string base_address() {
  std::string b = endpoint("DATAFORSEO");
  return b + "/";
}

PaidCalls::PaidCalls(const sources::Calls& calls, std::optional<std::string_view> login,
                     double max_cost)
    : max_cost(max_cost), calls_(calls), base_(base_address()), learned_(learned_prices()) {
  if (login) hdr_.set("Authorization", "Basic " + dataforseo_auth(login));
}

bool PaidCalls::within_cap(const std::string& kind) const {
  double expected = dearest;
  if (!kind.empty()) {
    if (auto p = unit_price(learned_, kind)) expected = std::max(expected, *p);
  }
  return spent + expected <= max_cost && max_cost > 0;
}

void PaidCalls::book(const std::string& kind, double cost) {
  spent += cost;
  dearest = std::max(dearest, cost);
  if (kind.empty()) return;
  for (auto& [k, list] : costs) {
    if (k == kind) {
      list.push_back(cost);
      return;
    }
  }
  costs.push_back({kind, {cost}});
}

Json PaidCalls::ask(const std::string& name, const std::string& path, const Json& body) const {
  auto answer = calls_.json(name, base_ + path, body, hdr_);
  return answer ? *answer : Json::object();
}

Json PaidCalls::fail(const std::string& path, const std::string& message) {
  errors[path] = message;
  failures.push_back(message);
  if (calls_failed++ == 0) first_failure = message;
  return nullptr;
}

Json PaidCalls::post(const std::string& name, const std::string& path, const Json& task,
                     const std::string& kind) {
  if (!within_cap(kind)) {
    errors[path] =
        "not asked: Zelto stopped at your cost limit ($" + format_fixed(max_cost, 2) + ")";
    return nullptr;
  }
  Json answer;
  try {
    answer = ask("dfs-" + name, path, Json::array({task}));
  } catch (const std::exception& e) {
    return fail(path, "the call failed (" + kind_of(e) + ": " +
                          first_code_points(e.what(), FAILURE_CHARS) + ")");
  }
  if (!answer.is_object() || answer.empty()) return fail(path, "DataForSEO did not answer");
  if (!succeeded(answer)) {
    refused = refused || login_refused(answer);
    return fail(path, request_failure(answer));
  }
  book(kind, stated_cost(answer));
  Json t = Json::object();
  auto tasks = answer.find("tasks");
  if (tasks != answer.end() && tasks->is_array() && !tasks->empty() && (*tasks)[0].is_object())
    t = (*tasks)[0];
  // The task's status is read as the envelope's: an envelope of 20000 whose
  // task says 40200 (insufficient funds) brought nothing either.
  if (!succeeded(t)) {
    refused = refused || login_refused(t);
    return fail(path, answered(code_text(t) + " " + text_of(t, "status_message")));
  }
  ++calls_answered;
  auto r = t.find("result");
  if (r == t.end()) return nullptr;
  Json res = *r;
  if (path.starts_with(GOOGLE_SERP)) unhide(name, res);
  return res;
}

}  // namespace zelto::dataforseo
