// The external links group: the targets of links to other sites, each
// asked once by the crawl (`--external`, the table `external`).
//
//   IN-033B  a target answers 404 or 410 directly
//   IN-034B  a target got no answer because its domain does not resolve
//   IN-035B  a target answers a server error, and did in the previous crawl
//   RE-001   a target redirects and the chain ends well
//   RE-003   a target redirects and the chain ends badly, loops, or is
//            still redirecting after HOPS hops
//
// What the crawl's answers cannot settle (403, 429 and other client
// errors, timeouts, refused connections, certificate errors, a DNS outage
// on this computer, server errors seen once) is counted as not judged and
// explained in the source text. Targets the crawl did not ask (their host
// resolves to a private address and the site is not on one: "NotAsked")
// count as not checked by every check.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::external_group {

extern const Table EXPECT;
extern const Table SEVERITY;

inline constexpr std::int64_t HOPS = 10;
inline constexpr std::string_view LOOP = "redirect loop";
// The error text's beginning for a target the crawl did not ask.
inline constexpr std::string_view NOT_ASKED = "NotAsked";
// Lower-case phrases of a failed name lookup, then of a failed secure
// connection; a text is classed by the first list that has a match.
extern const std::vector<std::string> DNS;
extern const std::vector<std::string> TLS;

// One row of `external`; 0 stands for a null status, final status or hops.
struct Row {
  std::string url;
  std::int64_t status = 0;
  std::string final_url;
  std::int64_t final_status = 0;
  std::int64_t hops = 0;
  std::string error;
};

// What an earlier crawl of the site saw: URL -> (status, final status).
struct Earlier {
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> seen;
  double started_at = 0;
  std::string name;  // the earlier run folder's name
};

// "dns", "tls" or "other" for an error text (any letter case).
std::string failure(std::string_view error);
// The host of a URL: lower case, no user information, port or brackets.
std::string host(std::string_view url);

// The earlier crawl's external rows, when the previous crawl of the site
// (checks::history) checked links to other sites and its store can be read;
// nothing otherwise (missing, locked or damaged stores included).
std::optional<Earlier> earlier(Crawl& c);

// Everything one run needs, read once.
struct Input {
  std::vector<Row> rows;                     // ORDER BY url
  std::map<std::string, std::string> first;  // target -> first linking page
  Earlier before;                            // empty when none
  double started_at = 0;                     // this crawl's start
};

// The five outcomes from the rows, in EXPECT order.
Results judge(const Input& in);

Results run(Crawl& c);

}  // namespace zelto::checks::external_group
