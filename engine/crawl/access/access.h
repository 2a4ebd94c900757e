// Crawler identity and access diagnosis: the agents a crawl can name
// itself as, the detector of bot-protection pages (kept as data), the
// verdict on one answer of a site (diagnose), its display texts (describe),
// and the allow-list header a site's owner can let in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::access {

// One agent of the table. A "#" key opens a group (label = the group's
// title, the other fields empty).
struct AgentRow {
  std::string_view key;
  std::string_view label;  // the name shown and told to the site's checks
  std::string_view ua;     // the User-Agent the crawler or browser publishes
  std::string_view token;  // the robots.txt product token ("" for browsers)
};

// The whole list in its display order, group titles included; the
// crawler's own agent has an empty ua (the crawl's own text stands in).
const std::vector<AgentRow>& agent_table();

// The row of a key, or nullopt for a group title or an unknown key.
std::optional<AgentRow> agent_row(std::string_view key);

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

// What the detector found in one answer.
struct Detected {
  std::optional<std::string> vendor;  // nullopt for a generic country page
  std::string kind;                   // "interactive", "challenge", "block", "geo"
  std::string evidence;
};

// Names the bot protection behind an answer, or nullopt. Headers, cookies
// and block pages count on an answer of 400 or more; challenge pages on
// any status.
std::optional<Detected> detect(int status, const HeaderPairs& headers, std::string_view body);

// The verdict on one answer: null when it shows no refusal, else a record
// {code, vendor, status, kind, evidence, next[, agent]}.
Json diagnose(int status, const HeaderPairs& headers, std::string_view body,
              std::string_view agent_name = "ZeltoBot", bool robots_blocked = false,
              std::string_view error = "");

// A copy of the record with display texts: evidence reworded, head, text,
// steps and agent. start names the site (else the record's url).
Json describe(const Json& record, std::string_view start = "");

// The verdict of a run pack's page list (entries with "status"): null when
// it is empty or any page answered below 400.
Json from_responses(const Json& pages);

// The head and step texts, for the window and the tests.
std::string head_for(const Json& record);
std::optional<Json> step_for(std::string_view key);

// The words added to the stop sentence of a crawl a site ended, for every
// code that is not one of the site's own endings.
inline constexpr std::string_view NO_SOLVING = " Zelto does not solve challenges.";
// The codes of a site that closed itself or failed: nothing to get past.
inline constexpr std::string_view SITE_ENDED[] = {
    "robots",      "unreachable", "robots_unreachable", "not_found",
    "unavailable", "auth",        "server_error"};
bool site_ended(std::string_view code);

// ---- Allow-list header -------------------------------------------------

inline constexpr std::string_view ALLOW_HEADER = "X-Zelto-Allow";

// The kit's answer: {host, set, name, value, rules, bot_page, ok, error}.
// status reads the secret store; connect makes a new random secret under
// the given header name (letters, digits and dashes) and keeps it; forget
// removes it. Nothing here prints or logs the value.
Json allowlist_status(std::string_view host);
Json allowlist_connect(std::string_view host, std::string_view name = ALLOW_HEADER);
Json allowlist_forget(std::string_view host);

// The header the crawl sends to host, when the store holds one.
std::optional<std::pair<std::string, std::string>> allowlist_header(std::string_view host);

// The secret store item of a host ("www." dropped, lower case).
std::string allowlist_item(std::string_view host);

}  // namespace zelto::access

// ---- Site access: headers, cookies and a login for one site ------------
//
// Kept in the secret store as one item per site, "site_access:<host>" (host
// in lower case without "www."), holding {"headers": {name: value},
// "cookies": {name: value}, "user": text, "password": text}. The crawl and
// the render send them to that site only.

namespace zelto::access {

// What the window sees in place of a saved header value. A header line that
// still carries it when saved again keeps the stored value.
inline constexpr std::string_view SAVED_MARK = "(saved)";

// The secret store item of a site.
std::string site_access_item(std::string_view host);

// The window's view of a site's stored access, without any saved value:
// {host, headers: [names], header_lines: "Name: (saved)\n…", cookies: bool,
//  user: text, password: bool, mark: SAVED_MARK}.
Json site_access_view(std::string_view host);

// Replaces the site's access from the window's form {headers: lines of
// "Name: value", cookies: "a=1; b=2" (absent: keep the stored cookies),
// user, password (empty with the same user: keep the stored one)} and
// answers the new view. Throws zelto::Error with a sentence for a header
// line, cookie or host that cannot be sent, and when the store refuses.
Json site_access_put(std::string_view host, const Json& form);

// Removes the site's access; answers the (empty) view.
Json site_access_delete(std::string_view host);

// The request headers of the stored access: each header, then "Cookie" and
// "Authorization" (Basic) when cookies or a user are stored. Empty when
// nothing is stored or the item cannot be read.
std::vector<std::pair<std::string, std::string>> site_access_headers(std::string_view host);

}  // namespace zelto::access
