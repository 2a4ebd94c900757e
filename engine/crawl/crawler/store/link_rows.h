// The link rows of one page, written through one prepared statement that
// binds each text where it lies: a page of a hundred thousand links costs
// no copy of its addresses and anchors on the way into the database.
#pragma once

#include <string_view>
#include <vector>

#include "../html/extract.h"
#include "core/sqlite.h"

namespace zelto::crawl {

// Adds a links row (src, dst, anchor, rel, pos) for every link of the page
// at src, inside the connection's open transaction (one is begun when none
// is open). A refused row throws sql::DbError; rows already written stay in
// the transaction for the caller to commit or roll back.
void keep_link_rows(sql::Db& db, std::string_view src, const std::vector<LinkRecord>& links);

}  // namespace zelto::crawl
