// The live key tests of the SEO data services and of Cloudflare: one
// request each against the service's own API, answered in one sentence
// that quotes the account's usage, quota or balance where the service
// gives one. Semrush and Majestic take their keys in the query, as their
// APIs document; no sentence here ever repeats an address.
#include "service_key_tests.h"

#include "core/endpoints.h"
#include "core/numbers.h"
#include "core/percent.h"
#include "core/text.h"
#include "sources/client/client.h"
#include "sources/cloudflare/cloudflare.h"
#include "sources/dataforseo/dataforseo.h"

namespace zelto::connect {

namespace {

// A key goes out in one request, and the answer is reduced to one sentence through said(). JSON
// answers are walked with member(), which gives null for whatever is absent, so a service that
// leaves out its usage still ends in a plain connected sentence; Semrush answers in bare text and
// is checked digit by digit. Semrush, Majestic, Moz and Cloudflare throw Refusal when the answer
// turns the key down, while Lumar and DataForSEO return ok false. Cloudflare goes on to the site's
// zone and stored log state once its token has passed.
constexpr std::size_t SEMRUSH_BYTES = 200;  // of the unit count page read
constexpr std::size_t QUOTED = 120;         // characters of a service's error text quoted
constexpr const char* MOZ_BODY =
    R"({"jsonrpc": "2.0", "id": "zelto-test", "method": "quota.lookup", )"
    R"("params": {"data": {"path": "api.limits.data.rows"}}})";
constexpr const char* LUMAR_SESSION =
    "mutation($i: CreateSessionUsingUserKeyInput!) { createSessionUsingUserKey(input: $i) { "
    "token } }";

Json said(bool ok, const std::string& sentence) {
  return Json{{"ok", ok}, {"said", sentence}};
}

// Absent, null, false, zero, "" and empty lists or objects.
bool blank(const Json& v) {
  if (v.is_null()) return true;
  if (v.is_boolean()) return !v.get<bool>();
  if (v.is_number()) return v.get<double>() == 0;
  if (v.is_string() || v.is_array() || v.is_object()) return v.empty();
  return false;
}

// A member of an object, or null when the value is no object or lacks it.
const Json& member(const Json& v, const char* name) {
  // Static because the function returns a reference: a local null would be gone by the time the
  // caller reads it. A member that is found lives inside v, so v must outlive the result.
  static const Json none;
  if (!v.is_object()) return none;
  auto it = v.find(name);
  return it == v.end() ? none : *it;
}

// A text as it is, anything else (an integer in plain digits) as JSON.
std::string text_form(const Json& v) {
  return v.is_string() ? v.get<std::string>() : dumps(v);
}

// Only null becomes "?", so a usage of 0 is still shown as 0.
std::string shown_or_unknown(const Json& v) {
  return v.is_null() ? "?" : text_form(v);
}

std::string quoted(const std::string& text) {
  return first_code_points(text, QUOTED);
}

http::Response post(const std::string& url, const std::string& body, http::Headers headers) {
  http::Request q;
  q.method = "POST";
  q.url = url;
  q.headers = std::move(headers);
  q.headers.set("Content-Type", "application/json");
  q.body = body;
  return sources::fetch(q, GET_SECONDS);
}

}  // namespace

Json ahrefs_test(const std::string& key, const std::string&) {
  http::Headers h;
  h.set("Authorization", "Bearer " + key);
  h.set("Accept", "application/json");
  // No branch here reads a rejection: whatever get returns counts as connected, so a key turned
  // down can only leave as an exception from get.
  const Json a = get(endpoint("AHREFS_API") + "/v3/subscription-info/limits-and-usage", h);
  const Json& usage = member(a, "limits_and_usage");
  if (blank(usage)) return said(true, "Connected.");
  // Each figure falls back by itself: a usage of 1500 with no limit reads "1500 of ?".
  return said(true, "Connected. " + shown_or_unknown(member(usage, "units_usage_api_key")) +
                        " of " + shown_or_unknown(member(usage, "units_limit_workspace")) +
                        " Ahrefs API units used.");
}

Json semrush_test(const std::string& key, const std::string&) {
  http::Request q;
  // Encoded so that a character such as & or # in the key cannot end the parameter early.
  q.url = endpoint("SEMRUSH_WEB") + "/users/countapiunits.html?key=" + percent_encode(key, "");
  q.max_body = SEMRUSH_BYTES;
  q.truncate_body = true;
  const http::Response a = sources::fetch(q, GET_SECONDS);
  // The cut at 200 bytes can fall inside a multi-byte character, so the text is repaired before it
  // is stripped and perhaps quoted.
  const std::string text = strip(repair_utf8(a.body.substr(0, SEMRUSH_BYTES)));
  // The page is taken as a balance only if nothing but digits remains: "12500" with a line break
  // after it passes, while an empty page, a sign or a word is quoted back as the refusal.
  const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) throw Refusal("API key not valid: " + quoted(text));
  return said(true,
              "Connected. " + format_thousands(std::stoll(text)) + " Semrush API units left.");
}

Json majestic_test(const std::string& key, const std::string&) {
  const Json a = get(endpoint("MAJESTIC_API") + "/api/json?app_api_key=" + percent_encode(key, "") +
                     "&cmd=GetSubscriptionInfo");
  const Json& code = member(a, "Code");
  if (code.is_string() && code.get<std::string>() == "OK") return said(true, "Connected.");
  const Json& message = member(a, "ErrorMessage");
  // The code stands in as the reason when the answer brings no message.
  throw Refusal("API key not valid: " + quoted(text_form(blank(message) ? code : message)));
}

