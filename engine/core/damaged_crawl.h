// The sentence for a crawl whose database is damaged (cut short, overwritten,
// not a database at all), given by every command that fails on it instead
// of SQLite's own words.
#pragma once

#include <filesystem>
#include <string>

#include "core/sqlite.h"

namespace zelto::sql {

// For an error that says a run folder's crawl.sqlite is damaged, the
// sentence naming the crawl, saying so and what can still be done; "" for
// any other error (a busy database, a missing table, another file).
std::string damaged_crawl_sentence(const DbError& e);

// Whether a run folder's crawl database can be packed or resumed: SQLite's
// quick_check passes and the file holds a crawl (its settings table; a crawl
// killed before its write-ahead log was copied in, the log then lost, leaves
// a sound file with none). "" when it can, else the sentence above naming
// what is wrong. A database another process holds is waited for up to
// `busy_wait` seconds, then throws its (busy) DbError.
std::string crawl_store_fault(const std::filesystem::path& db, double busy_wait = 5);

}  // namespace zelto::sql
