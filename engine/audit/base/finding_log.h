// The findings of a page check while the page pass runs, held small: each
// names its page by the check's own page set entry and its evidence and
// level by one kept copy of each distinct text (a group's checks often give
// one text on thousands of pages). take() gives them as findings, in the
// order they were added.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "outcome.h"

namespace zelto::checks {

class FindingLog {
 public:
  // url names the page; pages is the check's page set, held by the log for
  // as long as it names pages by its entries (a URL not in it is kept as
  // its own copy).
  void add(const std::shared_ptr<const PageList>& pages, const std::string& url,
           std::string evidence, std::optional<std::string> severity);
  std::size_t size() const { return entries_.size(); }
  // The findings, the log emptied.
  std::vector<Finding> take();
  // Puts the findings in page order, those of one page in the order added
  // (the order take() gives after a stable sort by address).
  void order_by_page();
  // Calls fn(url, evidence, severity or nullptr) for each finding, in order.
  template <typename Fn>
  void each(Fn&& fn) const {
    for (const Entry& e : entries_) fn(*e.url, *e.evidence, e.severity);
  }

 private:
  struct Entry {
    const std::string* url;
    const std::string* evidence;
    const std::string* severity;  // nullptr: the check's own level
  };
  const std::string* keep(std::string text);

  std::vector<std::shared_ptr<const PageList>> sets_;
  std::unordered_set<std::string> texts_;
  std::vector<Entry> entries_;
};

}  // namespace zelto::checks