Json moz_test(const std::string& key, const std::string&) {
  http::Headers h;
  h.set("x-moz-token", key);
  const Json a = loads(post(endpoint("MOZ_API") + "/jsonrpc", MOZ_BODY, h).body);
  const Json& error = member(a, "error");
  // JSON-RPC reports a failure inside the answer's body, in place of a result, so this is looked
  // at before the quota.
  if (!blank(error)) {
    const Json& message = member(error, "message");
    throw Refusal("API token not valid: " + quoted(text_form(blank(message) ? error : message)));
  }
  const Json& quota = member(member(a, "result"), "quota");
  if (blank(quota)) return said(true, "Connected.");
  return said(true, "Connected. " + shown_or_unknown(member(quota, "used")) + " of " +
                        shown_or_unknown(member(quota, "limit")) + " Moz API rows used.");
}

Json lumar_test(const std::string& key, const std::string&) {
  // Split at the first colon only, so "12:ab:cd" gives the id "12" and the secret "ab:cd". A key
  // without a colon is refused before any request is made.
  const auto colon = key.find(':');
  if (colon == std::string::npos)
    throw Refusal("a Lumar key is the key id and the secret, separated by a colon");
  // The id and secret travel as the variable $i of the query, so they need no escaping inside the
  // GraphQL text.
  const Json body = {
      {"query", LUMAR_SESSION},
      {"variables",
       {{"i", {{"userKeyId", key.substr(0, colon)}, {"secret", key.substr(colon + 1)}}}}}};
  const Json a = loads(post(endpoint("LUMAR_API") + "/graphql", dumps(body), {}).body);
  // GraphQL can report errors in an otherwise normal answer, so only a token in the data proves
  // the key.
  const Json& token = member(member(member(a, "data"), "createSessionUsingUserKey"), "token");
  if (!blank(token)) return said(true, "Connected.");
  const Json& errors = member(a, "errors");
  // The conditional makes a temporary copy, and binding it to the reference keeps it alive to the
  // end of the function; message below points into it.
  const Json& first = errors.is_array() && !errors.empty() ? errors[0] : Json();
  const Json& message = member(first, "message");
  return said(false, "API key not valid: " + (message.is_null() ? "" : quoted(text_form(message))));
}

Json dataforseo_test(const std::string& key, const std::string&) {
  http::Headers h;
  h.set("Authorization", "Basic " + dataforseo::dataforseo_auth(key));
  const Json a = get(endpoint("DATAFORSEO") + "/appendix/user_data", h);
  const Json& tasks = member(a, "tasks");
  const Json& task = tasks.is_array() && !tasks.empty() ? tasks[0] : Json();
  const Json& results = member(task, "result");
  const Json& result = results.is_array() && !results.empty() ? results[0] : Json();
  const Json& money = member(result, "money");
  const Json& status = member(a, "status_code");
  // Taken from the status code of the whole answer, not from whether a balance was found.
  const bool ok = status.is_number() && status.get<double>() == dataforseo::OK;
  if (blank(money)) {
    const Json& message = member(a, "status_message");
    if (message.is_string() && !blank(message)) return said(ok, message.get<std::string>());
    return said(ok, ok ? "Connected, though DataForSEO's answer shows no balance."
                       : "DataForSEO did not take the login, and its answer gives no reason.");
  }
  const Json& balance = member(money, "balance");
  std::string shown = "?";
  if (balance.is_number()) {
    // Only the whole part is grouped, so the text is split at the point: 1234.5 becomes "1234.50",
    // then 1234 is grouped and ".50" is put back.
    const std::string fixed = format_fixed(balance.get<double>(), 2);
    const auto dot = fixed.find('.');
    shown = format_thousands(std::stoll(fixed.substr(0, dot))) + fixed.substr(dot);
  }
  return said(ok, "Connected. Balance " + shown + " USD (DataForSEO's own currency).");
}

// The key argument is ignored: verify takes none and tests the token the cloudflare code finds for
// itself.
Json cloudflare_test(const std::string&, const std::string& host) {
  Json token;
  try {
    token = cloudflare::verify();
  } catch (const cloudflare::CFError& e) {
    throw Refusal(e.what());
  }
  if (!token.value("ok", false))
    throw Refusal("API token is " + text_form(member(token, "status")) + ".");
  // Without a host, or with one that gives no zone host, the test ends at the token.
  const std::string site = host.empty() ? "" : cloudflare::zone_host(host);
  if (site.empty()) return said(true, "Connected.");
  Json zone;
  try {
    zone = cloudflare::zone_of(site);
  } catch (const cloudflare::CFError& e) {
    // The token has already passed, so a zone it cannot reach is a warning on a connected key, not
    // a refusal.
    return Json{{"ok", true}, {"level", "warn"}, {"said", std::string("Connected. ") + e.what()}};
  }
  const Json state = cloudflare::load_state();
  const bool logged = !blank(member(state, cloudflare::entry_name(state, host).c_str()));
  return said(true, "Connected. " + site + " is in the zone " + text_form(member(zone, "zone")) +
                        (logged ? " and its crawler requests are logged."
                                : ". Turn on its logs to read crawler requests."));
}

}  // namespace zelto::connect
