/*
 * Groups equal keys in two passes over sorted data. key_groups sorts page hashes and hands each
 * stretch of equal hashes to split, which asks for those keys again and compares the texts. The
 * key function must therefore give the same answer both times.
 */
#include "key_groups.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include "core/name_hash.h"

namespace zelto::checks {

namespace {

struct Hashed {
  std::uint64_t hash;
  std::uint32_t page;
  bool operator<(const Hashed& o) const { return hash != o.hash ? hash < o.hash : page < o.page; }
};

// The pages of one run of equal hashes split by their keys (each group's
// pages in order), groups of one left out.
void split(const std::vector<Hashed>& run, const KeyOf& key,
           std::vector<std::vector<std::uint32_t>>& out) {
  std::vector<std::pair<std::string, std::uint32_t>> keyed;
  keyed.reserve(run.size());
  for (const Hashed& h : run) keyed.emplace_back(*key(h.page), h.page);
  // Sorts by key, then page. Keys "a", "b", "a" of pages 1, 4, 7 with one hash give the group 1,
  // 7, and page 4 is dropped.
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size();) {
    std::size_t j = i + 1;
    while (j < keyed.size() && keyed[j].first == keyed[i].first) ++j;
    if (j - i > 1) {
      auto& g = out.emplace_back();
      for (std::size_t k = i; k < j; ++k) g.push_back(keyed[k].second);
    }
    i = j;
  }
}

}  // namespace

void add_part(std::string& key, std::string_view part) {
  // The length keeps the borders apart: "ab", "c" gives "2:ab1:c", but "a", "bc" gives "1:a2:bc".
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

std::vector<std::vector<std::uint32_t>> key_groups(std::size_t n, const KeyOf& key) {
  std::vector<Hashed> hashed;
  for (std::uint32_t p = 0; p < n; ++p) {
    auto k = key(p);
    if (k) hashed.push_back({NameHash{}(*k), p});
  }
  std::sort(hashed.begin(), hashed.end());
  std::vector<std::vector<std::uint32_t>> out;
  std::vector<Hashed> run;
  for (std::size_t i = 0; i < hashed.size();) {
    std::size_t j = i + 1;
    while (j < hashed.size() && hashed[j].hash == hashed[i].hash) ++j;
    if (j - i > 1) {
      run.assign(hashed.begin() + static_cast<std::ptrdiff_t>(i),
                 hashed.begin() + static_cast<std::ptrdiff_t>(j));
      split(run, key, out);
    }
    i = j;
  }
  // Groups come out in hash order until here. A page is in one group at most, so no two first
  // pages tie.
  std::sort(out.begin(), out.end(),
            [](const auto& a, const auto& b) { return a.front() < b.front(); });
  return out;
}

}  // namespace zelto::checks
