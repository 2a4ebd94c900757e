// Webhook addresses: the shape each service's addresses must have, the
// secret item of each channel, and the lookup of a channel's address in
// the secret store.
#include <cstdlib>

#include "chat.h"
#include "core/endpoints.h"
#include "core/regex.h"
#include "core/text.h"
#include "folders/secrets/secrets.h"

namespace zelto::chat {

namespace {

constexpr std::size_t kMaxAddress = 1999;
constexpr std::string_view kTeamsDomains[] = {"TEAMS_LOGIC_APPS", "TEAMS_CONNECTORS",
                                              "TEAMS_POWER_PLATFORM", "TEAMS_POWER_AUTOMATE"};

// The host of an outside address of the endpoint table, escaped for a pattern.
std::string host_pattern(std::string_view name) {
  std::string base = endpoint(name);
  auto at = base.find("://");
  std::string host = at == std::string::npos ? base : base.substr(at + 3);
  host = host.substr(0, host.find('/'));
  std::string out;
  for (char c : host) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') out += '\\';
    out += c;
  }
  return out;
}

Regex slack_pattern() {
  return Regex("https://" + host_pattern("SLACK_HOOKS") +
               "/(?:services|triggers|workflows)/[A-Za-z0-9/_-]+");
}

Regex teams_pattern() {
  std::string domains;
  for (auto d : kTeamsDomains) domains += (domains.empty() ? "" : "|") + host_pattern(d);
  return Regex("https://[A-Za-z0-9.-]+\\.(?:" + domains + ")(?::[0-9]+)?/\\S+");
}

bool local_allowed() {
  const char* v = std::getenv("ZELTO_CHAT_ALLOW_LOCAL");
  return v && *v;
}

}  // namespace

bool webhook_ok(std::string_view service, const std::optional<std::string>& url) {
  bool known = service == "slack" || service == "teams";
  std::string address = url.value_or("");
  if (local_allowed() && address.starts_with("http://127.0.0.1:")) return known;
  if (!known || address.empty() || address.size() > kMaxAddress) return false;
  std::string trimmed = strip(address);
  static const Regex slack = slack_pattern();
  static const Regex teams = teams_pattern();
  return (service == "slack" ? slack : teams).fullmatch(trimmed).has_value();
}

std::string item_of(std::string_view cid) {
  for (const auto& s : ITEMS)
    if (cid == s.key) return std::string(s.account);
  std::string clean;
  for (char c : ascii_lower(cid)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) clean += c;
  }
  return "zelto-chat-" + clean.substr(0, 24);
}

std::string url_of(std::string_view cid) {
  return secrets::secret_get(item_of(cid)).value_or("");
}

}  // namespace zelto::chat
