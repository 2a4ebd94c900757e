// What the market views need of a site: its latest snapshot, the recent
// history, its market and the list of markets, and whether a DataForSEO
// login is stored.
#include "core/files.h"
#include "core/text.h"
#include "market.h"
#include "sources/client/source_store.h"

namespace zelto::market {

namespace {

constexpr std::size_t HISTORY = 36;

Json history_of(const std::filesystem::path& file) {
  std::string text;
  try {
    if (!try_read_file(file, text)) return Json::array();
  } catch (const std::exception&) {
    return Json::array();
  }
  if (!is_valid_utf8(text))
    throw Error("The market history " + file.string() +
                " holds bytes that are not UTF-8 text; move the file away and run the market "
                "analysis again.");
  std::vector<Json> lines;
  for (const std::string& line : splitlines(text)) {
    try {
      lines.push_back(loads(line));
    } catch (const std::exception&) {
    }
  }
  if (lines.size() > HISTORY) lines.erase(lines.begin(), lines.end() - HISTORY);
  return Json(lines);
}

}  // namespace

Json latest(const std::string& host) {
  auto dir = std::filesystem::path(folder(host));
  Json markets = Json::array();
  for (const Market& m : MARKETS)
    markets.push_back(Json{
        {"location_code", m.location_code}, {"language_code", m.language_code}, {"name", m.name}});
  auto login = sources::keychain(DATAFORSEO_ITEM);
  return Json{{"host", bare(host)},
              {"market", settings(host)},
              {"markets", markets},
              {"latest", read_json(dir / "latest.json")},
              {"history", history_of(dir / "history.jsonl")},
              {"connected", login && !strip(*login).empty()}};
}

}  // namespace zelto::market
