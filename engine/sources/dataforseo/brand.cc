// The brand's Google search, with its knowledge graph panel, and the
// brand's Google business listing, field by field.
#include "core/clock.h"
#include "run_state.h"

namespace zelto::dataforseo {

namespace {

constexpr int DEPTH = 10;
constexpr std::string_view BUSINESS_PATH = "business_data/google/my_business_info/live";
constexpr const char* LISTING_FIELDS[] = {"title",  "address",  "phone",     "url",
                                          "domain", "category", "work_time", "rating"};

Json answered(const RunState& r, const Json& res, std::string_view path) {
  auto m = r.paid.errors.find(std::string(path));
  return Json{{"answered", !res.is_null()},
              {"error", m != r.paid.errors.end() && m->is_string() ? *m : Json("")}};
}

Json listing(const Json& item) {
  Json out = Json::object();
  for (const char* f : LISTING_FIELDS) out[f] = item.contains(f) ? item[f] : Json(nullptr);
  return out;
}

// A listing's row, keyed by its title: "" without one, NULL for a null one.
void put_listing(RunState& r, const Json& item) {
  auto t = item.find("title");
  if (t != item.end() && t->is_null()) {
    r.db.execute("INSERT INTO source_rows VALUES(?,?,?,?,?)",
                 {SOURCE, "business", nullptr, dumps(listing(item)), now()});
    return;
  }
  std::string key = t == item.end() ? "" : t->is_string() ? t->get<std::string>() : t->dump();
  r.put("business", key, listing(item));
}

}  // namespace

void brand_and_business(RunState& r) {
  Json task = r.search_task(r.brand);
  task["depth"] = DEPTH;
  Json res = r.paid.post("google-brand", std::string(SERP_ADVANCED), task, "brand");
  r.put("brand_search", r.brand, answered(r, res, SERP_ADVANCED));
  for (const Json* item : result_items(res)) {
    if (text_at(*item, "type") == "knowledge_graph") r.put("knowledge_graph", r.brand, *item);
  }
  Json biz =
      r.paid.post("business-info", std::string(BUSINESS_PATH), r.search_task(r.brand), "business");
  r.put("business_search", r.brand, answered(r, biz, BUSINESS_PATH));
  for (const Json* item : result_items(biz)) put_listing(r, *item);
}

}  // namespace zelto::dataforseo
