#include "url_ids.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/errors.h"
#include "core/name_hash.h"

namespace zelto::crawltools {

namespace {

// A record: the number and the length (4 bytes each), then the text,
// padded to 8 bytes.
constexpr std::size_t kHead = 8;

std::uint64_t hash_of(std::string_view url) {
  return NameHash{}(url);
}

std::uint64_t tag_of(std::uint64_t hash) {
  return hash & 0xffffffff00000000u;
}

std::uint32_t place_in(std::uint64_t slot) {
  return static_cast<std::uint32_t>(slot) - 1;
}

}  // namespace

std::uint32_t UrlIds::id_at(std::uint32_t place) const {
  std::uint32_t id;
  std::memcpy(&id, record_at(place), 4);
  return id;
}

std::string_view UrlIds::text_of(std::uint32_t place) const {
  const char* record = record_at(place);
  std::uint32_t size;
  std::memcpy(&size, record + 4, 4);
  return {record + kHead, size};
}

std::size_t UrlIds::slot_of(std::string_view url, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = tag_of(hash);
  std::size_t slot = hash & mask;
  for (std::uint64_t held; (held = slots_[slot]) != 0; slot = (slot + 1) & mask) {
    if (tag_of(held) == tag && text_of(place_in(held)) == url) break;
  }
  return slot;
}

std::uint32_t UrlIds::find(std::string_view url) const {
  if (slots_.empty()) return npos;
  std::uint64_t held = slots_[slot_of(url, hash_of(url))];
  return held ? id_at(place_in(held)) : npos;
}

void UrlIds::find_many(const std::string_view* urls, std::size_t n, std::uint32_t* out) const {
  if (slots_.empty()) {
    std::fill(out, out + n, npos);
    return;
  }
  constexpr std::size_t kStep = 32;
  const std::size_t mask = slots_.size() - 1;
  std::uint64_t hashes[kStep];
  for (std::size_t begin = 0; begin < n; begin += kStep) {
    const std::size_t count = std::min(kStep, n - begin);
    for (std::size_t i = 0; i < count; ++i) {
      hashes[i] = hash_of(urls[begin + i]);
      __builtin_prefetch(&slots_[hashes[i] & mask]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (std::uint64_t held = slots_[hashes[i] & mask])
        __builtin_prefetch(record_at(place_in(held)));
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t held = slots_[slot_of(urls[begin + i], hashes[i])];
      out[begin + i] = held ? id_at(place_in(held)) : npos;
    }
  }
}

std::uint32_t UrlIds::add(std::string_view url) {
  if (2 * (size() + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_of(url);
  std::size_t slot = slot_of(url, hash);
  if (slots_[slot]) return id_at(place_in(slots_[slot]));
  auto id = static_cast<std::uint32_t>(size());
  std::uint32_t place = keep(id, url);
  places_.push_back(place);
  slots_[slot] = tag_of(hash) | (std::uint64_t{place} + 1);
  return id;
}

// Doubles the table (kept at most half full) and places every record again.
void UrlIds::grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint64_t held : old) {
    if (!held) continue;
    std::size_t slot = hash_of(text_of(place_in(held))) & mask;
    while (slots_[slot]) slot = (slot + 1) & mask;
    slots_[slot] = held;
  }
}

// Writes url's record and answers its place.
std::uint32_t UrlIds::keep(std::uint32_t id, std::string_view url) {
  const std::size_t units = (kHead + url.size() + 7) / 8;
  if (used_ + units > kBlockUnits) {
    if (blocks_.size() >= (std::size_t{1} << (32 - kBlockBits)) - 1 || url.size() > UINT32_MAX) {
      throw Error("The crawl's addresses are more than Link Score can hold.");
    }
    blocks_.push_back(std::make_unique<std::uint64_t[]>(std::max(units, kBlockUnits)));
    used_ = 0;
  }
  auto place = static_cast<std::uint32_t>((blocks_.size() - 1) << kBlockBits | used_);
  char* record = reinterpret_cast<char*>(blocks_.back().get() + used_);
  auto size = static_cast<std::uint32_t>(url.size());
  std::memcpy(record, &id, 4);
  std::memcpy(record + 4, &size, 4);
  if (!url.empty()) std::memcpy(record + kHead, url.data(), url.size());
  used_ = units > kBlockUnits ? kBlockUnits : used_ + units;
  return place;
}

}  // namespace zelto::crawltools
