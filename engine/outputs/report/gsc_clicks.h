// The Search Console clicks of a run's pages as the run pack joins them
// (the page's own address, else the address without trailing "/"), read
// from the stored page rows once and kept as one small entry per row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addresses.h"
#include "core/sqlite.h"

namespace zelto::report {

class GscClicks {
 public:
  // The stored rows of db; none when it has no Search Console pages.
  explicit GscClicks(sql::Db& db);
  bool empty() const { return entries_.empty(); }
  // The clicks joined onto the page at url; nullopt when no row joins it.
  // Throws Error for a joined row whose clicks are not a whole number.
  std::optional<std::int64_t> of(const std::string& url) const;

 private:
  struct Entry {
    bool truthy = false;  // the row's data is not null, false, 0 or empty
    bool joins = false;   // it is a record with members
    std::int64_t clicks = 0;
    std::string error;  // the sentence for clicks that are not a number
  };
  Addresses keys_;                        // by first place, as the record keys them
  std::vector<Entry> entries_;            // by key number: the key's last row
  Addresses loose_;                       // keys without trailing "/"
  std::vector<std::uint32_t> loose_key_;  // by loose number: the last key that gives it
};

}  // namespace zelto::report
