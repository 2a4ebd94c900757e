// The order of the long tabs that list pages: which pages they show, the
// row each takes, and the links of a column once its rows are written.
#include <algorithm>

#include "tabs.h"

namespace zelto::sheet {

std::vector<std::uint32_t> shown_pages(const Data& x,
                                       const std::function<bool(std::uint32_t)>& keep,
                                       const std::function<PageKey(std::uint32_t)>& key,
                                       std::int64_t cap) {
  std::vector<std::pair<PageKey, std::uint32_t>> keyed;
  for (std::uint32_t at = 0; at < x.pages.size(); ++at) {
    if (!keep || keep(at)) keyed.emplace_back(key(at), at);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (cap >= 0 && static_cast<std::int64_t>(keyed.size()) > cap) {
    keyed.resize(static_cast<std::size_t>(cap));
  }
  std::vector<std::uint32_t> out;
  out.reserve(keyed.size());
  for (const auto& k : keyed) out.push_back(k.second);
  return out;
}

std::vector<std::uint32_t> rows_of(const Data& x, const std::vector<std::uint32_t>& shown) {
  std::vector<std::uint32_t> row(x.pages.size(), 0);
  for (std::size_t i = 0; i < shown.size(); ++i) row[shown[i]] = static_cast<std::uint32_t>(i + 2);
  return row;
}

void link_column(Kit& k, Sheet& ws, std::int64_t first, std::int64_t last, int col) {
  for (std::int64_t r = first; r <= last; ++r) {
    Value v = ws.value_at(r, col);
    if (v.kind() != Value::Kind::text) continue;
    k.link(ws, r, col, std::string(v.text()));
  }
}

}  // namespace zelto::sheet
