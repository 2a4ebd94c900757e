#include "finding_log.h"

#include <algorithm>

namespace zelto::checks {

const std::string* FindingLog::keep(std::string text) {
  return &*texts_.insert(std::move(text)).first;
}

std::uint32_t FindingLog::page_of(const std::shared_ptr<const PageList>& pages,
                                  const std::string& url) {
  const std::shared_ptr<const AddressTable>* table = pages ? &pages->table() : nullptr;
  if (table && *table && !table_ && (*table)->size() < kKept) table_ = *table;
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
  entries_.push_back(Entry{page, said_of(said, level)});
}

std::vector<Finding> FindingLog::take() {
  std::vector<Finding> out;
  out.reserve(entries_.size());
  each([&](const std::string& url, const std::string& evidence, const std::string* level) {
    out.push_back(
        Finding{url, evidence, level ? std::optional<std::string>(*level) : std::nullopt});
  });
  std::deque<Entry>().swap(entries_);
  std::vector<Said>().swap(said_);
  said_at_.clear();
  std::vector<const std::string*>().swap(kept_urls_);
  std::unordered_set<std::string>().swap(texts_);
  table_.reset();
  return out;
}

void FindingLog::order_by_page() {
  auto by_url = [this](const Entry& a, const Entry& b) { return url_of(a) < url_of(b); };
  if (!std::is_sorted(entries_.begin(), entries_.end(), by_url)) {
    std::stable_sort(entries_.begin(), entries_.end(), by_url);
  }
}

}  // namespace zelto::checks
