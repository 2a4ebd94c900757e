// Near-duplicate text (DU-009): pages are paired through shared values of
// their 64 smallest shingle hashes, and only pairs that share at least half
// of them get their exact Jaccard similarity.
#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <span>
#include <unordered_map>

#include "duplicates.h"
#include "facts_table.h"
#include "pages.h"
#include "radix.h"

namespace zelto::checks::duplicates {

namespace {

constexpr std::size_t kLongList = 200;
constexpr std::size_t kNeighbours = 3;
const std::string NEAR_BASIS =
    "raw HTML main text of 50 words or more (shorter pages are too short to compare)";

double jaccard(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b) {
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

// The candidate pairs, each with how many of the smallest shingles its two
// pages share, in the order they were first counted: an open-addressing
// table of places into two lists that grow a block at a time, so no list
// is ever copied whole (a pair costs about 15 bytes here, where a
// node-based map and a list of records took about 64). A pair is counted
// at most twice in one posting list, and a page has K = 64 values, so its
// count fits in a byte.
class PairCounts {
 public:
  void count(std::uint64_t key) {
    if ((keys.size() + 1) * 4 > slots_.size() * 3) grow();
    std::uint32_t& at = slots_[slot_of(key)];
    if (at == kEmpty) {
      at = static_cast<std::uint32_t>(keys.size());
      keys.push_back(key);
      counts.push_back(0);
    }
    ++counts[at];
  }
  // Counts key only when the table holds it.
  void count_held(std::uint64_t key) {
    if (slots_.empty()) return;
    const std::uint32_t at = slots_[slot_of(key)];
    if (at != kEmpty) ++counts[at];
  }
  static_assert(2 * K <= 255, "a pair's count must fit in a byte");
  std::deque<std::uint64_t> keys;   // (page a << 32) | page b, a < b
  std::deque<std::uint8_t> counts;  // shared values of keys[i]

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffffu;
  static std::uint64_t mixed(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
  }
  std::size_t slot_of(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = mixed(key) & mask;
    while (slots_[i] != kEmpty && keys[slots_[i]] != key) i = (i + 1) & mask;
    return i;
  }
  void grow() {
    const std::size_t n = std::max<std::size_t>(1024, slots_.size() * 2);
    // The table is made again from keys, so the old one goes first.
    std::vector<std::uint32_t>().swap(slots_);
    slots_.assign(n, kEmpty);
    for (std::size_t at = 0; at < keys.size(); ++at) {
      slots_[slot_of(keys[at])] = static_cast<std::uint32_t>(at);
    }
  }
  std::vector<std::uint32_t> slots_;  // a place in keys, or kEmpty
};

// The posting lists of one part of the values of every page's smallest
// shingles met on two pages or more (a value met on one page pairs
// nothing), each list's pages in address order.
struct Postings {
  std::vector<std::uint32_t> pages;  // the lists one after another
  std::vector<std::uint32_t> from;   // where list n starts in pages; from[n + 1] its end
  std::size_t entries = 0;           // this part's entries, of total in every part
  std::size_t total = 0;
  std::size_t size() const { return from.size() - 1; }
};

constexpr int kBucketBits = 16;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
constexpr std::size_t kParts = 32;

// Calls fn with the posting lists of one part of the values after another,
// each part about a thirty-second of the entries (value << 32 | page). The
// values a page keeps are its smallest, so they crowd the low end of the
// range: the parts are cut by the count of entries under each 16-bit
// prefix, not by equal stretches of values. A part's entries are placed by
// prefix and sorted a prefix at a time, and its lists are let go before the
// next part is read, so neither all entries (about 50 MB at 100,000 pages)
// nor all lists (25 MB) are ever held.
template <typename Fn>
void each_postings_part(const FactsTable& F, const std::vector<std::uint32_t>& fact, Fn&& fn) {
  auto bucket = [](std::uint32_t value) { return value >> (32 - kBucketBits); };
  std::vector<std::uint32_t> s;
  auto each = [&](auto&& fn) {
    for (std::uint32_t p = 0; p < fact.size(); ++p) {
      F.shingles(fact[p], s);
      for (std::size_t k = 0; k < std::min(K, s.size()); ++k) fn(s[k], p);
    }
  };
  std::vector<std::size_t> start(kBuckets + 1, 0);
  each([&](std::uint32_t v, std::uint32_t) { ++start[bucket(v) + 1]; });
  for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
  if (start.back() > 0xffffffffu) {
    throw Error("The near-duplicate check cannot compare so many pages at once (" +
                std::to_string(fact.size()) + "); audit the site in parts.");
  }
  const std::size_t budget = std::max<std::size_t>(1, start.back() / kParts);
  Postings out;
  std::vector<std::uint64_t> part, one;
  std::vector<std::size_t> next;
  for (std::size_t first = 0, last = 0; first < kBuckets; first = last) {
    last = first + 1;
    while (last < kBuckets && start[last + 1] - start[first] <= budget) ++last;
    const std::size_t base = start[first];
    part.resize(start[last] - base);
    next.assign(start.begin() + static_cast<std::ptrdiff_t>(first),
                start.begin() + static_cast<std::ptrdiff_t>(last));
    each([&](std::uint32_t v, std::uint32_t p) {
      const std::size_t b = bucket(v);
      if (b >= first && b < last)
        part[next[b - first]++ - base] = (static_cast<std::uint64_t>(v) << 32) | p;
    });
    out.pages.clear();
    out.from.assign(1, 0);
    out.entries = start[last] - base;
    out.total = start.back();
    for (std::size_t b = first; b < last; ++b) {
      // A bucket's entries came in page order: sorting by value alone,
      // keeping that order, sorts them whole.
      one.assign(part.begin() + static_cast<std::ptrdiff_t>(start[b] - base),
                 part.begin() + static_cast<std::ptrdiff_t>(start[b + 1] - base));
      radix_sort(one, 4);
      for (std::size_t i = 0; i < one.size();) {
        std::size_t j = i + 1;
        while (j < one.size() && (one[j] >> 32) == (one[i] >> 32)) ++j;
        if (j - i > 1) {
          for (std::size_t k = i; k < j; ++k)
            out.pages.push_back(static_cast<std::uint32_t>(one[k]));
          out.from.push_back(static_cast<std::uint32_t>(out.pages.size()));
        }
        i = j;
      }
    }
    fn(static_cast<const Postings&>(out));
  }
}

// Calls fn(a, b), a < b, for each pair of pages a posting list pairs (a
// long list pairs each page with its nearest neighbours only): once for
// each list that pairs them, at most twice in one list. part(entries,
// total) is called after each part of the values with its share of all
// entries.
template <typename Fn, typename Part>
void each_pair(const FactsTable& F, const std::vector<std::uint32_t>& fact, Fn&& fn, Part&& part) {
  each_postings_part(F, fact, [&](const Postings& lists) {
    for (std::size_t list = 0; list < lists.size(); ++list) {
      const std::size_t from = lists.from[list], n = lists.from[list + 1] - from;
      auto us = [&](std::size_t k) { return lists.pages[from + k]; };
      if (n <= kLongList) {
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t j = i + 1; j < n; ++j) fn(us(i), us(j));
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < std::min(i, kNeighbours); ++j) fn(us(j), us(i));
        for (std::size_t j = i + 1; j < std::min(i + kNeighbours + 1, n); ++j) fn(us(i), us(j));
      }
    }
    part(lists.entries, lists.total);
  });
}

std::uint64_t key_of(std::uint32_t a, std::uint32_t b) {
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

// The pairs whose count over every posting list reaches half of K. Pairs
// that share a value or two by chance grow faster than the pages (ten
// times the pages pair about twenty times more), so they are never all
// held: the parts of the values are taken in `groups` runs of about equal
// entries, and a run keeps only the pairs it counts at least
// ceil(K / 2 / groups) times (a pair whose whole count reaches K / 2
// reaches that in one run at least). A second walk counts those kept
// pairs over every list, and the pairs whose count reaches K / 2 are the
// candidates, as one table of every pair would give them. held, when
// given, receives the most pairs held at once.
std::vector<std::uint64_t> candidate_pairs(const FactsTable& F,
                                           const std::vector<std::uint32_t>& fact,
                                           std::size_t groups, std::size_t* held) {
  const std::size_t half = K / 2, least = (half + groups - 1) / groups;
  std::size_t most = 0, in_run = 0;
  PairCounts run, kept;
  auto end_run = [&] {
    most = std::max(most, run.keys.size() + kept.keys.size());
    for (std::size_t i = 0; i < run.keys.size(); ++i) {
      if (run.counts[i] >= least) kept.count(run.keys[i]);
    }
    run = PairCounts();
    in_run = 0;
  };
  each_pair(
      F, fact, [&](std::uint32_t a, std::uint32_t b) { run.count(key_of(a, b)); },
      [&](std::size_t entries, std::size_t total) {
        in_run += entries;
        if (in_run * groups >= total) end_run();
      });
  end_run();
  std::fill(kept.counts.begin(), kept.counts.end(), 0);
  each_pair(
      F, fact, [&](std::uint32_t a, std::uint32_t b) { kept.count_held(key_of(a, b)); },
      [](std::size_t, std::size_t) {});
  if (held) *held = std::max(most, kept.keys.size());
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < kept.keys.size(); ++i) {
    if (kept.counts[i] >= half) out.push_back(kept.keys[i]);
  }
  return out;
}

}  // namespace

