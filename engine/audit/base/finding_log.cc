/*
 * Packs findings into pairs of numbers as they are added, and unpacks them in take and each.
 * page_of and said_of turn the texts into numbers, and add joins neighbours into runs by comparing
 * with the last finding. A run takes two entries, the second being only a count, so code that
 * walks or reorders entries_ must treat the two as one.
 */
#include "finding_log.h"

#include <algorithm>

#include "core/errors.h"

namespace zelto::checks {

std::uint32_t FindingLog::page_of(const std::shared_ptr<const PageList>& pages,
                                  const std::string& url) {
  const std::shared_ptr<const AddressTable>* table = pages ? &pages->table() : nullptr;
  // The first table small enough is adopted for good, since stored positions mean nothing in
  // another one. Its size limit keeps the two top bits free for the flags.
  if (table && *table && !table_ && (*table)->size() < kRun) table_ = *table;
  if (table && table_ && *table == table_) {
    const std::size_t at = table_->find(url);
    if (at != AddressTable::npos) return static_cast<std::uint32_t>(at);
  }
  kept_urls_.push_back(texts_.id(url));
  return static_cast<std::uint32_t>(kept_urls_.size() - 1) | kKept;
}

std::uint32_t FindingLog::said_of(std::string_view evidence,
                                  const std::optional<std::string>& severity) {
  const std::uint32_t text = texts_.id(evidence);
  if (text >= kLeveled) {
    throw Error("A check gave more distinct findings than one audit can hold (over two billion).");
  }
  if (!severity) return text;
  auto [it, fresh] = leveled_at_.try_emplace({text, texts_.id(*severity)},
                                             static_cast<std::uint32_t>(leveled_.size()));
  if (fresh) leveled_.push_back(it->first);
  return it->second | kLeveled;
}

void FindingLog::add(const std::shared_ptr<const PageList>& pages, const std::string& url,
                     std::string evidence, std::optional<std::string> severity) {
  const std::uint32_t page = page_of(pages, url);
  const std::uint32_t s = said_of(evidence, severity);
  ++size_;
  // With one said value s, pages 5, 6 and 7 become {5, s}, then {5|kRun, s} {1, 0}, then {5|kRun,
  // s} {2, 0}. A page flagged twice in a row does not match next_page_ and gets its own entry.
  if (page == next_page_ && s == last_said_) {
    if (last_in_run_) {
      ++entries_.back().page;
    } else {
      entries_.back().page |= kRun;
      entries_.push_back(Entry{1, 0});
      last_in_run_ = true;
    }
    ++next_page_;
    return;
  }
  entries_.push_back(Entry{page, s});
  last_said_ = s;
  next_page_ = (page & kKept) ? kNoNext : page + 1;
  last_in_run_ = false;
}

std::vector<Finding> FindingLog::take() {
  std::vector<Finding> out;
  out.reserve(entries_.size());
  each([&](std::string_view url, std::string_view evidence, std::optional<std::string_view> level) {
    out.push_back(Finding{std::string(url), std::string(evidence),
                          level ? std::optional<std::string>(*level) : std::nullopt});
  });
  *this = FindingLog();
  return out;
}

bool FindingLog::in_page_order() const {
  std::optional<std::string_view> last;
  bool sorted = true;
  each([&](std::string_view url, std::string_view, const std::optional<std::string_view>&) {
    if (last && url < *last) sorted = false;
    last = url;
  });
  return sorted;
}

void FindingLog::expand_runs() {
  std::deque<Entry> singles;
  for (auto e = entries_.begin(); e != entries_.end(); ++e) {
    if (!starts_run(e->page)) {
      singles.push_back(*e);
      continue;
    }
    // The order matters: `said` is read from the run's first entry before ++e moves on to its
    // count.
    const std::uint32_t first = e->page & ~kRun, said = e->said, more = (++e)->page;
    for (std::uint32_t k = 0; k <= more; ++k) singles.push_back(Entry{first + k, said});
  }
  entries_.swap(singles);
}

void FindingLog::order_by_page() {
  if (in_page_order()) return;
  // Sorting single entries would part a run from its count, so runs are opened first; {5|kRun, s}
  // {2, 0} becomes pages 5, 6 and 7.
  expand_runs();
  std::stable_sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    return url_of(a.page) < url_of(b.page);
  });
  // Later findings start runs of their own.
  next_page_ = kNoNext;
}

}  // namespace zelto::checks
