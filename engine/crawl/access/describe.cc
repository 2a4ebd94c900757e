// The display texts of an access verdict: a head, an explanation naming
// the site, and one step per next key.
#include <algorithm>
#include <regex>

#include "access.h"
#include "core/text.h"

namespace zelto::access {

namespace {

struct Step {
  std::string_view key, text, button;
};

constexpr Step kSteps[] = {
    {"chrome", "Fetch each URL with Chrome, like a visitor.", "Re-Crawl With Chrome"},
    {"allowlist", "Give the site's IT team a rule that allows Zelto.", "Allowlist header…"},
    {"agent",
     "The site blocks a crawler that names itself after a bot it can verify (Googlebot, "
     "Bingbot) but is not. Re-crawl as ZeltoBot, or choose another user agent in New crawl.",
     ""},
    {"slower", "Reduce the crawl speed to 1 URL/s or less, then re-crawl.", ""},
    {"none", "Not fixable from the crawler: the server decides which clients it serves.", ""},
    {"shopify",
     "The site runs on Shopify. In its Shopify admin, Online Store › Preferences › Crawler "
     "access, create a signature for this domain, then paste its three headers "
     "(Signature-Input, Signature, Signature-Agent) in New Crawl › Authentication and Headers.",
     "Authentication and Headers…"},
    {"retry", "Wait until the site is back, then crawl again.", "Crawl Again…"},
    {"check_url",
     "Check the start address: open it in a browser on this computer, and correct it in New "
     "crawl if it is mistyped or moved.",
     ""},
    {"robots",
     "Allow this user agent in the site's robots.txt, or choose a user agent that robots.txt "
     "lets in.",
     ""},
    {"auth",
     "Give the crawl the site's user name and password in New Crawl › Authentication and "
     "Headers.",
     "Authentication and Headers…"},
};

std::string status_part(const Json& r) {
  const Json* s = r.contains("status") ? &r["status"] : nullptr;
  if (!s || s->is_null() || (s->is_number() && s->get<double>() == 0) ||
      (s->is_string() && s->get<std::string>().empty()))
    return "";
  return " (" + (s->is_string() ? s->get<std::string>() : s->dump()) + ")";
}

std::string text_of(const Json& r, std::string_view key) {
  return r.contains(key) && r[key].is_string() ? r[key].get<std::string>() : std::string();
}

std::string code_of(const Json& r) {
  std::string c = text_of(r, "code");
  return c.empty() ? "refused" : c;
}

// The site's host ("The site" when the address names none), followed by
// the port the address gives ("127.0.0.1:9"), as the window names a site.
std::string site_name(const Json& r, std::string_view start) {
  std::string url = start.empty() ? text_of(r, "url") : std::string(start);
  static const std::regex host_rx(
      R"(^[A-Za-z][A-Za-z0-9+.-]*://(?:[^/?#@]*@)?(\[[^\]]*\]|[^/?#:]*)(?::([0-9]+))?)");
  std::smatch m;
  std::string host, port;
  if (std::regex_search(url, m, host_rx)) {
    host = ascii_lower(m[1].str());
    port = m[2].str();
  }
  if (host.starts_with("www.")) host = host.substr(4);
  if (host.empty()) return "The site";
  return port.empty() ? host : host + ":" + port;
}

// Whether a crawl named itself after a bot a site can verify (by reverse
// DNS or address range): a search engine's, an AI company's or an SEO
// tool's. ZeltoBot, a browser or a text naming none of them does not, and
// re-crawling as ZeltoBot is then no step to offer.
bool poses_as_a_bot(const std::string& agent) {
  const std::string said = ascii_lower(agent);
  for (const AgentRow& row : agent_table()) {
    if (row.key == "#" || row.key == "zeltobot" || row.token.empty()) continue;
    if (said.find(ascii_lower(std::string(row.token))) != std::string::npos) return true;
  }
  return false;
}

std::string explanation(const std::string& code, const Json& r, const std::string& site) {
  std::string vendor = text_of(r, "vendor");
  std::string who = vendor.empty() ? "a bot protection" : vendor;
  if (code == "blocked")
    return site + " answers the crawler with a block page from " + who +
           ". The crawl stopped; what was fetched before is kept.";
  if (code == "challenge")
    return site + " answers with a browser check from " + who +
           " that a crawler without a browser cannot pass.";
  if (code == "interactive")
    return site + " asks for a CAPTCHA from " + who + ", which only a person can pass.";
  if (code == "robots")
    return site + "'s robots.txt disallows the user agent the crawl named itself as.";
  if (code == "rate_limited")
    return site + " answered 429 Too Many Requests: it limits how fast one client may ask.";
  if (code == "geo")
    return site + " does not serve visitors from this computer's country or region.";
  if (code == "unreachable") return "Nothing answered the crawler at " + site + ".";
  if (code == "robots_unreachable")
    return site +
           "'s robots.txt could not be read, so the crawl treats every address as "
           "disallowed, as the robots.txt standard asks.";
  if (code == "no_chrome")
    return "Chrome could not be started on this computer, so the crawl of " + site +
           " through Chrome did not begin.";
  if (code == "not_verified")
    return site +
           " showed a human verification in Chrome that was not solved before the "
           "timeout.";
  if (code == "unavailable")
    return site + " answered 503 Service Unavailable: it is down or in maintenance for now.";
  if (code == "auth") return site + " asks for a user name and password before it answers.";
  if (code == "not_found") return site + " answers that the start address does not exist.";
  if (code == "server_error") return site + " failed with a server error on the crawler's request.";
  return site + " refused the crawler's requests without naming a bot protection.";
}

}  // namespace

std::optional<Json> step_for(std::string_view key) {
  for (const Step& s : kSteps) {
    if (s.key != key) continue;
    Json j = Json::object();
    j["key"] = s.key;
    j["text"] = s.text;
    j["button"] = s.button;
    return j;
  }
  return std::nullopt;
}

std::string head_for(const Json& r) {
  std::string code = code_of(r), vendor = text_of(r, "vendor"), st = status_part(r);
  if (code == "blocked")
    return "Blocked by " + (vendor.empty() ? "" : vendor + " ") + "bot protection" + st;
  if (code == "challenge")
    return (vendor.empty() ? "The site" : vendor) + " shows a browser check" + st;
  if (code == "interactive")
    return (vendor.empty() ? "The site" : vendor) + " shows a CAPTCHA" + st;
  if (code == "robots") return "robots.txt disallows this user agent";
  if (code == "rate_limited") return "Rate limited" + st + ": the server requested fewer requests";
  if (code == "geo") return "Blocked in this country or region" + st;
  if (code == "unreachable") return "No response from the site";
  if (code == "robots_unreachable") return "robots.txt unreachable: crawl stopped";
  if (code == "no_chrome") return "Fetch with Chrome failed to start";
  if (code == "not_verified") return "Not verified: challenge not solved before the timeout";
  if (code == "unavailable") return "The site is unavailable" + st;
  if (code == "auth") return "The site asks for a login" + st;
  if (code == "not_found") return "The start address was not found" + st;
  if (code == "server_error") return "The site failed with a server error" + st;
  return "The site blocked the crawl" + st;
}

Json describe(const Json& record, std::string_view start) {
  Json r = record.is_object() ? record : Json::object();
  static const std::regex answer_rx(R"(\banswer\b)");
  static const std::regex status_rx(R"(status (?!code))");
  std::string evidence = text_of(r, "evidence");
  evidence = std::regex_replace(evidence, answer_rx, "response");
  evidence = std::regex_replace(evidence, status_rx, "status code ");
  r["evidence"] = evidence;
  std::string code = code_of(r);
  if (text_of(r, "code") == "robots" && r.contains("status")) {
    const Json& s = r["status"];
    if (s.is_null() || (s.is_boolean() && !s.get<bool>()) ||
        (s.is_number() && s.get<double>() == 0) || (s.is_string() && s.get<std::string>().empty()))
      r["status"] = nullptr;
  }
  r["head"] = head_for(r);
  r["text"] = explanation(code, r, site_name(r, start));
  Json next = r.contains("next") && r["next"].is_array() ? r["next"] : Json::array();
  std::vector<std::string> keys;
  if (code == "robots" && std::find(next.begin(), next.end(), "robots") == next.end())
    keys.push_back("robots");
  const bool own_name = r.contains("agent") && !poses_as_a_bot(text_of(r, "agent"));
  for (const Json& k : next)
    if (k.is_string() && !(own_name && k == "agent")) keys.push_back(k.get<std::string>());
  Json steps = Json::array();
  for (const auto& k : keys)
    if (auto s = step_for(k)) steps.push_back(*s);
  r["steps"] = steps;
  std::string agent = text_of(r, "agent");
  r["agent"] = agent.empty() ? "ZeltoBot" : agent;
  return r;
}

}  // namespace zelto::access
