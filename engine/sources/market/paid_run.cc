// The paid call client of one market run or one competitor discovery: the
// cap test, one task through the shared outside-service client, DataForSEO's
// request and task statuses, and the stated costs tallied.
//
// The cap test and the send are one step. A request holds a reservation of
// the dearest cost so far while it is in flight, and the test counts the
// reservations of every request in flight, so the pools of a run, asking
// at once, spend no more than one request after another would. Until some
// answer has stated a cost, requests go out one at a time.
#include <cstdlib>

#include "core/numbers.h"
#include "core/text.h"
#include "market.h"
#include "sources/client/source_store.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::market {

namespace {

constexpr int OK = 20000;
constexpr std::size_t LINE_CHARS = 200;

double cap_value(const Json& cap) {
  if (cap.is_number()) return cap.get<double>();
  if (cap.is_string()) {
    std::string s = strip(cap.get<std::string>());
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0') return v;
  }
  throw Error("The spending cap must be a number of US dollars, such as 2.0; " + cap.dump() +
              " is not.");
}

sources::CallsOptions calls_options(const std::optional<std::filesystem::path>& recorded) {
  sources::CallsOptions o;
  if (recorded && !recorded->empty()) o.recorded = *recorded;
  return o;
}

bool replay(const std::optional<std::filesystem::path>& recorded) {
  return recorded && !recorded->empty();
}

std::string text_of(const Json& v) {
  if (v.is_null()) return "";
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// A status code as the lines write it: the word None when absent.
std::string code_text(const Json& task) {
  auto c = task.find("status_code");
  if (c == task.end() || c->is_null()) return "None";
  return text_of(*c);
}

bool succeeded(const Json& o) {
  auto c = o.find("status_code");
  return c != o.end() && c->is_number() && c->get<double>() == OK;
}

std::string member_text(const Json& o, const char* key) {
  auto v = o.find(key);
  return v == o.end() ? "" : text_of(*v);
}

// The message of an answer whose own status is not success.
std::string answer_message(const Json& answer) {
  auto e = answer.find("error");
  if (e != answer.end() && e->is_object()) {
    auto m = e->find("message");
    if (m != e->end() && sources::is_set(*m)) return text_of(*m);
  }
  return member_text(answer, "status_message");
}

std::string kind_of(const std::exception& e) {
  if (auto r = dynamic_cast<const http::RequestError*>(&e)) return r->kind();
  if (dynamic_cast<const ParseError*>(&e)) return "ParseError";
  if (dynamic_cast<const FileError*>(&e)) return "FileError";
  if (dynamic_cast<const Error*>(&e)) return "Error";
  return "exception";
}

}  // namespace

Run::Run(const Json& cap_in, const std::optional<std::filesystem::path>& recorded)
    : cap(cap_value(cap_in)), calls(calls_options(recorded)) {
  const char* off = std::getenv("ZELTO_NO_PAID");
  if (!replay(recorded) && off && *off) throw Stop(std::string(NO_PAID));
  std::optional<std::string> login;
  if (!replay(recorded)) login = sources::keychain(DATAFORSEO_ITEM);
  if (!replay(recorded) && (!login || strip(*login).empty()))
    throw Stop(std::string(NOT_CONNECTED));
  if (login) hdr.set("Authorization", "Basic " + dataforseo::dataforseo_auth(*login));
}

void Run::record(std::string line) {
  std::lock_guard g(lock);
  errors.push_back(std::move(line));
}

std::vector<std::string> Run::errors_copy() const {
  std::lock_guard g(lock);
  return errors;
}

std::size_t Run::error_count() const {
  std::lock_guard g(lock);
  return errors.size();
}

bool Run::reserve(const std::string& name, std::string_view path, double& held) {
  std::unique_lock g(lock);
  priced_.wait(g, [this] { return known_ || in_flight_ == 0; });
  // Until an answer has stated a cost, the request is priced from the
  // table, so a cap below one request spends nothing.
  const double price = known_ ? dearest : std::max(dearest, list_price(path));
  if (spent + held_ + price > cap) {
    errors.push_back(name + ": not asked, Zelto stopped at your cap ($" + format_fixed(cap, 2) +
                     ")");
    return false;
  }
  held = price;
  held_ += held;
  ++in_flight_;
  return true;
}

void Run::settle(double held, std::optional<double> cost) {
  {
    std::lock_guard g(lock);
    held_ -= held;
    --in_flight_;
    if (cost) {
      spent += *cost;
      if (*cost > dearest) dearest = *cost;
      known_ = true;
    }
  }
  priced_.notify_all();
}

Json Run::post(const std::string& name, std::string_view path, const Json& task) {
  double held = 0.0;
  if (!reserve(name, path, held)) return nullptr;
  std::optional<Json> answer;
  try {
    answer = calls.json("mkt-" + name, dataforseo::base_address() + std::string(path),
                        Json::array({task}), hdr);
  } catch (const std::exception& e) {
    settle(held, std::nullopt);
    record(name + ": the call failed (" + kind_of(e) + ")");
    return nullptr;
  }
  if (!answer || (answer->is_object() && answer->empty())) {
    settle(held, std::nullopt);
    record(name + ": DataForSEO did not answer");
    return nullptr;
  }
  if (!answer->is_object() || !succeeded(*answer)) {
    settle(held, std::nullopt);
    Json a = answer->is_object() ? *answer : Json::object();
    record(first_code_points(name + ": DataForSEO answered " + answer_message(a), LINE_CHARS));
    return nullptr;
  }
  auto c = answer->find("cost");
  double cost = c != answer->end() && c->is_number() ? c->get<double>() : 0.0;
  settle(held, cost);
  Json t = Json::object();
  auto tasks = answer->find("tasks");
  if (tasks != answer->end() && tasks->is_array() && !tasks->empty() && (*tasks)[0].is_object())
    t = (*tasks)[0];
  if (!succeeded(t)) {
    record(first_code_points(
        name + ": DataForSEO answered " + code_text(t) + " " + member_text(t, "status_message"),
        LINE_CHARS));
    return nullptr;
  }
  auto r = t.find("result");
  if (r == t.end() || !sources::is_set(*r)) return Json::array();
  return *r;
}

}  // namespace zelto::market
