// The page pass's facts, kept compactly (see FactsMap in local.h).
#include <algorithm>
#include <stdexcept>

#include "local.h"

namespace zelto::checks::local {

namespace {

constexpr std::uint8_t kRead = 1, kMicro = 2, kMap = 4;

}  // namespace

FactsMap::FactsMap(std::shared_ptr<const Pages> pages)
    : pages_(std::move(pages)),
      flags_(pages_->size(), 0),
      tels_(pages_->size(), 0),
      nodes_(pages_->size(), 0),
      tel_lists_(1),
      node_lists_(1) {}

std::optional<std::size_t> FactsMap::index(std::string_view u) const {
  auto it = std::lower_bound(pages_->begin(), pages_->end(), u);
  if (it == pages_->end() || *it != u) return std::nullopt;
  return static_cast<std::size_t>(it - pages_->begin());
}

void FactsMap::put(std::string_view u, PageFacts p) {
  auto i = index(u);
  if (!i) return;
  flags_[*i] = kRead | (p.micro ? kMicro : 0) | (p.map ? kMap : 0);
  tels_[*i] = 0;
  if (!p.tels.empty()) {
    auto [it, fresh] =
        tel_index_.try_emplace(p.tels, static_cast<std::uint32_t>(tel_lists_.size()));
    if (fresh) tel_lists_.push_back(std::move(p.tels));
    tels_[*i] = it->second;
  }
  nodes_[*i] = 0;
  if (!p.lb.empty()) {
    p.lb.shrink_to_fit();
    nodes_[*i] = static_cast<std::uint32_t>(node_lists_.size());
    node_lists_.push_back(std::move(p.lb));
  }
}

std::size_t FactsMap::count(std::string_view u) const {
  auto i = index(u);
  return i && (flags_[*i] & kRead) ? 1 : 0;
}

PageView FactsMap::at(std::string_view u) const {
  auto i = index(u);
  if (!i || !(flags_[*i] & kRead)) {
    throw std::out_of_range("the local group read no facts of " + std::string(u));
  }
  return PageView{node_lists_[nodes_[*i]], tel_lists_[tels_[*i]], (flags_[*i] & kMicro) != 0,
                  (flags_[*i] & kMap) != 0};
}

}  // namespace zelto::checks::local
