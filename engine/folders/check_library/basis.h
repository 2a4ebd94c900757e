// The pages the findings of a check stand on (reads.h: a check marked
// "named"), kept in the crawl database's table findings_basis: one row a
// check, its groups of pages packed in one blob, a finding on a page
// standing on every page of each group that holds it.
//
//   check_id  the check
//   pages     its groups in the order of their numbers (from 0, as the
//             audit made them; a group with no page is left out), each:
//               its number, less the number of the group before (the first
//                 from 0)
//               the count of its pages the urls table holds, then the count
//                 of its other addresses
//               those pages by their number in the crawl (the rowid the
//                 urls table gives each address), ascending, each less the
//                 one before (the first from 0)
//               each other address: its length in bytes, then its bytes
//             every count, number and length written in 7-bit groups, low
//             first, the high bit set on all but the last byte
//
// Crawls audited before kept a row a page with its address instead
// (check_id, grp, url); the readers below read both forms alike, and an
// audit that keeps some of a table's rows rewrites them in this form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.h"

namespace zelto::library {

inline constexpr std::string_view BASIS_TABLE = "findings_basis";
inline constexpr std::string_view BASIS_SCHEMA =
    "CREATE TABLE IF NOT EXISTS findings_basis(check_id TEXT NOT NULL PRIMARY KEY, pages BLOB "
    "NOT NULL) WITHOUT ROWID";

// One group as the blob holds it: its number, its pages the urls table
// holds by their numbers (ascending, distinct) and its other addresses.
struct PackedGroup {
  std::int64_t grp = 0;
  std::vector<std::int64_t> numbers;
  std::vector<std::string> others;
  bool operator==(const PackedGroup&) const = default;
};
// A check's groups (in the order of their numbers) packed as `pages`
// holds them, and back. Unpacking throws sql::DbError on bytes that end
// inside a group.
std::string pack_groups(const std::vector<PackedGroup>& groups);
std::vector<PackedGroup> unpack_groups(std::string_view bytes);

// Each group of the table, in the order of its checks and numbers: the
// check, the group's number and its pages' addresses in code-point order,
// each once (as the rows of the address form came). Nothing when the crawl
// keeps no table.
using BasisGroupFn =
    std::function<void(const std::string& check, std::int64_t grp, std::vector<std::string>&)>;
void each_basis_group(sql::Db& db, const BasisGroupFn& fn);

// Makes the table in the form above, rewriting the rows of a table of the
// address form, in the caller's open transaction (else in one it opens and
// the caller commits).
void ready_basis(sql::Db& db);

// Writes the groups of the checks of one audit: each group's pages given
// by address, numbered as the urls table numbers them.
class BasisWriter {
 public:
  explicit BasisWriter(sql::Db& db);
  // Keeps the groups of `check`, numbered from 0 in the order given (a
  // check kept twice keeps what it was given first).
  void keep(const std::string& check, const std::vector<std::vector<std::string>>& groups);

 private:
  sql::Db& db_;
  bool urls_;  // whether the crawl has a urls table to number its pages
};

}  // namespace zelto::library
