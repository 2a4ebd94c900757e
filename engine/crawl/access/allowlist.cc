// The allow-list header: a random secret a site's owner lets in with one
// rule of their bot protection. The secret lives in the secret store, one
// item per host; nothing here prints or logs it.
#include <openssl/rand.h>

#include <cstdlib>
#include <regex>

#include "access.h"
#include "core/errors.h"
#include "core/json_parse.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"

namespace zelto::access {

namespace {

constexpr std::size_t kSecretBytes = 24;
constexpr std::string_view kBadName = "a header name is letters, digits and dashes";

struct RuleText {
  std::string_view vendor;
  std::string_view text;  // {name} and {value} are filled in
};

// One rule per bot protection, in the words of its own console.
constexpr RuleText kRules[] = {
    {"Cloudflare",
     "Security › WAF › Custom rules › Create rule. Expression: "
     "(http.request.headers[\"{lname}\"][0] eq \"{value}\"). Action: Skip, with all remaining "
     "custom rules, rate limiting rules, Super Bot Fight Mode and Bot Fight Mode ticked."},
    {"Akamai",
     "Bot Manager › Bot Management › Custom Bot Categories: add a custom bot whose condition is "
     "Request Header \"{name}\" equals \"{value}\", and set the category's action to Allow."},
    {"Imperva",
     "Security › WAF Settings › Custom Rules › Add rule. Filter: "
     "HeaderValue == \"{name}\";\"{value}\". Action: Bypass (skip every security check)."},
    {"DataDome",
     "Protection › Custom Rules › New rule: when header \"{name}\" equals \"{value}\", the "
     "response is Allow. Put it at the top of the list."},
    {"PerimeterX (HUMAN)",
     "Bot Defender › Policies › Allow list › Add: condition Header \"{name}\" is \"{value}\", "
     "action Allow."},
};

std::string item_host(std::string_view host) {
  std::string h = ascii_lower(strip(host));
  return h.starts_with("www.") ? h.substr(4) : h;
}

std::string fill(std::string_view text, const std::string& name, const std::string& value) {
  std::string out(text);
  auto put = [&](std::string_view key, const std::string& with) {
    for (auto at = out.find(key); at != std::string::npos; at = out.find(key, at + with.size()))
      out.replace(at, key.size(), with);
  };
  put("{lname}", ascii_lower(name));
  put("{name}", name);
  put("{value}", value);
  return out;
}

std::string bot_page() {
  const char* info = std::getenv("ZELTO_BOT_INFO_URL");
  return info && *info ? info : "https://zelto.app/bot";
}

bool header_name_ok(std::string_view name) {
  static const std::regex rx("[A-Za-z0-9-]+");
  return !name.empty() && std::regex_match(name.begin(), name.end(), rx);
}

std::string random_secret() {
  unsigned char bytes[kSecretBytes];
  if (RAND_bytes(bytes, sizeof bytes) != 1)
    throw Error("The system's random source gave no bytes for the secret; try again.");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out += kHex[b >> 4], out += kHex[b & 15];
  return out;
}

Json answer(std::string_view host) {
  Json a = Json::object();
  a["host"] = item_host(host);
  a["set"] = false;
  a["name"] = ALLOW_HEADER;
  a["value"] = "";
  a["rules"] = Json::array();
  a["bot_page"] = bot_page();
  a["ok"] = true;
  a["error"] = nullptr;
  return a;
}

Json with_secret(Json a, const std::string& name, const std::string& value) {
  a["set"] = true;
  a["name"] = name;
  a["value"] = value;
  for (const RuleText& r : kRules) {
    Json rule = Json::object();
    rule["vendor"] = r.vendor;
    rule["title"] = std::string(r.vendor);
    rule["text"] = fill(r.text, name, value);
    a["rules"].push_back(rule);
  }
  return a;
}

Json failed(Json a, std::string why) {
  a["ok"] = false;
  a["error"] = std::move(why);
  return a;
}

}  // namespace

std::string allowlist_item(std::string_view host) {
  return "allowlist:" + item_host(host);
}

std::optional<std::pair<std::string, std::string>> allowlist_header(std::string_view host) {
  if (item_host(host).empty()) return std::nullopt;
  auto kept = secrets::secret_get(allowlist_item(host));
  if (!kept) return std::nullopt;
  Json j = try_parse_json(*kept);
  if (!j.is_object() || !j.contains("name") || !j.contains("value") || !j["name"].is_string() ||
      !j["value"].is_string())
    return std::nullopt;
  std::string name = j["name"].get<std::string>(), value = j["value"].get<std::string>();
  if (!header_name_ok(name) || value.empty()) return std::nullopt;
  return std::make_pair(name, value);
}

Json allowlist_status(std::string_view host) {
  Json a = answer(host);
  if (a["host"].get<std::string>().empty()) return failed(a, "no site named for the header");
  if (auto h = allowlist_header(host)) return with_secret(a, h->first, h->second);
  return a;
}

Json allowlist_connect(std::string_view host, std::string_view name) {
  Json a = answer(host);
  if (a["host"].get<std::string>().empty()) return failed(a, "no site named for the header");
  std::string n = strip(name).empty() ? std::string(ALLOW_HEADER) : strip(name);
  if (!header_name_ok(n)) return failed(a, std::string(kBadName));
  std::string value = random_secret();
  Json kept = Json::object();
  kept["name"] = n;
  kept["value"] = value;
  if (!secrets::secret_set(allowlist_item(host), kept.dump(),
                           "Zelto allow-list header for " + a["host"].get<std::string>()))
    return failed(a, "the keychain did not save the header: " + secrets::LAST_ERROR);
  return with_secret(a, n, value);
}

Json allowlist_forget(std::string_view host) {
  Json a = answer(host);
  if (a["host"].get<std::string>().empty()) return failed(a, "no site named for the header");
  secrets::secret_delete(allowlist_item(host));
  return a;
}

}  // namespace zelto::access
