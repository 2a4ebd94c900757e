// RenderTally: the rendering block as the AI visibility summary makes it
// from a whole page list, kept to the rows the report prints.
#include "rendering.h"

#include <algorithm>

#include "outputs/aivis/aivis.h"

namespace zelto::report {

void RenderTally::add(const PageRow& page) {
  std::string need = counts_.judge(page.content_type, page.status, page.render_need);
  if (need.empty()) return;
  std::string t = aivis::text_or_empty(page.group);
  counts_.group(t, need);
  if (need != "javascript" && need != "partial") return;
  ++listed_;
  // The rows sort by address within each kind, equal addresses as they
  // came: keep the first PAGE_ROWS of that order.
  auto& kept = need == "javascript" ? javascript_ : partial_;
  std::string url = aivis::text_form(&page.url);
  auto at = std::upper_bound(kept.begin(), kept.end(), url,
                             [](const std::string& u, const Row& r) { return u < r.url_text; });
  if (kept.size() == PAGE_ROWS && at == kept.end()) return;
  kept.insert(at, Row{url, Json::array({page.url, t, aivis::SAY.at(need),
                                        aivis::text_or_empty(page.render_why)})});
  if (kept.size() > PAGE_ROWS) kept.pop_back();
}

Json RenderTally::take() const {
  Json rows = Json::array();
  for (const auto* kind : {&javascript_, &partial_}) {
    for (const auto& r : *kind) {
      if (rows.size() < PAGE_ROWS) rows.push_back(r.row);
    }
  }
  Json out = counts_.take();
  out["pages"] = std::move(rows);
  out["listed"] = listed_;
  return out;
}

}  // namespace zelto::report
