/*
 * Turns a refused answer into the record that explains why the crawl stopped. refusal_diagnosis
 * asks the same address once more with a plain request and judges that answer first, falling back
 * to the crawl's own answer when the plain one shows no refusal or the request fails.
 * shopify_amend then adds what the process-wide Shopify flag and the platform record know, so both
 * must be filled before it runs.
 */
#include "refusal.h"

#include "core/text.h"
#include "crawl/access/access.h"
#include "net/fetcher.h"
#include "net/identity.h"
#include "net/site_requests.h"
#include "platform_seen.h"

namespace zelto::crawl {

namespace {

constexpr double kCompareTimeout = 20;
constexpr std::string_view kShopifyEvidence =
    "; the site runs on Shopify, which lets through a crawler its owner signs for (crawler "
    "access signature)";

access::HeaderPairs pairs(const http::Headers& h) {
  return {h.items().begin(), h.items().end()};
}

http::Response plain_get(const std::string& url) {
  SiteGet o;
  o.headers = hdrs(url);
  o.timeout = kCompareTimeout;
  // A redirect is judged as the answer it is, not as the page it leads to.
  o.follow_redirects = false;
  return site_get(url, o);
}

bool signs_itself() {
  for (const auto& [name, value] : crawl_identity().secret)
    if (ascii_lower(name) == "signature-agent") return true;
  return false;
}

}  // namespace

void shopify_amend(Json& d) {
  if (shopify_seen() && !signs_itself()) {
    // A vendor already diagnosed keeps its name; Shopify fills only a missing or null one.
    if (!d.contains("vendor") || d["vendor"].is_null()) d["vendor"] = "Shopify";
    d["shopify"] = true;
    d["evidence"] = d.value("evidence", std::string()) + std::string(kShopifyEvidence);
    // Puts "shopify" first and keeps the other steps in order without repeating it: ["a",
    // "shopify", "b"] becomes ["shopify", "a", "b"].
    Json next = Json::array({"shopify"});
    if (d.contains("next") && d["next"].is_array())
      for (const Json& k : d["next"])
        if (k != "shopify") next.push_back(k);
    d["next"] = next;
  }
  platform_advice(d);
}

Json refusal_diagnosis(const Fetched& r) {
  const std::string& name = crawl_identity().name;
  Json d;
  try {
    http::Response plain = plain_get(r.url);
    // Set before shopify_amend reads the flag, so a site first seen as Shopify in this comparison
    // is still named.
    if (!shopify_seen() && is_shopify(plain.headers)) shopify_seen() = true;
    d = access::diagnose(plain.status, pairs(plain.headers), plain.body, name);
    if (d.is_null()) {
      // The plain request got through where the crawl's was refused: the
      // crawl's own answer is judged, and the difference is told.
      d = access::diagnose(r.status, pairs(r.headers), r.body, name);
      if (!d.is_null())
        d["evidence"] = d["evidence"].get<std::string>() +
                        "; a plain request with the same "
                        "User-Agent was answered " +
                        std::to_string(plain.status);
    }
  } catch (const std::exception&) {
    // Any failure above, in the request or in the diagnosis, falls back to the crawl's own answer,
    // without the note on the comparison.
    d = access::diagnose(r.status, pairs(r.headers), r.body, name);
  }
  if (d.is_null()) d = refusal_record(r.status, r.url);  // a 200 challenge page no vendor marks
  d["agent"] = name;
  d["url"] = r.url;
  shopify_amend(d);
  return d;
}

}  // namespace zelto::crawl
