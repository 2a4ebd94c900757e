// Helpers shared by the steps of the pack (private to the module).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"
#include "folders/check_library/check_library.h"

namespace zelto::pack {

// What the stop setting of a run says when the user stopped it.
inline constexpr std::string_view BY_USER = "by the user";

// Present and not null, false, zero, or an empty text, list or object.
using zelto::truthy;

// A stored data cell parsed as JSON; a NULL cell is not JSON and fails.
Json parse_data(const sql::Value& cell, std::string_view what);

// A page entry that the pack counts as an HTML page: status 200 and a
// content type beginning with "text/html" (case-sensitive).
bool html_page(const Json& page);

// A set of texts held flat: one buffer of the texts in order and where
// each ends, asked by binary search. A site's sitemap addresses cost their
// bytes and four more each.
class TextSet {
 public:
  void add(std::string_view text);
  // Sorts the texts and drops repeats; add nothing after it.
  void seal();
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::size_t count(std::string_view text) const;

 private:
  std::string_view at(std::size_t i) const;
  std::string texts_;
  std::vector<std::uint64_t> ends_;
};

// The stored findings in the store's order (check, then address), one row
// at a time; `where` narrows them.
void each_stored_finding(sql::Db& db, bool evidence, const std::string& where,
                         const library::FoldVisitor& fn);

// Counts the page entries holding key.
std::int64_t count_holding(const Json& pages, std::string_view key);

}  // namespace zelto::pack
