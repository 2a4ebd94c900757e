// The entities source: Google Natural Language's named entities of a
// crawl's key pages (the indexable pages with the most internal links),
// the most salient 20 of each page kept as a source row.
//
// The user's Google Cloud API key comes from the secret item
// "zelto-google-key" and travels in the X-Goog-Api-Key header, never in
// the address. No key is built in.
#pragma once

#include <optional>
#include <string>

#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::entities {

inline constexpr std::string_view KEY_ITEM = "zelto-google-key";
inline constexpr std::size_t TEXT_CHARS = 20000;  // of a page's text sent
inline constexpr std::size_t KEPT = 20;           // entities kept per page

// The row kept of one page from Natural Language's answer: its most
// salient KEPT entities (name, type, salience, mid, Wikipedia address and
// the count of mentions) with the page's title and H1; nullopt for an
// answer that is not an object, is empty or is an error answer.
std::optional<Json> page_record(const Json& answer, const std::string& title,
                                const std::string& h1);

// The source of the sources command (reads --pages). Commits once, before
// it opens the crawl; commits nothing after.
void entities(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls);

}  // namespace zelto::entities
