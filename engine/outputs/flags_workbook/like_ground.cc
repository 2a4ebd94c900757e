/*
 * Works out how many judged pages must be left out before two crawls are compared. A check with
 * only set is measured by walking its own was list; any other by walking the pages the other crawl
 * missed.
 */
#include "like_ground.h"

#include <algorithm>

namespace zelto::xlsx {

namespace {

// Whether the crawl in `db` holds `url` as an HTML page answering 200, the
// pages its checks judge.
bool html_page(sql::Db& db, const std::string& url) {
  return db.has_table("responses") &&
         db.query_one(
               "SELECT 1 FROM responses WHERE url = ? AND status = 200 AND content_type "
               "LIKE 'text/html%'",
               {url})
             .has_value();
}

}  // namespace

std::int64_t judged_not_read(const library::Reads& holder, const library::Reads& other,
                             const std::string& id, std::int64_t judged, sql::Db& db) {
  const library::Reads::Check* mine = holder.check(id);
  const library::Reads::Check* theirs = other.check(id);
  // Nothing of the other's check was read, so no page is left to compare.
  if (theirs && !theirs->every.empty()) return judged;
  std::int64_t n = 0;
  if (mine && mine->only) {
    for (const std::string& url : mine->was) n += other.read(id, url) ? 0 : 1;
    return std::min(n, judged);
  }
  if (theirs) {
    // The store is queried only for pages the holder's check read.
    for (const auto& [url, reason] : theirs->unread)
      n += holder.read(id, url) && html_page(db, url) ? 1 : 0;
  }
  for (const std::string& url : other.unread_by_all())
    n += holder.read(id, url) && html_page(db, url) ? 1 : 0;
  // Capped so that judged minus this result cannot go below zero.
  return std::min(n, judged);
}

}  // namespace zelto::xlsx
