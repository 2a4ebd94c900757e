// The pages the group judges, each named by its place in address order (0,
// 1, 2 …): a copy of the crawl's page list, which holds positions in the
// crawl's address table, never a copy of the addresses themselves.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::duplicates {

class Pages {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  Pages() = default;
  explicit Pages(std::shared_ptr<const PageList> list);
  // The list of urls (sorted, repeats dropped) outside any address table.
  static Pages of(const std::vector<std::string>& urls);

  std::size_t size() const { return size_; }
  const std::string& url(std::size_t p) const;
  // Page p's position in the crawl's address table, npos when the table
  // does not hold it.
  std::size_t position(std::size_t p) const;
  const std::shared_ptr<const PageList>& list() const { return list_; }

 private:
  std::shared_ptr<const PageList> list_;
  std::size_t size_ = 0;
  // Only for a list that holds addresses outside its table, which it
  // cannot name by position alone.
  std::vector<const std::string*> urls_;
};

}  // namespace zelto::checks::duplicates
