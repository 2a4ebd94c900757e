// The verdict on one answer of a site, first matching rule wins.
#include <algorithm>
#include <array>
#include <map>

#include "access.h"
#include "core/text.h"

namespace zelto::access {

namespace {

// Entries are compared with a lower-cased page, so they must be written in lower case themselves
// or they can't match.
constexpr std::array<std::string_view, 4> kSoonPhrases{"coming soon", "maintenance",
                                                       "under construction", "back soon"};
constexpr std::size_t kSoonScan = 200000;

// Builds the six keys a verdict carries, so a reader can index them without testing. vendor,
// status and kind may be null.
Json verdict(std::string_view code, Json vendor, Json status, Json kind, std::string evidence,
             Json next) {
  Json d = Json::object();
  d["code"] = code;
  d["vendor"] = std::move(vendor);
  d["status"] = std::move(status);
  d["kind"] = std::move(kind);
  d["evidence"] = std::move(evidence);
  d["next"] = std::move(next);
  return d;
}

// Takes the first Server header in the order received and ignores later ones. The name is compared
// without case, and "Server: Cloudflare " gives "cloudflare".
std::string first_server(const HeaderPairs& headers) {
  for (const auto& [name, value] : headers)
    if (ascii_lower(name) == "server") return ascii_lower(strip(value));
  return "";
}

// The earliest of the "coming soon" phrases in the page, or "".
std::string soon_phrase(std::string_view body) {
  // The cut counts bytes and can split a multi-byte character at its end, so the repair runs after
  // it.
  std::string page = ascii_lower(repair_utf8(body.substr(0, std::min(body.size(), kSoonScan))));
  std::size_t best = std::string::npos;
  std::string found;
  for (auto phrase : kSoonPhrases) {
    auto at = page.find(phrase);
    // npos is the largest size_t, so a phrase that isn't found can never be below best. With
    // "coming soon" at 40 and "maintenance" at 10, best goes from 40 to 10 and "maintenance" is
    // returned.
    if (at < best) best = at, found = std::string(phrase);
  }
  return found;
}

}  // namespace

// The order of the rules decides the verdict: 503, 401, 407, 404 and 410 must be tested before the
// wide >= 500 and >= 400 rules, which would otherwise take them. Returns null when no rule
// matches, for example for a 200 in which detect() finds nothing.
Json diagnose(int status, const HeaderPairs& headers, std::string_view body,
              std::string_view agent_name, bool robots_blocked, std::string_view error) {
  const std::string st = std::to_string(status);
  if (robots_blocked) {
    Json d = verdict("robots", nullptr, status, nullptr,
                     "robots.txt disallows " + std::string(agent_name),
                     {"robots", "agent", "allowlist"});
    d["agent"] = agent_name;
    return d;
  }
  if (status == 0) {
    return verdict("unreachable", nullptr, 0, nullptr,
                   error.empty() ? std::string("no response") : std::string(error), {"check_url"});
  }
  std::optional<Detected> found = detect(status, headers, body);
  // A 429 counts as plain rate limiting only while no vendor is known. With a vendor it falls
  // through to the geo and vendor rules below.
  if (status == 429 && (!found || !found->vendor))
    return verdict("rate_limited", nullptr, status, nullptr, "status code 429",
                   {"slower", "allowlist"});
  // Tested before the vendor rule, which would turn a geo block with a known vendor into
  // "blocked".
  if (found && found->kind == "geo") {
    return verdict("geo", found->vendor ? Json(*found->vendor) : Json(nullptr), status, found->kind,
                   found->evidence, {"none"});
  }
  if (found && found->vendor) {
    std::string code = found->kind == "challenge"     ? "challenge"
                       : found->kind == "interactive" ? "interactive"
                                                      : "blocked";
    return verdict(code, *found->vendor, status, found->kind, found->evidence,
                   {"chrome", "allowlist"});
  }
  if (status == 503) {
    std::string evidence = "status code 503";
    if (std::string phrase = soon_phrase(body); !phrase.empty())
      evidence += ", the HTML says \"" + phrase + "\"";
    return verdict("unavailable", nullptr, status, nullptr, evidence, {"retry"});
  }
  if (status == 401 || status == 407) {
    return verdict("auth", nullptr, status, nullptr,
                   "status code " + st + ": the server asks for a user name and password",
                   {"auth"});
  }
  if (status == 404 || status == 410) {
    return verdict("not_found", nullptr, status, nullptr, "status code " + st + " on the start URL",
                   {"check_url"});
  }
  if (status >= 500)
    return verdict("server_error", nullptr, status, nullptr, "status code " + st, {"retry"});
  if (status >= 400) {
    // Reached only when detect() gave no vendor, so the CDN is mentioned as the route of the
    // answer and vendor stays null.
    bool cdn = first_server(headers).starts_with("cloudflare");
    Json d = verdict("refused", nullptr, status, nullptr,
                     "status code " + st +
                         (cdn ? " through Cloudflare's CDN, with no Cloudflare block or "
                                "challenge page"
                              : ", no bot protection named in the response"),
                     {"chrome", "agent", "allowlist"});
    d["agent"] = agent_name;
    return d;
  }
  return nullptr;
}

Json from_responses(const Json& pages) {
  // Also keeps order non-empty for order.front() below.
  if (!pages.is_array() || pages.empty()) return nullptr;
  std::map<long long, long long> count;
  std::vector<long long> order;
  for (const Json& p : pages) {
    // A page that isn't an object, or has no integer status, is counted under status 0, which
    // diagnose() reports as unreachable.
    const Json* s = p.is_object() && p.contains("status") ? &p["status"] : nullptr;
    long long status = s && s->is_number_integer() ? s->get<long long>() : 0;
    // One such page is enough for null, however many others failed.
    if (s && s->is_number_integer() && status < 400) return nullptr;
    if (!count.contains(status)) order.push_back(status);
    ++count[status];
  }
  long long best = order.front();
  // Statuses are visited in the order first seen and the comparison is strict, so a tie goes to
  // the earlier one: 403, 503, 503, 403 counts two of each and gives 403.
  for (long long s : order)
    if (count[s] > count[best]) best = s;
  // No headers or body are passed, so this verdict rests on the status alone.
  Json d = diagnose(static_cast<int>(best), {}, "");
  if (d.is_null() || d.empty()) {
    return verdict("unreachable", nullptr, 0, nullptr, "no response", {"check_url"});
  }
  return d;
}

bool site_ended(std::string_view code) {
  for (auto c : SITE_ENDED)
    if (c == code) return true;
  return false;
}

}  // namespace zelto::access
