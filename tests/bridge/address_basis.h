// The record of the pages each finding stands on (findings_basis) written
// again as the audits of earlier builds kept it, a row a page of each group
// with its address: what a store those builds wrote holds, made from the
// groups of a real audit. Shared by the tests that read such stores.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/sqlite.h"

namespace zelto::testing {

// The numbers of the record of the pages a finding stands on, read as its
// layout says (engine/folders/check_library/basis.h), apart from the
// engine's own reader.
class Packed {
 public:
  explicit Packed(std::string bytes) : bytes_(std::move(bytes)) {}
  bool done() const { return at_ >= bytes_.size(); }
  std::uint64_t number() {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(bytes_.at(at_++));
      n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return n;
    }
  }
  std::string text(std::size_t n) {
    std::string out = bytes_.substr(at_, n);
    at_ += n;
    return out;
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// The record of the store's audit written again in the address form, by
// the audit's own groups.
inline void keep_by_address(sql::Db& db) {
  ASSERT_TRUE(db.has_table("findings_basis"));
  std::vector<std::tuple<std::string, std::int64_t, std::string>> rows;
  for (const sql::Row& r : db.query("SELECT check_id, pages FROM findings_basis")) {
    Packed p(r[1].as_text());
    std::int64_t grp = 0;
    while (!p.done()) {
      grp += static_cast<std::int64_t>(p.number());
      const std::uint64_t counted = p.number(), others = p.number();
      std::int64_t number = 0;
      for (std::uint64_t i = 0; i < counted; ++i) {
        number += static_cast<std::int64_t>(p.number());
        auto url = db.query_one("SELECT url FROM urls WHERE rowid = ?", {number});
        ASSERT_TRUE(url) << number;
        rows.emplace_back(r[0].as_text(), grp, (*url)[0].as_text());
      }
      for (std::uint64_t i = 0; i < others; ++i)
        rows.emplace_back(r[0].as_text(), grp, p.text(p.number()));
    }
  }
  db.script(
      "DROP TABLE findings_basis; CREATE TABLE findings_basis(check_id TEXT NOT NULL, grp "
      "INTEGER NOT NULL, url TEXT NOT NULL, PRIMARY KEY(check_id, grp, url)) WITHOUT ROWID");
  for (const auto& [check, grp, url] : rows)
    db.execute("INSERT INTO findings_basis VALUES(?,?,?)", {check, grp, url});
  db.commit();
}

// Whether the crawl's record keeps its pages by address.
inline bool keeps_addresses(sql::Db db) {
  const std::vector<std::string> cols = db.columns("findings_basis");
  return std::find(cols.begin(), cols.end(), "url") != cols.end();
}

}  // namespace zelto::testing
