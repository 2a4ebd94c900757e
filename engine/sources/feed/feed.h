// The product feed source: a shop's merchant feed (XML with one element per
// product, or a comma- or tab-separated export) read into a crawl's source
// rows, one row per product keyed by its link.
#pragma once

#include <string>

#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::feed {

inline constexpr std::size_t MAX_FEED = std::size_t(200) << 20;  // bytes read at most
inline constexpr int MAX_REDIRECTS = 5;

// The products of a feed's bytes (XML when it starts with markup, else
// delimited text) put into `db`'s source rows; how many. Throws Error with
// a sentence for a feed that is not well-formed or is empty.
std::size_t read_products(sql::Db& db, const std::string& bytes);

// The source of the sources command: reads --feed (a local file or an
// address; else feed.xml of the replay folder). Commits nothing.
void feed(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls);

}  // namespace zelto::feed
