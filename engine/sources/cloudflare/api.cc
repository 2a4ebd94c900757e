// The Cloudflare API v4 client, the stored token, the token check and the
// zone that serves a host.
#include <cstdlib>

#include "cloudflare.h"
#include "core/percent.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"
#include "sources/client/client.h"

namespace zelto::cloudflare {
namespace {

constexpr std::string_view kDefaultApi = "https://api.cloudflare.com/client/v4";
constexpr std::string_view kUserAgent = "ZeltoSEOPlatform";
// Goes to sources::fetch with each API request, next to the request itself.
constexpr double kWait = 30;

// A string comes without its JSON quotes, null as None and anything else as its JSON text, so the
// error code 1000 is written 1000.
std::string member_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "None";
  return v.dump();
}

std::vector<std::string> labels_of(std::string_view host) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (auto dot = host.find('.');; dot = host.find('.', start)) {
    out.emplace_back(host.substr(start, dot == std::string_view::npos ? host.npos : dot - start));
    if (dot == std::string_view::npos) return out;
    start = dot + 1;
  }
}

// Two errors come out as "first message (1000); second message (1001)", and an answer without a
// usable list as "refused". The wording matters: setup() looks for words such as "exist" in the
// resulting CFError to tell one refusal from another.
std::string errors_of(const Json& answer) {
  std::string out;
  if (answer.contains("errors") && answer["errors"].is_array()) {
    for (const auto& e : answer["errors"]) {
      if (!out.empty()) out += "; ";
      out += member_text(e.value("message", Json())) + " (" + member_text(e.value("code", Json())) +
             ")";
    }
  }
  return out.empty() ? "refused" : out;
}

// The API's JSON answer, whatever its status; CFError when none came or
// an error status carried no JSON.
Json exchange(const http::Request& q, std::string_view method, std::string_view path) {
  http::Response a;
  try {
    a = sources::fetch(q, kWait);
  } catch (const sources::HttpStatusError& e) {
    try {
      // An error status usually still carries the JSON with Cloudflare's own errors, so it is
      // handed back like a success and api() makes the message from it.
      return loads(e.body);
    } catch (const ParseError&) {
      // The path is cut at "?", so "/zones?name=example.com&status=active" is shown as "/zones".
      throw CFError("Cloudflare answered " + std::to_string(e.status) + " to " +
                    std::string(method) + " " + std::string(path.substr(0, path.find('?'))));
    }
  } catch (const http::RequestError& e) {
    // These time-outs keep their own type, so handlers of CFError do not catch them.
    if (e.kind() == "ReadTimeout" || e.kind() == "GoogleTimeout") throw;
    throw CFError("Cloudflare did not answer: " + std::string(e.what()));
  }
  return loads(a.body);
}

}  // namespace

std::string api_base() {
  static const std::string base = [] {
    const char* env = std::getenv("ZELTO_CF_API");
    return env && *env ? std::string(env) : std::string(kDefaultApi);
  }();
  return base;
}

std::string token() {
  auto kept = secrets::secret_get(ITEM);
  // Trimming comes before the test, so a stored token of white space alone counts as none.
  std::string t = kept ? strip(*kept) : "";
  if (t.empty()) throw Error("No Cloudflare token is stored: add one in Connections, Cloudflare.");
  return t;
}

Json api(std::string_view method, std::string_view path, const std::optional<Json>& body,
         std::string_view tok) {
  http::Request q;
  q.method = std::string(method);
  q.url = api_base() + std::string(path);
  // Without `tok` the secret store is read at each call, and a missing token throws here, before
  // anything is sent.
  q.headers.set("Authorization", "Bearer " + (tok.empty() ? token() : std::string(tok)));
  q.headers.set("Content-Type", "application/json");
  q.headers.set("User-Agent", std::string(kUserAgent));
  if (body) q.body = dumps(*body);
  Json answer = exchange(q, method, path);
  // An answer without "success" counts as refused. One that is no object is replaced by an empty
  // object, which gives "Cloudflare: refused".
  if (!answer.is_object() || !answer.value("success", false))
    throw CFError("Cloudflare: " + errors_of(answer.is_object() ? answer : Json::object()));
  // A success without "result" gives null, which is why callers test the type before they read it.
  return answer.value("result", Json());
}

// An inactive token is an answer with ok false, not an exception; setup() turns it into a refusal
// itself.
Json verify() {
  Json r = api("GET", "/user/tokens/verify");
  auto get = [&](const char* k) { return r.is_object() ? r.value(k, Json()) : Json(); };
  return {{"ok", get("status") == "active"},
          {"id", get("id")},
          {"status", get("status")},
          {"expires_on", get("expires_on")}};
}

Json zone_of(std::string_view host) {
  auto labels = labels_of(host);
  // The longest name is asked first, so a zone of a subdomain wins over its parent. For
  // "a.b.example.com" the requests are a.b.example.com, b.example.com and example.com; a single
  // label such as "localhost" sends none and ends in the CFError.
  for (std::size_t i = 0; i + 2 <= labels.size(); ++i) {
    std::string name;
    for (std::size_t j = i; j < labels.size(); ++j) name += (j > i ? "." : "") + labels[j];
    Json zones = api("GET", "/zones?name=" + percent_encode(name, "") + "&status=active");
    if (!zones.is_array() || zones.empty()) continue;
    const Json& z = zones[0];
    // The plan may be missing and is then null, while at() makes the id, the name and the
    // account's id compulsory.
    const Json plan = z.value("plan", Json());
    return {{"zone_id", z.at("id")},
            {"zone", z.at("name")},
            {"account_id", z.at("account").at("id")},
            {"plan", plan.is_object() && plan.contains("name") ? plan["name"] : Json()}};
  }
  throw CFError(std::string(host) +
                " is not a zone of the Cloudflare account this token reads (or the token lacks "
                "Zone Read)");
}

}  // namespace zelto::cloudflare
