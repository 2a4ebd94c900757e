#include "finding_log.h"

#include <algorithm>

namespace zelto::checks {

const std::string* FindingLog::keep(std::string text) {
  return &*texts_.insert(std::move(text)).first;
}

std::uint32_t FindingLog::page_of(const std::shared_ptr<const PageList>& pages,
                                  const std::string& url) {
  const std::shared_ptr<const AddressTable>* table = pages ? &pages->table() : nullptr;
  if (table && *table && !table_ && (*table)->size() < kRun) table_ = *table;
  if (table && table_ && *table == table_) {
    const std::size_t at = table_->find(url);
    if (at != AddressTable::npos) return static_cast<std::uint32_t>(at);
  }
  kept_urls_.push_back(keep(url));
  return static_cast<std::uint32_t>(kept_urls_.size() - 1) | kKept;
}

std::uint32_t FindingLog::said_of(const std::string* evidence, const std::string* severity) {
  auto [it, fresh] =
      said_at_.try_emplace({evidence, severity}, static_cast<std::uint32_t>(said_.size()));
  if (fresh) said_.push_back(Said{evidence, severity});
  return it->second;
}

void FindingLog::add(const std::shared_ptr<const PageList>& pages, const std::string& url,
                     std::string evidence, std::optional<std::string> severity) {
  const std::uint32_t page = page_of(pages, url);
  const std::string* said = keep(std::move(evidence));
  const std::string* level = severity ? keep(std::move(*severity)) : nullptr;
  const std::uint32_t s = said_of(said, level);
  ++size_;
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
  each([&](const std::string& url, const std::string& evidence, const std::string* level) {
    out.push_back(
        Finding{url, evidence, level ? std::optional<std::string>(*level) : std::nullopt});
  });
  std::deque<Entry>().swap(entries_);
  size_ = 0;
  next_page_ = kNoNext;
  std::vector<Said>().swap(said_);
  said_at_.clear();
  std::vector<const std::string*>().swap(kept_urls_);
  std::unordered_set<std::string>().swap(texts_);
  table_.reset();
  return out;
}

bool FindingLog::in_page_order() const {
  const std::string* last = nullptr;
  bool sorted = true;
  each([&](const std::string& url, const std::string&, const std::string*) {
    if (last && url < *last) sorted = false;
    last = &url;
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
    const std::uint32_t first = e->page & ~kRun, said = e->said, more = (++e)->page;
    for (std::uint32_t k = 0; k <= more; ++k) singles.push_back(Entry{first + k, said});
  }
  entries_.swap(singles);
}

void FindingLog::order_by_page() {
  if (in_page_order()) return;
  expand_runs();
  std::stable_sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
    return url_of(a.page) < url_of(b.page);
  });
  // Later findings start runs of their own.
  next_page_ = kNoNext;
}

}  // namespace zelto::checks
