// Which kinds of a source's rows in a crawl came from a live read and
// which from kept imports. A live read stamps its rows with their fetch
// time; an import leaves the stamp empty and lists the kinds it wrote in
// the setting source_<src>_imported. An import replaces only the kinds it
// holds, so a source can hold both: Bing's page statistics read through its
// API beside the AI Performance export the user imported.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/sqlite.h"

namespace zelto::dataimport {

// Makes sure source_rows exists and carries the fetch-time column the live
// reads stamp their rows with (a table an older import made lacks it).
void ready_source_rows(sql::Db& db);

// The kinds of `source` with rows a live read stored (a fetch time).
std::set<std::string> live_kinds(sql::Db& db, const std::string& source);

// The kinds kept imports wrote into the crawl for `source`. An older crawl
// that lists none but names kept files held only imported rows, of every
// kind without a live row; a source no import filled has none.
std::set<std::string> imported_kinds(sql::Db& db, const std::string& source);

// The setting that lists the kinds the imports wrote.
std::string imported_key(const std::string& source);

// Deletes the rows of these kinds of the source.
void drop_kinds(sql::Db& db, const std::string& source, const std::set<std::string>& kinds);

// What a live read said of the source, without what an import added to it
// ("; imported from …") and, for Bing, without its own words on the AI
// Performance exports, which the import now says. "" when the words are an
// import's alone.
std::string live_words(const std::string& source, const std::string& said);

// A comma list as its items, empty ones dropped.
std::vector<std::string> comma_items(const std::string& text);

}  // namespace zelto::dataimport
