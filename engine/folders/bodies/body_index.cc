/*
 * Gathers index entries unsorted, then sorts them once so that look-ups can use binary search.
 * Both add() and find() send a hash through binary(), so a given spelling goes to the same
 * container each time.
 */
#include "body_index.h"

#include <algorithm>

namespace zelto::bodies {

// Upper-case digits are refused, so such a hash stays in others_ under its exact spelling.
std::optional<BodyIndex::Sha1> BodyIndex::binary(std::string_view hash) {
  if (hash.size() != 40) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Sha1 out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const int hi = digit(hash[2 * i]), lo = digit(hash[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two digits make one byte: "a3" gives 10 * 16 + 3 = 163.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

void BodyIndex::add(std::string_view hash, std::uint64_t offset, std::uint64_t length) {
  if (auto sha1 = binary(hash)) {
    sha1_.push_back(Entry{*sha1, offset, length});
  } else {
    others_[std::string(hash)] = {offset, length};
  }
}

void BodyIndex::seal() {
  auto by_hash = [](const Entry& a, const Entry& b) { return a.sha1 < b.sha1; };
  // The sort must be stable: equal hashes keep the order they were added in, which the loop below
  // relies on.
  std::stable_sort(sha1_.begin(), sha1_.end(), by_hash);
  // Of the entries of one hash the last added stands.
  std::size_t to = 0;
  for (std::size_t i = 0; i < sha1_.size(); ++i) {
    if (i + 1 < sha1_.size() && sha1_[i + 1].sha1 == sha1_[i].sha1) continue;
    sha1_[to++] = sha1_[i];
  }
  sha1_.resize(to);
  sha1_.shrink_to_fit();
}

std::optional<BodyIndex::Place> BodyIndex::find(std::string_view hash) const {
  if (auto sha1 = binary(hash)) {
    auto it = std::lower_bound(sha1_.begin(), sha1_.end(), *sha1,
                               [](const Entry& e, const Sha1& s) { return e.sha1 < s; });
    if (it == sha1_.end() || it->sha1 != *sha1) return std::nullopt;
    return Place{it->offset, it->length};
  }
  auto it = others_.find(std::string(hash));
  if (it == others_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelto::bodies
