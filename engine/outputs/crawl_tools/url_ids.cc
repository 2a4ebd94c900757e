#include "url_ids.h"

#include <cstring>
#include <functional>

#include "core/errors.h"

namespace zelto::crawltools {

std::size_t UrlIds::slot_of(std::string_view url) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = std::hash<std::string_view>{}(url)&mask;
  while (slots_[slot] != 0 && at(slots_[slot] - 1) != url) slot = (slot + 1) & mask;
  return slot;
}

std::uint32_t UrlIds::find(std::string_view url) const {
  if (slots_.empty()) return npos;
  std::uint32_t held = slots_[slot_of(url)];
  return held ? held - 1 : npos;
}

std::uint32_t UrlIds::add(std::string_view url) {
  if (2 * (size() + 1) > slots_.size()) grow();
  std::size_t slot = slot_of(url);
  if (slots_[slot]) return slots_[slot] - 1;
  if (size() >= npos - 1 || url.size() > UINT32_MAX) {
    throw Error("The crawl has more addresses than Link Score can number.");
  }
  auto id = static_cast<std::uint32_t>(size());
  texts_.push_back(keep(url));
  sizes_.push_back(static_cast<std::uint32_t>(url.size()));
  slots_[slot] = id + 1;
  return id;
}

// Doubles the table (at most half full) and places every number again.
void UrlIds::grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  for (std::uint32_t held : old) {
    if (held) slots_[slot_of(at(held - 1))] = held;
  }
}

const char* UrlIds::keep(std::string_view url) {
  if (url.empty()) return "";
  if (url.size() > kBlock / 4) {  // a long text in a block of its own
    blocks_.push_back(std::make_unique<char[]>(url.size()));
    std::memcpy(blocks_.back().get(), url.data(), url.size());
    return blocks_.back().get();
  }
  if (used_ + url.size() > kBlock) {
    blocks_.push_back(std::make_unique<char[]>(kBlock));
    current_ = blocks_.back().get();
    used_ = 0;
  }
  char* at = current_ + used_;
  std::memcpy(at, url.data(), url.size());
  used_ += url.size();
  return at;
}

}  // namespace zelto::crawltools
