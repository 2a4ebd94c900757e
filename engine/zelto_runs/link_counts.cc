#include "link_counts.h"

#include <algorithm>

namespace zelto::runs {

bool navigation_position(std::string_view pos) {
  return pos == "menu" || pos == "footer" || pos == "header" || pos == "nav" || pos == "aside";
}

std::uint32_t LinkCounts::id_of(std::string_view url, bool own) {
  auto [it, added] = ids_.try_emplace(std::string(url), static_cast<std::uint32_t>(own_.size()));
  if (added) {
    own_.push_back(own);
    counts_.emplace_back();
  }
  return it->second;
}

LinkCounts::LinkCounts(sql::Db& db) {
  db.each("SELECT url FROM urls", {}, [&](const sql::Row& row) {
    id_of(row[0].as_text(), true);
    return true;
  });
  std::vector<std::uint64_t> pairs;
  db.each("SELECT src, dst, pos FROM links", {}, [&](const sql::Row& row) {
    std::uint32_t src = id_of(row[0].as_text(), false);
    std::uint32_t dst = id_of(row[1].as_text(), false);
    LinkCount& c = counts_[dst];
    ++c.in;
    std::string pos = row[2].as_text();
    if (pos == "body") ++c.in_body;
    if (navigation_position(pos)) ++c.in_nav;
    pairs.push_back(static_cast<std::uint64_t>(src) << 32 | dst);
    return true;
  });
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (std::uint64_t pair : pairs) {
    auto src = static_cast<std::uint32_t>(pair >> 32);
    auto dst = static_cast<std::uint32_t>(pair & 0xffffffffu);
    ++counts_[dst].unique_in;
    if (own_[dst]) {
      ++counts_[src].out;
    } else {
      ++counts_[src].out_external;
    }
  }
}

const LinkCount& LinkCounts::of(std::string_view url) const {
  auto it = ids_.find(std::string(url));
  return it == ids_.end() ? none_ : counts_[it->second];
}

}  // namespace zelto::runs
