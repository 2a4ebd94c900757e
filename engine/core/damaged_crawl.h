// The sentence for a crawl whose database is damaged (cut short, overwritten,
// not a database at all), given by every command that fails on it instead
// of SQLite's own words.
#pragma once

#include <string>

#include "core/sqlite.h"

namespace zelto::sql {

// For an error that says a run folder's crawl.sqlite is damaged, the
// sentence naming the crawl, saying so and what can still be done; "" for
// any other error (a busy database, a missing table, another file).
std::string damaged_crawl_sentence(const DbError& e);

}  // namespace zelto::sql
