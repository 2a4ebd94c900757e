// The ground a check's coverage change stands on: the pages both crawls'
// checks read. A page one crawl's check could not read (its fetch failed,
// a source did not answer for it, it fell out of an inspection that half
// failed) says nothing of a change, so the Summary's Change compares each
// crawl's flagged share of the pages its check judged less those the other
// crawl's check did not read.
//
//   LikeGround g;  // each crawl's flagged addresses and pages judged, on like ground
//   g.judged = judged - judged_not_read(now, before, id, now_db);
#pragma once

#include <cstdint>
#include <string>

#include "core/sqlite.h"
#include "folders/check_library/check_library.h"

namespace zelto::xlsx {

// A check's figures on the pages both crawls' checks read: this run's
// flagged addresses and pages judged, and the compared run's.
struct LikeGround {
  std::int64_t urls = 0, judged = 0, prev_urls = 0, prev_judged = 0;
  // Whether any page one crawl's check could not read was left out.
  bool narrowed = false;
};

// How many of the pages the check `id` of the crawl `holder` (its store
// `db`) judged the other crawl's check did not read: the pages it read
// alone that the other did not (a check of the inspected pages), else the
// other's pages of the check not read (a source failed for them) and its
// pages no check read (a failed fetch) that the holder holds as HTML pages
// answering 200 and its check read. Every page when the other's check read
// none.
std::int64_t judged_not_read(const library::Reads& holder, const library::Reads& other,
                             const std::string& id, std::int64_t judged, sql::Db& db);

}  // namespace zelto::xlsx
