// Keyword gaps: searches where a competitor ranks in the first 20 results
// and the site does not rank at all, the most searched first.
#include <algorithm>
#include <map>

#include "core/text.h"
#include "market.h"

namespace zelto::market {

namespace {

// Compares the site's ranked searches with those of its competitors and builds one record per
// missing search. gaps_of gathers the site's keywords in lower case, walks each competitor's rows,
// and merges equal keywords through an index before sorting and cutting the list.
constexpr long long TOP = 20;
constexpr std::size_t MOST = 150;

// A result that is no object, such as the null of a failed lookup, simply gives no rows.
Json rows_of(const Json& r) {
  if (!r.is_object()) return Json::array();
  auto rows = r.find("rows");
  return rows != r.end() && rows->is_array() ? *rows : Json::array();
}

double volume_of(const Json& g) {
  const Json& v = g["volume"];
  return v.is_number() ? v.get<double>() : 0.0;
}

}  // namespace

Json gaps_of(const Json& mine, const Json& theirs) {
  std::vector<std::string> known;
  for (const Json& r : rows_of(mine)) known.push_back(lower(r.at("keyword").get<std::string>()));
  // binary_search below relies on this order.
  std::sort(known.begin(), known.end());
  std::vector<Json> gaps;
  std::map<std::string, std::size_t> index;
  if (theirs.is_object()) {
    for (const auto& [domain, result] : theirs.items()) {
      for (const Json& r : rows_of(result)) {
        std::string q = lower(r.at("keyword").get<std::string>());
        if (std::binary_search(known.begin(), known.end(), q)) continue;
        const Json p = r.value("position", Json(nullptr));
        // A missing position or 0 means no known rank, so it must not pass as better than 1.
        if (p.is_null() || (p.is_number() && p.get<double>() == 0)) continue;
        if (p.get<double>() > TOP) continue;
        auto at = index.find(q);
        // The index stores places, not pointers, because gaps may move as it grows. The first
        // competitor met supplies the spelling, volume and kd; later ones only add their position.
        if (at == index.end()) {
          at = index.emplace(q, gaps.size()).first;
          gaps.push_back(Json{{"keyword", r["keyword"]},
                              {"volume", r.value("volume", Json(nullptr))},
                              {"kd", r.value("kd", Json(nullptr))},
                              {"competitors", Json::object()}});
        }
        gaps[at->second]["competitors"][domain] = p;
      }
    }
  }
  std::stable_sort(gaps.begin(), gaps.end(), [](const Json& l, const Json& r) {
    if (volume_of(l) != volume_of(r)) return volume_of(l) > volume_of(r);
    return l["competitors"].size() > r["competitors"].size();
  });
  // Cut after sorting, so the least searched gaps are the ones dropped.
  if (gaps.size() > MOST) gaps.resize(MOST);
  return Json(gaps);
}

}  // namespace zelto::market
