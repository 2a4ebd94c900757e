// The findings of a page check while the page pass runs, held small: each
// is two 4-byte numbers, its page (a position in the crawl's address table,
// or a kept copy of an address the table does not hold) and its evidence
// and level (one kept copy of each distinct text, many to a block: a
// group's checks often give one text on thousands of pages, and others a
// text of each page's own). Pages next to each other in the
// table with the same evidence and level, as a check that flags most of a
// site gives them, are held as a run: its first finding and a count. take()
// gives them as findings, in the order they were added.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"
#include "crawl/stored_crawl/text_pool.h"

namespace zelto::checks {

class FindingLog {
 public:
  // url names the page; pages is the check's page set, whose address table
  // the log holds for as long as it names pages by their positions in it (a
  // URL the table does not hold is kept as its own copy).
  void add(const std::shared_ptr<const PageList>& pages, const std::string& url,
           std::string evidence, std::optional<std::string> severity);
  std::size_t size() const { return size_; }
  // The findings, the log emptied.
  std::vector<Finding> take();
  // Puts the findings in page order, those of one page in the order added
  // (the order take() gives after a stable sort by address).
  void order_by_page();
  // Calls fn(url, evidence, severity or nullopt) for each finding, in
  // order; the texts live while the log does.
  template <typename Fn>
  void each(Fn&& fn) const {
    for (auto e = entries_.begin(); e != entries_.end(); ++e) {
      const auto [evidence, severity] = said(e->said);
      std::uint32_t first = e->page, more = 0;
      if (starts_run(first)) {
        first &= ~kRun;
        more = (++e)->page;
      }
      for (std::uint32_t k = 0; k <= more; ++k) fn(url_of(first + k), evidence, severity);
    }
  }

 private:
  // A page with this bit set is an index into kept_urls_.
  static constexpr std::uint32_t kKept = 0x80000000u;
  // A table page with this bit set starts a run; the entry after it holds
  // how many pages follow it.
  static constexpr std::uint32_t kRun = 0x40000000u;
  static constexpr std::uint32_t kNoNext = 0xffffffffu;
  struct Entry {
    std::uint32_t page;
    std::uint32_t said;
  };
  // A said with this bit set is an index into leveled_; any other is the
  // number of its evidence, with the check's own level.
  static constexpr std::uint32_t kLeveled = 0x80000000u;
  static bool starts_run(std::uint32_t page) { return (page & (kKept | kRun)) == kRun; }
  using Said = std::pair<std::string_view, std::optional<std::string_view>>;
  std::uint32_t page_of(const std::shared_ptr<const PageList>& pages, const std::string& url);
  std::uint32_t said_of(std::string_view evidence, const std::optional<std::string>& severity);
  Said said(std::uint32_t s) const {
    if (!(s & kLeveled)) return {texts_.at(s), std::nullopt};
    const auto& [evidence, severity] = leveled_[s & ~kLeveled];
    return {texts_.at(evidence), texts_.at(severity)};
  }
  std::string_view url_of(std::uint32_t page) const {
    if (page & kKept) return texts_.at(kept_urls_[page & ~kKept]);
    return table_->at(page);
  }
  // Every run held as its findings one by one.
  void expand_runs();
  bool in_page_order() const;

  std::shared_ptr<const AddressTable> table_;
  // Evidence, levels and the addresses the table does not hold.
  TextPool texts_;
  std::vector<std::uint32_t> kept_urls_;
  // The (evidence, level) pairs of findings that give a level of their own
  // (few: most findings take the check's).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> leveled_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> leveled_at_;
  // Grows a block at a time: no doubling copy while the pass runs.
  std::deque<Entry> entries_;
  std::size_t size_ = 0;
  // The last finding added: its said, the table page a run would go on
  // with (kNoNext when none) and whether it already ends a run.
  std::uint32_t last_said_ = 0;
  std::uint32_t next_page_ = kNoNext;
  bool last_in_run_ = false;
};

}  // namespace zelto::checks
