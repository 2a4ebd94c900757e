#include "finding_log.h"

#include <algorithm>

namespace zelto::checks {

const std::string* FindingLog::keep(std::string text) {
  return &*texts_.insert(std::move(text)).first;
}

void FindingLog::add(const std::shared_ptr<const PageList>& pages, const std::string& url,
                     std::string evidence, std::optional<std::string> severity) {
  const std::string* page = nullptr;
  if (pages != nullptr) {
    page = pages->find(url);
    if (page != nullptr) {
      if (sets_.empty() || sets_.back() != pages) sets_.push_back(pages);
    }
  }
  if (page == nullptr) page = keep(url);
  entries_.push_back(
      Entry{page, keep(std::move(evidence)), severity ? keep(std::move(*severity)) : nullptr});
}

std::vector<Finding> FindingLog::take() {
  std::vector<Finding> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) {
    out.push_back(Finding{*e.url, *e.evidence,
                          e.severity ? std::optional<std::string>(*e.severity) : std::nullopt});
  }
  std::vector<Entry>().swap(entries_);
  sets_.clear();
  std::unordered_set<std::string>().swap(texts_);
  return out;
}

void FindingLog::order_by_page() {
  auto by_url = [](const Entry& a, const Entry& b) { return *a.url < *b.url; };
  if (!std::is_sorted(entries_.begin(), entries_.end(), by_url)) {
    std::stable_sort(entries_.begin(), entries_.end(), by_url);
  }
}

}  // namespace zelto::checks
