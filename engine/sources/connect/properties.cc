// Which Search Console and Analytics 4 properties a signed-in account can
// read, the ones that match a site first, and one proposal of each; a
// choice already saved for the site wins. Only reads.
#include <algorithm>
#include <tuple>

#include "connect.h"
#include "core/endpoints.h"
#include "core/percent.h"
#include "core/regex.h"
#include "core/text.h"
#include "sources/client/client.h"
#include "sources/google/google.h"

namespace zelto::connect {

namespace {

// Counted in the order Google lists the properties, before any sorting, at one request each. A
// later property keeps an empty url and can match the site by its name alone.
constexpr std::size_t LOOKED_UP = 25;  // properties whose website address is asked for
constexpr const char* SUMMARIES_PAGE = "200";

std::string text_of(const Json& record, const char* member) {
  if (!record.is_object() || !record.contains(member) || !record[member].is_string()) return "";
  return record[member].get<std::string>();
}

// The result refers into answer or to the shared empty array, so answer must outlive the loop that
// reads it.
const Json& items(const Json& answer, const char* member) {
  static const Json none = Json::array();
  if (!answer.is_object() || !answer.contains(member) || !answer[member].is_array()) return none;
  return answer[member];
}

// A Search Console or Analytics address reduced for matching a host.
std::string bare(const std::string& address) {
  static const Regex prefix(R"(^(sc-domain:|https?://)(www\.)?)");
  std::string s = address;
  if (auto m = prefix.match(s)) s.erase(0, m->end(0));
  return lower(strip_chars(s, "/"));
}

std::vector<std::string> search_console(const http::Headers& auth, Json& errors) {
  std::vector<std::string> out;
  try {
    Json a = get(endpoint("GOOGLE_SEARCH_CONSOLE") + "/webmasters/v3/sites", auth);
    for (const Json& e : items(a, "siteEntry")) {
      if (text_of(e, "permissionLevel") == "siteUnverifiedUser") continue;
      out.push_back(e.at("siteUrl").get<std::string>());
    }
  } catch (const sources::HttpStatusError& e) {
    // An error status becomes an entry in errors, and Analytics is still asked. Other failures,
    // such as a time-out or a body that is not JSON, pass through to the caller.
    errors.push_back("Google Search Console returned status code " + std::to_string(e.status));
    out.clear();
  }
  return out;
}

// "properties/123" gives "123", the form that website_addresses puts back into its request path.
std::string after_last_slash(const std::string& s) {
  auto cut = s.rfind('/');
  return cut == std::string::npos ? s : s.substr(cut + 1);
}

// Every property of every account summary page; false when a page failed.
bool analytics(const http::Headers& auth, std::vector<Json>& out, Json& errors) {
  const std::string base = endpoint("GOOGLE_ANALYTICS_ADMIN") + "/v1beta/accountSummaries";
  std::string token;
  do {
    std::string url = base + "?pageSize=" + SUMMARIES_PAGE;
    // The token is opaque text from Google, so it is encoded to keep characters such as "+" or "&"
    // from changing the query.
    if (!token.empty()) url += "&pageToken=" + percent_encode(token, "");
    Json a;
    try {
      a = get(url, auth);
    } catch (const sources::HttpStatusError& e) {
      errors.push_back("Analytics 4 returned status code " + std::to_string(e.status));
      // Properties of earlier pages stay in out and are still listed, but without their addresses.
      return false;
    }
    for (const Json& account : items(a, "accountSummaries")) {
      for (const Json& p : items(account, "propertySummaries")) {
        // url must be present even when empty, because match_text reads it as text without
        // checking.
        out.push_back(Json{{"id", after_last_slash(p.at("property").get<std::string>())},
                           {"name", text_of(p, "displayName")},
                           {"account", text_of(account, "displayName")},
                           {"url", ""}});
      }
    }
    token = text_of(a, "nextPageToken");
  } while (!token.empty());
  return true;
}

void website_addresses(const http::Headers& auth, std::vector<Json>& props) {
  const std::string base = endpoint("GOOGLE_ANALYTICS_ADMIN") + "/v1beta/properties/";
  for (std::size_t i = 0; i < props.size() && i < LOOKED_UP; ++i) {
    try {
      Json a = get(base + props[i]["id"].get<std::string>() + "/dataStreams", auth);
      for (const Json& stream : items(a, "dataStreams")) {
        std::string uri = stream.is_object() && stream.contains("webStreamData")
                              ? text_of(stream["webStreamData"], "defaultUri")
                              : "";
        // The first stream with a web address decides; a stream without webStreamData yields ""
        // and is passed over.
        if (!uri.empty()) {
          props[i]["url"] = uri;
          break;
        }
      }
    } catch (const std::exception&) {
      // A property whose streams cannot be read keeps its empty address.
    }
  }
}

std::string match_text(const Json& p) {
  // The space keeps a host from matching across the end of the address and the start of the name.
  return bare(p["url"].get<std::string>()) + " " + lower(p["name"].get<std::string>());
}

void order(std::vector<std::string>& gsc, std::vector<Json>& ga4, const std::string& host) {
  auto gsc_key = [&](const std::string& a) {
    return std::make_tuple(bare(a) != host, !a.starts_with("sc-domain:"), a);
  };
  std::sort(gsc.begin(), gsc.end(),
            [&](const std::string& a, const std::string& b) { return gsc_key(a) < gsc_key(b); });
  auto ga4_key = [&](const Json& p) {
    // The host is searched for within the text, so a property named after the site counts even
    // with no address. An empty host is found everywhere, which leaves the order to the name.
    return std::make_pair(match_text(p).find(host) == std::string::npos,
                          lower(p["name"].get<std::string>()));
  };
  std::stable_sort(ga4.begin(), ga4.end(),
                   [&](const Json& a, const Json& b) { return ga4_key(a) < ga4_key(b); });
}

}  // namespace

Json google_properties(const std::string& given_host, const std::string& given_account) {
  const std::string host = site_key(given_host);
  std::string account = given_account;
  // An explicit account wins over the one saved for the site. If both are empty, the empty name
  // goes to google_token, and the store's default is reported at the end.
  if (account.empty()) account = text_of(site_choices(host), "account");
  std::optional<std::string> token = google::google_token(account);
  if (!token) throw Refusal("not connected");
  http::Headers auth;
  auth.set("Authorization", "Bearer " + *token);

  Json errors = Json::array();
  std::vector<std::string> gsc = search_console(auth, errors);
  std::vector<Json> ga4;
  if (analytics(auth, ga4, errors)) website_addresses(auth, ga4);
  // Sorting needs the addresses filled in above, and the proposals below look only at the front of
  // each list.
  order(gsc, ga4, host);

  Json saved = site_choices(host);
  // A saved choice is proposed as it stands, even when the account's list does not hold it.
  std::string suggest_gsc = text_of(saved, "gsc");
  if (suggest_gsc.empty() && !gsc.empty() && bare(gsc.front()) == host) suggest_gsc = gsc.front();
  std::string suggest_ga4 = text_of(saved, "ga4");
  // Without the host test an empty host would match any text, and the first property would be
  // proposed for no site.
  if (suggest_ga4.empty() && !ga4.empty() && !host.empty() &&
      match_text(ga4.front()).find(host) != std::string::npos) {
    suggest_ga4 = ga4.front()["id"].get<std::string>();
  }
  if (account.empty()) account = text_of(google::google_store(), "default");
  // ok stays true when a service answered with an error status; errors tells an empty list from a
  // failed one.
  return Json{{"ok", true},
              {"account", account},
              {"gsc", gsc},
              {"ga4", ga4},
              {"suggest", {{"gsc", suggest_gsc}, {"ga4", suggest_ga4}}},
              {"errors", errors}};
}

}  // namespace zelto::connect