Final du009(const Pages& pages, const FactsTable& F, std::size_t* pairs_out, const Shingles& every,
            std::size_t groups) {
  // Pages with shingles, by position in address order: fact[i] is the
  // place of the i-th in pages.
  std::vector<std::uint32_t> fact;
  for (std::uint32_t p = 0; p < pages.size(); ++p) {
    F.need(p);
    if (F.has_shingles(p)) fact.push_back(p);
  }
  auto page = [&](std::uint32_t i) -> const std::string& { return pages.url(fact[i]); };
  const std::vector<std::uint64_t> candidates =
      candidate_pairs(F, fact, std::max<std::size_t>(groups, 1), pairs_out);
  // The full shingle sets of the candidates whose facts keep only their
  // smallest, read again in address order: only pages this near another
  // come this far, so the page pass need not hold every page's set.
  std::vector<std::uint32_t> cut;
  for (const std::uint64_t key : candidates) {
    for (auto p :
         {static_cast<std::uint32_t>(key >> 32), static_cast<std::uint32_t>(key & 0xffffffffu)}) {
      if (F.cut(fact[p])) cut.push_back(p);
    }
  }
  radix_sort(cut);
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  std::unordered_map<std::uint32_t, std::optional<std::vector<std::uint32_t>>> whole;
  for (std::uint32_t p : cut) whole.emplace(p, every ? every(page(p)) : std::nullopt);
  // A page's full set: its kept shingles, unpacked into own, when they
  // are every one.
  auto set_of =
      [&](std::uint32_t p,
          std::vector<std::uint32_t>& own) -> std::optional<std::span<const std::uint32_t>> {
    if (!F.cut(fact[p])) {
      F.shingles(fact[p], own);
      return std::span<const std::uint32_t>(own);
    }
    const auto& w = whole.at(p);
    if (!w) return std::nullopt;
    return std::span<const std::uint32_t>(*w);
  };
  std::vector<std::uint32_t> own_a, own_b;
  // Verification: each page's best partner, the first in address order
  // among equally similar ones (the pairs come in no order of their own).
  std::vector<std::pair<double, std::uint32_t>> best(fact.size(), {0.0, 0});
  std::vector<bool> has(fact.size(), false);
  for (const std::uint64_t key : candidates) {
    auto a = static_cast<std::uint32_t>(key >> 32),
         b = static_cast<std::uint32_t>(key & 0xffffffffu);
    const auto sa = set_of(a, own_a);
    const auto sb = set_of(b, own_b);
    if (!sa || !sb) continue;
    double jac = jaccard(*sa, *sb);
    bool qualifies =
        (SIMILAR <= jac && jac < 1) || (jac == 1 && F.shtext(fact[a]) != F.shtext(fact[b]));
    if (!qualifies) continue;
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
      if (jac > best[x].first || (has[x] && jac == best[x].first && y < best[x].second)) {
        best[x] = {jac, y};
        has[x] = true;
      }
    }
  }
  Final out{{},
            static_cast<std::int64_t>(fact.size()),
            static_cast<std::int64_t>(pages.size() - fact.size()),
            NEAR_BASIS};
  // A finding stands on the page it names: the pair is its group, named
  // once when each page names the other.
  out.named = true;
  for (std::uint32_t p = 0; p < fact.size(); ++p) {
    if (!has[p]) continue;
    const std::uint32_t q = best[p].second;
    char pct[16];
    std::snprintf(pct, sizeof pct, "%.0f", 100 * best[p].first);
    out.findings.push_back(
        {page(p), std::string(pct) + "% of its text is shared with " + page(q), std::nullopt});
    if (!(q < p && has[q] && best[q].second == p)) out.groups.push_back({page(p), page(q)});
  }
  return out;
}

}  // namespace zelto::checks::duplicates
