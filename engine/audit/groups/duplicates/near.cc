// Near-duplicate text (DU-009): pages are paired through shared values of
// their 64 smallest shingle hashes, and only pairs that share at least half
// of them get their exact Jaccard similarity.
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "duplicates.h"
#include "radix.h"

namespace zelto::checks::duplicates {

namespace {

constexpr std::size_t kLongList = 200;
constexpr std::size_t kNeighbours = 3;
const std::string NEAR_BASIS =
    "raw HTML main text of 50 words or more (shorter pages are too short to compare)";

double jaccard(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t i = 0, j = 0, both = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i] < b[j]) {
      ++i;
    } else if (b[j] < a[i]) {
      ++j;
    } else {
      ++both, ++i, ++j;
    }
  }
  return static_cast<double>(both) / static_cast<double>(a.size() + b.size() - both);
}

}  // namespace

Final du009(const FactsTable& F, const std::vector<std::string>& idx, std::size_t* pairs_out,
            const Shingles& every) {
  // Pages with shingles, by position in address order.
  std::vector<const std::string*> page;
  std::vector<const Facts*> fact;
  for (const auto& u : idx) {
    const Facts& f = F.at(u);
    if (!f.shingles) continue;
    page.push_back(&u);
    fact.push_back(&f);
  }
  // Posting lists in the order their values are first met, each list's
  // pages in address order: the entries (value, then the entry's place in
  // the walk over the pages) sorted, then the runs of one value ordered by
  // their first entry.
  std::vector<std::uint64_t> entries;
  std::vector<std::uint32_t> page_of;
  for (std::uint32_t p = 0; p < page.size(); ++p) {
    const auto& s = *fact[p]->shingles;
    for (std::size_t k = 0; k < std::min(K, s.size()); ++k) {
      entries.push_back((static_cast<std::uint64_t>(s[k]) << 32) | page_of.size());
      page_of.push_back(p);
    }
  }
  radix_sort(entries, 4);  // entries are made in ascending order of their place
  auto first_of = [&](std::size_t i) { return static_cast<std::uint32_t>(entries[i]); };
  // A value met on one page only pairs nothing: only longer runs are kept,
  // each as (its first entry, where it starts), so sorting puts them in turn.
  std::vector<std::uint64_t> order;
  std::vector<std::uint32_t> run_end(entries.size());
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i + 1;
    while (j < entries.size() && (entries[j] >> 32) == (entries[i] >> 32)) ++j;
    if (j - i > 1) {
      order.push_back((static_cast<std::uint64_t>(first_of(i)) << 32) | i);
      run_end[i] = static_cast<std::uint32_t>(j);
    }
    i = j;
  }
  radix_sort(order, 4);  // runs are met in ascending order of where they start
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // [from, to) in entries
  for (std::uint64_t o : order) {
    const auto from = static_cast<std::uint32_t>(o);
    runs.emplace_back(from, run_end[from]);
  }
  order = {};
  run_end = {};
  std::vector<std::uint32_t> members(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) members[i] = page_of[first_of(i)];
  entries = {};
  page_of = {};
  // Candidate counts, in first-counted order.
  std::unordered_map<std::uint64_t, std::size_t> pair_at;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs;
  auto count = [&](std::uint32_t a, std::uint32_t b) {
    std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | b;
    auto [it, fresh] = pair_at.emplace(key, pairs.size());
    if (fresh) pairs.push_back({key, 0});
    ++pairs[it->second].second;
  };
  for (const auto& [from, to] : runs) {
    const std::uint32_t* us = members.data() + from;
    const std::size_t n = to - from;
    if (n <= kLongList) {
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) count(us[i], us[j]);
      continue;
    }
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < std::min(i, kNeighbours); ++j) count(us[j], us[i]);
      for (std::size_t j = i + 1; j < std::min(i + kNeighbours + 1, n); ++j) count(us[i], us[j]);
    }
  }
  runs = {};
  members = {};
  pair_at.clear();
  if (pairs_out) *pairs_out = pairs.size();
  auto candidate = [&](std::size_t n) {
    return static_cast<double>(n) >= static_cast<double>(K) * 0.5;
  };
  // The full shingle sets of the candidates whose facts keep only their
  // smallest, read again in address order: only pages this near another
  // come this far, so the page pass need not hold every page's set.
  std::vector<std::uint32_t> cut;
  for (const auto& [key, n] : pairs) {
    if (!candidate(n)) continue;
    for (auto p :
         {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xffffffffu)}) {
      if (fact[p]->shingle_count != 0) cut.push_back(p);
    }
  }
  radix_sort(cut);
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  std::unordered_map<std::uint32_t, std::optional<std::vector<std::uint32_t>>> whole;
  for (std::uint32_t p : cut) whole.emplace(p, every ? every(*page[p]) : std::nullopt);
  auto set_of = [&](std::uint32_t p) -> const std::vector<std::uint32_t>* {
    if (fact[p]->shingle_count == 0) return &*fact[p]->shingles;
    const auto& w = whole.at(p);
    return w ? &*w : nullptr;
  };
  // Verification: each page's best partner.
  std::vector<std::pair<double, std::uint32_t>> best(page.size(), {0.0, 0});
  std::vector<bool> has(page.size(), false);
  for (const auto& [key, n] : pairs) {
    if (!candidate(n)) continue;
    auto a = static_cast<std::uint32_t>(key >> 32),
         b = static_cast<std::uint32_t>(key & 0xffffffffu);
    const std::vector<std::uint32_t>* sa = set_of(a);
    const std::vector<std::uint32_t>* sb = set_of(b);
    if (!sa || !sb) continue;
    double jac = jaccard(*sa, *sb);
    bool qualifies =
        (SIMILAR <= jac && jac < 1) || (jac == 1 && fact[a]->shtext != fact[b]->shtext);
    if (!qualifies) continue;
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
      if (jac > best[x].first) {
        best[x] = {jac, y};
        has[x] = true;
      }
    }
  }
  Final out{{},
            static_cast<std::int64_t>(page.size()),
            static_cast<std::int64_t>(idx.size() - page.size()),
            NEAR_BASIS};
  for (std::size_t p = 0; p < page.size(); ++p) {
    if (!has[p]) continue;
    char pct[16];
    std::snprintf(pct, sizeof pct, "%.0f", 100 * best[p].first);
    out.findings.push_back(
        {*page[p], std::string(pct) + "% of its text is shared with " + *page[best[p].second],
         std::nullopt});
  }
  return out;
}

}  // namespace zelto::checks::duplicates
