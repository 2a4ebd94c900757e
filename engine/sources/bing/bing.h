// Bing Webmaster Tools: the user's named API keys (one secret item, a list
// in a fixed order, the first the default), the sites each key's account
// may read, and the source that stores a crawl's Bing page and query
// statistics and the AI Performance exports the user hands it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::bing {

inline constexpr std::string_view KEY_ITEM = "zelto-bing-key";
inline constexpr std::string_view KEY_LABEL = "Zelto Bing Webmaster Tools keys";

// The stored keys, each a JSON object with at least "name" and "key", other
// fields carried through. An old plain value is one key named "Your first
// key"; an unreadable list reads as none.
std::vector<Json> bing_keys();

// Replaces the stored list ("zelto-keys:" and base64 of its ASCII JSON);
// an empty list removes the item.
void bing_keys_write(const std::vector<Json>& keys);

// The sites Bing lists for a key (an element is null where Bing gives no
// Url), or nullopt when the request failed in any way.
std::optional<std::vector<Json>> bing_sites(const std::string& key);

// The key whose account lists the site's bare host, else the first key;
// nullopt when no key is stored.
std::optional<std::string> bing_key_for(const std::string& site);

// The source-row kind of one AI Performance export (by the column names of
// its first row) and the function giving each row's key.
using RowKey = std::function<std::string(const Json& row)>;
std::pair<std::string, RowKey> ai_kind(const std::vector<Json>& rows);

// The source's status line without its words on the AI Performance
// exports ("…, no AI Performance export (CSV) added"), for a line that says
// what an import of them brought instead.
std::string without_ai_exports(const std::string& line);

// The Bing source of the sources command: page and query statistics and the
// exports into source_rows, its status line under source_bing. Commits
// nothing.
void bing(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls);

}  // namespace zelto::bing
