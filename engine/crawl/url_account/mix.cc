// The link and resource mix of a few pages read before a crawl: distinct
// URLs per page by URL kind, the commonest parameter-name sets and the
// kinds of malformed links.
#include <cmath>
#include <unordered_set>
#include "core/name_hash.h"

#include "acct.h"
#include "classify.h"

namespace zelto::acct {

Json mix(const std::vector<std::string>& links, const std::vector<std::string>& resources,
         std::int64_t pages) {
  Counter kinds, params, broken;
  NameSet seen;
  for (const auto& u : links) {
    if (!seen.insert(u).second) continue;
    auto [k, s] = classify(u, "html", 1);
    kinds.add(k);
    if (k == "params") params.add(s);
    if (k == "broken") broken.add(s);
  }
  for (const auto& u : resources) {
    if (!seen.insert(u).second) continue;
    kinds.add(classify(u, "resource", 1).first);
  }
  double n = pages > 1 ? static_cast<double>(pages) : 1.0;
  Json per_page = Json::object();
  for (const auto& k : ORDER)
    if (auto c = kinds.get(k)) per_page[k] = std::nearbyint(static_cast<double>(c) / n * 10) / 10;
  Json top = Json::array();
  for (const auto& [s, c] : params.most_common(5)) top.push_back(Json::array({s, c}));
  Json bad = Json::object();
  for (const auto& [s, c] : broken.items()) bad[s] = c;
  Json out = Json::object();
  out["per_page"] = per_page;
  out["params"] = top;
  out["broken"] = bad;
  out["pages"] = pages;
  return out;
}

}  // namespace zelto::acct
