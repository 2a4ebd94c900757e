// RenderTally: the rendering block as the AI visibility summary makes it
// from a whole page list, kept to the rows the report prints.
#include "rendering.h"

#include <algorithm>

#include "outputs/aivis/zelto_aivis.h"

namespace zelto::report {

namespace {

const std::string OTHER_PAGES = "Other pages";

bool empty(const Json* v) {
  if (!v || v->is_null()) return true;
  if (v->is_boolean()) return !v->get<bool>();
  if (v->is_number()) return v->get<double>() == 0;
  if (v->is_string() || v->is_array() || v->is_object()) return v->empty();
  return false;
}

// A value's text as the summary prints it: a text itself, else its JSON.
std::string text_form(const Json* v) {
  if (!v || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  return dumps(*v);
}

std::string text_or_empty(const Json* v) {
  return empty(v) ? std::string() : text_form(v);
}

}  // namespace

void RenderTally::add(const PageRow& page) {
  if (!text_form(page.content_type).starts_with("text/html")) return;
  if (text_form(page.status) != "200") return;
  ++html_;
  std::string need = text_or_empty(page.render_need);
  if (need.empty()) return;
  ++judged_;
  ++by_need_[need];
  std::string t = text_or_empty(page.group);
  std::string name = t.empty() ? OTHER_PAGES : t;
  auto [it, fresh] = group_at_.emplace(name, groups_.size());
  if (fresh) groups_.push_back({name});
  Group& g = groups_[it->second];
  ++g.all;
  if (need == "server") ++g.server;
  if (need == "partial") ++g.partial;
  if (need == "javascript") ++g.javascript;
  if (need != "javascript" && need != "partial") return;
  ++listed_;
  // The rows sort by address within each kind, equal addresses as they
  // came: keep the first PAGE_ROWS of that order.
  auto& kept = need == "javascript" ? javascript_ : partial_;
  std::string url = text_form(&page.url);
  auto at = std::upper_bound(kept.begin(), kept.end(), url,
                             [](const std::string& u, const Row& r) { return u < r.url_text; });
  if (kept.size() == PAGE_ROWS && at == kept.end()) return;
  kept.insert(
      at,
      Row{url, Json::array({page.url, t, aivis::SAY.at(need), text_or_empty(page.render_why)})});
  if (kept.size() > PAGE_ROWS) kept.pop_back();
}

Json RenderTally::take() const {
  std::vector<Group> groups = groups_;
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.all > b.all; });
  Json group_rows = Json::array();
  for (const auto& g : groups) {
    group_rows.push_back(Json::array({g.name, g.all, g.server, g.partial, g.javascript}));
  }
  Json rows = Json::array();
  for (const auto* kind : {&javascript_, &partial_}) {
    for (const auto& r : *kind) {
      if (rows.size() < PAGE_ROWS) rows.push_back(r.row);
    }
  }
  auto n = [&](const char* need) { return by_need_.count(need) ? by_need_.at(need) : 0; };
  return Json{{"html", html_},
              {"judged", judged_},
              {"server", n("server")},
              {"partial", n("partial")},
              {"javascript", n("javascript")},
              {"groups", group_rows},
              {"pages", rows},
              {"listed", listed_}};
}

}  // namespace zelto::report
