// The findings of a page check while the page pass runs, held small: each
// is two 4-byte numbers, its page (a position in the crawl's address table,
// or a kept copy of an address the table does not hold) and its evidence
// and level (one kept copy of each distinct pair: a group's checks often
// give one text on thousands of pages). take() gives them as findings, in
// the order they were added.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "outcome.h"

namespace zelto::checks {

class FindingLog {
 public:
  // url names the page; pages is the check's page set, whose address table
  // the log holds for as long as it names pages by their positions in it (a
  // URL the table does not hold is kept as its own copy).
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
    for (const Entry& e : entries_) {
      const Said& s = said_[e.said];
      fn(url_of(e), *s.evidence, s.severity);
    }
  }

 private:
  // A page with this bit set is an index into kept_urls_.
  static constexpr std::uint32_t kKept = 0x80000000u;
  struct Entry {
    std::uint32_t page;
    std::uint32_t said;
  };
  struct Said {
    const std::string* evidence;
    const std::string* severity;  // nullptr: the check's own level
  };
  const std::string* keep(std::string text);
  std::uint32_t page_of(const std::shared_ptr<const PageList>& pages, const std::string& url);
  std::uint32_t said_of(const std::string* evidence, const std::string* severity);
  const std::string& url_of(const Entry& e) const {
    return (e.page & kKept) ? *kept_urls_[e.page & ~kKept] : table_->at(e.page);
  }

  std::shared_ptr<const AddressTable> table_;
  std::unordered_set<std::string> texts_;
  std::vector<const std::string*> kept_urls_;
  std::vector<Said> said_;
  std::map<std::pair<const std::string*, const std::string*>, std::uint32_t> said_at_;
  // Grows a block at a time: no doubling copy while the pass runs.
  std::deque<Entry> entries_;
};

}  // namespace zelto::checks
