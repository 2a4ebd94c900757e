// Google's results pages through the SERP API: the site each result stands
// for (Google's redirect results by their breadcrumb), the citations of an
// AI Overview, a tracked search boiled down to positions and citations, and
// the sites on the first page of one of the site's searches.
#include <algorithm>
#include <set>

#include "core/text.h"
#include "market.h"

namespace zelto::market {

namespace {

constexpr std::string_view GOOGLE = "google.com";  // the main international search site
constexpr std::string_view GOTO = "/goto?";
constexpr std::size_t SITES = 10;

// A text member of a result item; "" when it is missing or not a text, as
// an answer of another shape names no address.
std::string member(const Json& it, const char* key) {
  auto v = it.find(key);
  if (v == it.end() || !v->is_string()) return "";
  return v->get<std::string>();
}

bool counts_for(const std::string& d, const std::string& t) {
  return !d.empty() && (d == t || d.ends_with("." + t));
}

Json items_of(const Json& res) {
  if (!res.is_array() || res.empty() || !res[0].is_object()) return Json::array();
  auto it = res[0].find("items");
  return it != res[0].end() && it->is_array() ? *it : Json::array();
}

std::string type_of(const Json& it) {
  auto t = it.find("type");
  return t != it.end() && t->is_string() ? t->get<std::string>() : "";
}

Json market_task(const std::string& keyword, const Json& mk, const char* device, int depth) {
  return Json{{"keyword", keyword},
              {"location_code", mk.at("location_code")},
              {"language_code", mk.at("language_code")},
              {"device", device},
              {"depth", depth}};
}

}  // namespace

std::pair<std::string, std::string> result_domain(const Json& it) {
  std::string from = member(it, "domain");
  if (from.empty()) from = member(it, "url");
  std::string d = bare(from);
  std::string u = member(it, "url");
  if (d == GOOGLE && u.find(GOTO) != std::string::npos) {
    std::string crumb = strip(member(it, "breadcrumb"));
    if (crumb.starts_with("http://") || crumb.starts_with("https://")) return {bare(crumb), crumb};
    return {"", ""};
  }
  return {d, u};
}

Json& references(const Json& node, Json& out) {
  if (node.is_object()) {
    auto filled = [&node](const char* key) {
      auto v = node.find(key);
      return v != node.end() && !v->is_null() &&
             !(v->is_string() && v->get_ref<const std::string&>().empty());
    };
    // A citation names its site by a text; another value cites no site.
    if (filled("url") && filled("domain") && node["domain"].is_string())
      out.push_back(
          Json{{"domain", bare(node["domain"].get<std::string>())}, {"url", node["url"]}});
    for (const auto& [k, v] : node.items()) references(v, out);
  } else if (node.is_array()) {
    for (const Json& v : node) references(v, out);
  }
  return out;
}

Json serp(Run& R, const std::string& keyword, const Json& mk,
          const std::vector<std::string>& domains) {
  Json task = market_task(keyword, mk, "mobile", 20);
  task["load_async_ai_overview"] = true;
  Json res = R.post("serp-" + safe(keyword), SERP_PATH, task);
  if (res.is_null()) return nullptr;
  Json positions = Json::object();
  bool aio = false;
  Json cites = Json::array();
  for (const Json& it : items_of(res)) {
    std::string type = type_of(it);
    if (type == "organic") {
      auto [d, u] = result_domain(it);
      for (const std::string& t : domains) {
        if (counts_for(d, t) && !positions.contains(t)) {
          auto rg = it.find("rank_group");
          positions[t] = Json{{"position", rg == it.end() ? Json(nullptr) : *rg}, {"url", u}};
        }
      }
    } else if (type == "ai_overview") {
      aio = true;
      references(it, cites);
    }
  }
  std::set<std::string> cited, urls;
  for (const Json& c : cites) {
    std::string d = c["domain"].get<std::string>();
    for (const std::string& t : domains)
      if (counts_for(d, t)) cited.insert(t);
    urls.insert(c["url"].is_string() ? c["url"].get<std::string>() : c["url"].dump());
  }
  return Json{{"keyword", keyword},
              {"positions", positions},
              {"aio", aio},
              {"aio_cites", Json(std::vector<std::string>(cited.begin(), cited.end()))},
              {"aio_sources", static_cast<long long>(urls.size())}};
}

Json serp_sites(Run& R, const std::string& keyword, const Json& mk) {
  Json res = R.post("serp10-" + safe(keyword), SERP_PATH, market_task(keyword, mk, "desktop", 10));
  if (res.is_null()) return nullptr;
  std::vector<std::string> out;
  for (const Json& it : items_of(res)) {
    if (type_of(it) != "organic") continue;
    std::string d = result_domain(it).first;
    if (!d.empty() && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
  }
  if (out.size() > SITES) out.resize(SITES);
  return Json(out);
}

}  // namespace zelto::market
