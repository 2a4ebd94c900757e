// Who the crawler says it is: the request identity record of the running
// crawl and the request headers built from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http.h"

namespace zelto::crawl {

// The Accept header of page requests and of sitemap requests.
inline constexpr std::string_view ACCEPT_HTML =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr std::string_view ACCEPT_XML = "application/xml,text/xml;q=0.9,*/*;q=0.8";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The crawler's request identity. The crawl sets the agent it runs as, the
// crawled site's host and the site's allow-list headers when it starts.
struct Identity {
  std::string key = "zeltobot";    // the agent's key
  std::string name = "ZeltoBot";   // its display name
  std::string ua;                  // the User-Agent text (user_agent_text() until a crawl sets it)
  std::string token = "ZeltoBot";  // the robots.txt product token
  std::string host;                // the crawled site's host; empty before a crawl
  HeaderList secret;               // allow-list headers, sent to the crawled site only
  // The crawled site's key (host and port, see site_key); when set, the
  // secret headers go only to addresses with this key, so another port of
  // the same host gets none of the site's saved access.
  std::string site;
};

Identity& crawl_identity();

// User-Agent, then the extra headers, then the secret ones: these last only
// when a url is given, the crawl's host is set and url is on that site (and
// has the site's key, when one is set).
http::Headers hdrs(std::optional<std::string_view> url = std::nullopt, const HeaderList& more = {});

// The names of the secret headers, for a request's secret_headers list
// (they are dropped when a redirect leaves the host).
std::vector<std::string> secret_names();

// True when url is on the crawled site (false for an address that cannot
// be split, and when no crawl host is set).
bool on_crawled_site(std::string_view url);

}  // namespace zelto::crawl
