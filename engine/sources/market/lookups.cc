// The three Labs and Backlinks readers of the data API: a site's competing
// domains, the searches a domain ranks for, and a domain's backlink summary.
#include "core/json_number.h"
#include "core/numbers.h"
#include "market.h"
#include "sources/client/source_store.h"

namespace zelto::market {

namespace {

constexpr const char* SUMMARY_KEYS[] = {"rank",
                                        "backlinks",
                                        "referring_domains",
                                        "referring_main_domains",
                                        "broken_backlinks",
                                        "referring_domains_nofollow"};

// A member of an object, or null when absent (or when `o` is no object).
Json at(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  auto v = o.find(key);
  return v == o.end() ? Json(nullptr) : *v;
}

// A nested object, an empty one wherever a level is missing or empty.
Json level(const Json& o, const char* key) {
  Json v = at(o, key);
  return v.is_object() && !v.empty() ? v : Json::object();
}

// The first element of a result list, an empty object when there is none.
Json first_of(const Json& list) {
  if (!list.is_array() || list.empty() || !list[0].is_object()) return Json::object();
  return list[0];
}

double number_or_zero(const Json& v) {
  return v.is_number() ? v.get<double>() : 0.0;
}

// The most a count of positions may be: what a JSON number holds exactly.
// Three of them add up within a long long.
constexpr long long kMostPositions = 1LL << 53;

// A count of the searches at some positions (`pos_1`...): 0 when missing
// or none, else a whole number from 0 to kMostPositions; nullopt for a
// number that is no such count, which refuses the answer.
std::optional<long long> position_count(const Json& organic, const char* key) {
  const Json v = at(organic, key);
  if (!v.is_number()) return 0;
  return count_within(v, kMostPositions);
}

// A search's position on its results page: a number, else null.
Json position_of(const Json& v) {
  return v.is_number() ? v : Json(nullptr);
}

Json market_task(const char* target_key, const std::string& target, const Json& mk) {
  return Json{{target_key, target},
              {"location_code", mk.at("location_code")},
              {"language_code", mk.at("language_code")}};
}

}  // namespace

Json competitors(Run& R, const std::string& host, const Json& mk, std::optional<long long> n) {
  Json task = market_task("target", host, mk);
  task["limit"] = 20;
  task["exclude_top_domains"] = true;
  Json res = R.post("competitors-" + safe(host), COMPETITORS_PATH, task);
  Json out = Json::array();
  Json items = at(first_of(res), "items");
  if (!items.is_array()) items = Json::array();
  for (const Json& it : items) {
    Json dom = at(it, "domain");
    std::string d =
        bare(dom.is_string() ? std::optional<std::string>(dom.get<std::string>()) : std::nullopt);
    if (d.empty() || d == host || listed_in(GIANTS, d) || listed_in(RETAIL, d) ||
        listed_in(DIRECTORIES, d) || d.ends_with("." + host) || host.ends_with("." + d))
      continue;
    Json organic = level(level(it, "full_domain_metrics"), "organic");
    Json shared = at(it, "intersections");
    out.push_back(Json{{"domain", d},
                       {"shared", sources::is_set(shared) ? shared : Json(0)},
                       {"avg_position", at(it, "avg_position")},
                       {"etv", at(organic, "etv")},
                       {"keywords", at(organic, "count")}});
  }
  if (n && static_cast<long long>(out.size()) > std::max(0LL, *n))
    out.erase(out.begin() + std::max(0LL, *n), out.end());
  return out;
}

Json ranked(Run& R, const std::string& domain, const Json& mk) {
  Json task = market_task("target", domain, mk);
  task["item_types"] = Json::array({"organic"});
  task["limit"] = RANKED_LIMIT;
  task["order_by"] = Json::array({"ranked_serp_element.serp_item.etv,desc"});
  Json res = R.post("ranked-" + safe(domain), RANKED_PATH, task);
  if (res.is_null()) return nullptr;
  Json first = first_of(res);
  Json organic = level(level(first, "metrics"), "organic");
  Json rows = Json::array();
  Json items = at(first, "items");
  if (!items.is_array()) items = Json::array();
  for (const Json& it : items) {
    Json kw = level(it, "keyword_data");
    // A row is a search, named by a text; an item without one is no row.
    Json keyword = at(kw, "keyword");
    if (!keyword.is_string() || !sources::is_set(keyword)) continue;
    Json info = level(kw, "keyword_info");
    Json props = level(kw, "keyword_properties");
    Json item = level(level(it, "ranked_serp_element"), "serp_item");
    rows.push_back(Json{{"keyword", keyword},
                        {"volume", at(info, "search_volume")},
                        {"kd", at(props, "keyword_difficulty")},
                        {"cpc", at(info, "cpc")},
                        {"position", position_of(at(item, "rank_group"))},
                        {"url", at(item, "url")},
                        {"etv", round_half_even(number_or_zero(at(item, "etv")), 2)}});
  }
  Json total = at(first, "total_count");
  if (!sources::is_set(total)) total = at(organic, "count");
  if (!sources::is_set(total)) total = static_cast<long long>(rows.size());
  long long counts[3] = {};
  const char* const keys[3] = {"pos_1", "pos_2_3", "pos_4_10"};
  for (int i = 0; i < 3; ++i) {
    const std::optional<long long> n = position_count(organic, keys[i]);
    if (!n) {
      std::lock_guard<std::mutex> hold(R.lock);
      R.errors.push_back("ranked-" + safe(domain) + ": DataForSEO gave " + domain +
                         " a count of searches at its positions (" + keys[i] + ") of " +
                         dumps(at(organic, keys[i])) +
                         ", which is no count; its ranked searches were left out.");
      return nullptr;
    }
    counts[i] = *n;
  }
  const long long p1 = counts[0], p23 = counts[1], p410 = counts[2];
  return Json{{"total", total},
              {"etv", round_half_even(number_or_zero(at(organic, "etv")), 1)},
              {"top3", p1 + p23},
              {"top10", p1 + p23 + p410},
              {"rows", rows}};
}

Json backlinks(Run& R, const std::string& domain) {
  Json task{{"target", domain}, {"include_subdomains", true}, {"backlinks_status_type", "live"}};
  Json res = R.post("backlinks-" + safe(domain), BACKLINKS_PATH, task);
  if (res.is_null()) return nullptr;
  Json item = first_of(res);
  Json out = Json::object();
  for (const char* k : SUMMARY_KEYS) out[k] = at(item, k);
  return out;
}

}  // namespace zelto::market
