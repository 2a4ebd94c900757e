// The merge state of a site's window: each page's and device's days folded
// into one Merger, with the facts of the day files read. The merge records
// are kept on disk (merge_spill.h), so neither the days nor the merged
// records of a large site are ever all held in memory; the window's maps,
// the crawl's rows and the summary are each made from them one at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "clarity.h"
#include "merge_spill.h"

namespace zelto::clarity {

class WindowState {
 public:
  long days = 0;   // days the files cover, at most the window's length
  long pulls = 0;  // day files read
  bool capped = false;
  bool any = false;  // the archive held a day file
  std::string from, to;

  std::size_t size(Map map) const { return spill_ ? spill_->size(map) : 0; }
  // Each key of the map with its merge record, in the order the window
  // first met them (oldest kept day first).
  void each(Map map, const std::function<void(const std::string&, const Merger&)>& fn) {
    if (spill_) spill_->each(map, fn);
  }

 private:
  friend WindowState merge_window(std::string_view host, int n);
  std::unique_ptr<MergeSpill> spill_;
};

// The newest `n` day files of the site folded page by page, one file at a
// time.
WindowState merge_window(std::string_view host, int n = WINDOW);

}  // namespace zelto::clarity
