// Bing AI Performance tables: every record kept whole as text, its headers
// in their normal form, under the kind and key the Bing source gives the
// same exports.
#include "branches.h"
#include "core/text.h"
#include "sources/bing/bing.h"

namespace zelto::dataimport {

namespace {

// A record with its headers normalised and its cells trimmed; a later
// column whose header normalises to an earlier one's wins.
Json normalised(const Record& r) {
  Json o = Json::object();
  for (const auto& [header, c] : r) {
    if (header.empty()) continue;
    o[nh(header)] = strip(c.text);
  }
  return o;
}

}  // namespace

BingAi bing_ai_rows(const std::vector<Record>& rows, Imported& out) {
  std::vector<Json> lows;
  lows.reserve(rows.size());
  for (const Record& r : rows) lows.push_back(normalised(r));
  auto [kind, key_of] = bing::ai_kind(lows);
  out.at("bing", kind);  // made even when no row has a key
  for (const Json& row : lows) out.entry("bing", kind, key_of(row)) = row;
  return {kind, static_cast<long>(lows.size())};
}

}  // namespace zelto::dataimport
