/*
 * Counts the links into and out of each URL of a crawl from the urls and links tables. The
 * constructor numbers the crawled URLs first, adds up single links while it reads them, then
 * derives the unique counts from the sorted pairs of source and target. An id indexes own_ and
 * counts_ alike, so both grow together in id_of. After that, of() is a plain lookup.
 */
#include "link_counts.h"

#include <sqlite3.h>

#include <algorithm>

namespace zelto::runs {

bool navigation_position(std::string_view pos) {
  return pos == "menu" || pos == "footer" || pos == "header" || pos == "nav" || pos == "aside";
}

// The own flag counts only when a URL is first seen, so urls has to be read before links: a target
// met there for the first time is taken as external.
std::uint32_t LinkCounts::id_of(std::string_view url, bool own) {
  auto it = ids_.find(url);
  if (it != ids_.end()) return it->second;
  auto id = static_cast<std::uint32_t>(own_.size());
  ids_.emplace(std::string(url), id);
  own_.push_back(own);
  counts_.emplace_back();
  return id;
}

namespace {

// Steps through a query's rows with the columns as views into SQLite's own
// buffers (valid until the next step): three million links allocate nothing.
template <class Fn>
void each_text_row(sql::Db& db, const char* query, Fn fn) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), query, -1, &stmt, nullptr) != SQLITE_OK) {
    std::string why = sqlite3_errmsg(db.handle());
    sqlite3_finalize(stmt);
    throw sql::DbError("The crawl database could not be read: " + why + ".", SQLITE_ERROR);
  }
  auto column = [&](int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return text ? std::string_view(text, sqlite3_column_bytes(stmt, i)) : std::string_view();
  };
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) fn(column);
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    throw sql::DbError("The crawl database could not be read to its end.", rc);
  }
}

}  // namespace

LinkCounts::LinkCounts(sql::Db& db) {
  ids_.reserve(static_cast<std::size_t>(db.scalar("SELECT count(*) FROM urls").as_int()) * 2);
  each_text_row(db, "SELECT url FROM urls", [&](auto column) { id_of(column(0), true); });
  std::vector<std::uint64_t> pairs;
  // A page's links are stored together: its own id is looked up once.
  std::string last_src;
  std::uint32_t src = 0;
  each_text_row(db, "SELECT src, dst, pos FROM links", [&](auto column) {
    // The view in column(0) ends with the next step, so last_src keeps a copy. The empty test
    // forces the lookup on the first row even when its src is empty.
    if (column(0) != last_src || pairs.empty()) {
      last_src = column(0);
      src = id_of(last_src, false);
    }
    std::uint32_t dst = id_of(column(1), false);
    LinkCount& c = counts_[dst];
    ++c.in;
    std::string_view pos = column(2);
    if (pos == "body") ++c.in_body;
    if (navigation_position(pos)) ++c.in_nav;
    pairs.push_back(static_cast<std::uint64_t>(src) << 32 | dst);
  });
  // Sorting puts equal pairs side by side for unique: three links from one page to another crawled
  // page add 3 to in, but 1 to unique_in and 1 to out.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (std::uint64_t pair : pairs) {
    auto src = static_cast<std::uint32_t>(pair >> 32);
    auto dst = static_cast<std::uint32_t>(pair & 0xffffffffu);
    ++counts_[dst].unique_in;
    if (own_[dst]) {
      ++counts_[src].out;
    } else {
      ++counts_[src].out_external;
    }
  }
}

const LinkCount& LinkCounts::of(std::string_view url) const {
  auto it = ids_.find(url);
  return it == ids_.end() ? none_ : counts_[it->second];
}

}  // namespace zelto::runs
