/*
 * Answers address and position questions straight from the shared page list when its positions
 * cover every address, and through pointers to the list's own strings otherwise.
 */
#include "pages.h"

namespace zelto::checks::duplicates {

Pages::Pages(std::shared_ptr<const PageList> list) : list_(std::move(list)) {
  size_ = list_->size();
  if (size_ == list_->positions().size()) return;
  urls_.reserve(size_);
  // The pointers rely on list_, which every copy of Pages shares.
  for (const auto& u : *list_) urls_.push_back(&u);
}

Pages Pages::of(const std::vector<std::string>& urls) {
  return Pages(std::make_shared<const PageList>(PageList::of(nullptr, urls.begin(), urls.end())));
}

const std::string& Pages::url(std::size_t p) const {
  if (!urls_.empty()) return *urls_[p];
  return list_->table()->at(list_->positions()[p]);
}

std::size_t Pages::position(std::size_t p) const {
  if (urls_.empty()) return list_->positions()[p];
  const auto& table = list_->table();
  return table ? table->find(*urls_[p]) : npos;
}

}  // namespace zelto::checks::duplicates
