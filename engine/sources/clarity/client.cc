// The two Clarity services: the data export's live insights (GET with the
// question in the query) and the AI Visibility tables (POST of JSON). One
// try each, 60 seconds a wait; every refusal becomes a ClarityError whose
// sentence never holds the token.
#include <cmath>
#include <cstdlib>

#include "clarity.h"
#include "core/endpoints.h"
#include "core/json_parse.h"
#include "core/percent.h"
#include "core/text.h"
#include "sources/client/client.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

constexpr double WAIT = 60;
constexpr const char* LIVE_PATH = "/export-data/api/v1/project-live-insights";

const std::pair<int, const char*> SAID[] = {
    {401,
     R"(Clarity refused the token (401): it is missing, wrong or expired. Make a new one in Clarity, Settings, Data Export.)"},
    {403,
     "Clarity refused the token for this (403): only the project's own data can be read with it."},
    {400, "Clarity did not understand the request (400)."},
    {429,
     R"(Clarity's daily limit is reached (429): 10 requests per project per day. Zelto asks again tomorrow.)"},
};

// A status without a sentence of its own is given by number, such as "Clarity answered 500."
std::string said(int status) {
  for (const auto& [s, words] : SAID) {
    if (s == status) return words;
  }
  return "Clarity answered " + std::to_string(status) + ".";
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // A variable set to the empty string counts as not set.
  return v && *v ? std::string(v) : fallback;
}

http::Request request(const std::string& method, const std::string& url, const std::string& key) {
  http::Request q;
  q.method = method;
  q.url = url;
  q.headers.add("Authorization", "Bearer " + key);
  q.headers.add("Content-Type", "application/json");
  q.headers.add("User-Agent", "Zelto");
  q.idle_timeout = WAIT;
  return q;
}

// The answer body of one exchange, or a ClarityError worded by `refusal`.
template <typename Refusal>
std::string exchange(const http::Request& q, Refusal refusal) {
  try {
    return sources::fetch(q, WAIT).body;
  } catch (const sources::HttpStatusError& e) {
    throw ClarityError(refusal(e.status, e.body));
  } catch (const http::RequestError& e) {
    throw ClarityError(std::string("Clarity did not answer: ") + e.what());
  }
}

}  // namespace

std::string api() {
  return env_or("ZELTO_CLARITY_API", endpoint("CLARITY_EXPORT") + LIVE_PATH);
}

std::string ai_api() {
  return env_or("ZELTO_CLARITY_AI_API", endpoint("CLARITY") + "/mcp");
}

Json ask(const std::string& key, double days, const std::vector<std::string>& dims) {
  long n = static_cast<long>(std::trunc(days));
  // The fraction is cut first and the result held to 1 to 3: 2.9 asks for 2 days, 0 for 1 and 7
  // for 3.
  n = n > 3 ? 3 : (n < 1 ? 1 : n);
  std::string query = "numOfDays=" + std::to_string(n);
  // Dimensions are numbered from 1 in the query, and those after the third are left out without an
  // error.
  for (std::size_t i = 0; i < dims.size() && i < 3; ++i) {
    // Spaces are let through here so that the loop below can write them as "+", the form encoding
    // of a query: "Page Title" becomes "Page+Title".
    std::string v = percent_encode(dims[i], " ");
    for (char& c : v) {
      if (c == ' ') c = '+';
    }
    query += "&dimension" + std::to_string(i + 1) + "=" + v;
  }
  Json v;
  {
    // The answer's text is dropped as soon as it is parsed: a day of 50,000
    // pages is tens of megabytes, held beside its parsed form otherwise.
    std::string body = exchange(request("GET", api() + "?" + query, key),
                                [](int status, const std::string&) { return said(status); });
    // A blank body stands for an empty list; parsed as it is, it would be reported as an answer
    // that is not JSON.
    v = try_parse_json(strip(body).empty() ? "[]" : body);
  }
  if (v.is_discarded()) throw ClarityError("Clarity's answer is not JSON.");
  // An object without a metric name is taken as a wrapper, and its "data", or else its "value", is
  // the answer; with neither set the answer is empty. An object with a metric name is itself a
  // block and is put into a list at the end, so callers get a list in every case.
  if (v.is_object() && !sources::is_set(v.value("metricName", Json(nullptr)))) {
    if (sources::is_set(v.value("data", Json(nullptr)))) {
      v = Json(v["data"]);
    } else if (sources::is_set(v.value("value", Json(nullptr)))) {
      v = Json(v["value"]);
    } else {
      v = Json::array();
    }
  }
  return v.is_array() ? v : Json::array({v});
}

Json ai_post(const std::string& key, const std::string& path, const Json& body) {
  http::Request q = request("POST", ai_api() + path, key);
  q.body = dumps(body);
  std::string text = exchange(q, [](int status, const std::string& answer) {
    // The text is repaired before it is cut, as the cut counts code points. Only these first 300
    // are searched for the word below.
    std::string head = first_code_points(repair_utf8(answer), 300);
    // A 403 that speaks of verification is about the domain and not the token, so the general 403
    // sentence would send the user the wrong way.
    if (status == 403 && lower(head).find("verif") != std::string::npos) {
      return std::string(
          "the project's domain is not verified in Clarity's AI Visibility (Clarity, Settings, "
          "AI Visibility)");
    }
    return said(status);
  });
  Json v = try_parse_json(strip(text).empty() ? "[]" : text);
  if (v.is_discarded()) throw ClarityError("Clarity did not answer: its answer is not JSON.");
  if (v.is_array()) return v;
  if (v.is_object()) {
    // The rows may sit under any name: the first member that is a list is taken, so {"total": 2,
    // "rows": [...]} gives the rows. An object without a list gives no rows.
    for (const auto& [k, member] : v.items()) {
      if (member.is_array()) return member;
    }
  }
  return Json::array();
}

}  // namespace zelto::clarity
