// The AI Visibility rows (cited pages, AI bot requests by path) as two maps
// by page key.
#include <algorithm>

#include "clarity.h"
#include "core/reference.h"
#include "keyed.h"
#include "sources/client/source_store.h"

namespace zelto::clarity {

namespace {

// These spellings are already in the form low gives, so a heading "Page URL" is looked up as
// "pageurl"; a new entry with capitals, spaces or digits would match nothing. The order inside a
// list matters only for the lists passed to first, which tries the names in turn; by_order takes
// the row's earliest matching column.
const std::vector<std::string> CITED_PAGE = {"pageurl", "url", "citedpage", "page"};
const std::vector<std::string> CITATIONS = {"totalcitationcount", "citationcount", "citations",
                                            "count"};
const std::vector<std::string> BOT_PATH = {"path", "url", "requestpath", "item", "name", "label"};
const std::vector<std::string> REQUESTS = {"count", "requestcount", "requests", "totalcount",
                                           "value"};
const std::vector<std::string> SHARE = {"percentage", "percent", "share", "percentshare"};
const std::vector<std::string> STATUS = {"statuscode", "status"};

// The cell of the first column, in the row's own order, named one of `names`.
Json by_order(const Json& row, const std::vector<std::string>& names) {
  if (!row.is_object()) throw Error("An AI Visibility row is not a map of column to value.");
  for (const auto& [h, v] : row.items()) {
    if (std::find(names.begin(), names.end(), low(Json(h))) != names.end()) return v;
  }
  return "";
}

std::string bot_key(const std::string& path, const std::string& start) {
  if (path.starts_with("http://") || path.starts_with("https://")) return page_key(path);
  if (!start.empty()) return page_key(resolve_reference(path, start));
  std::size_t lead = path.find_first_not_of('/');
  return "/" + (lead == std::string::npos ? std::string() : path.substr(lead));
}

Json as_object(Keyed<Json>& k) {
  Json out = Json::object();
  // The values are moved out, so the Keyed map is spent after this and must not be read again.
  for (auto& [key, v] : k.items()) append_new(out, key, std::move(v));
  return out;
}

}  // namespace

Json ai_parse(const Json& cited, const Json& bots, const std::string& start) {
  Keyed<Json> pages, paths;
  for (const Json& row : cited) {
    Json page = by_order(row, CITED_PAGE);
    std::string key = page.is_string() ? page_key(page.get<std::string>()) : "";
    auto n = first(row, CITATIONS);
    // This check comes before the entry is fetched, so a row without a usable address or count
    // leaves no empty record behind.
    if (key.empty() || !n) continue;
    Json& e = pages.at(key);
    // Rows that reduce to the same key add up: counts of 3 and 4 give 7.
    e["citations"] = (e.contains("citations") ? e["citations"].get<double>() : 0.0) + *n;
  }
  for (const Json& row : bots) {
    Json path = by_order(row, BOT_PATH);
    if (!sources::is_set(path)) continue;
    if (!path.is_string()) throw Error("An AI bot request path is not a text.");
    std::string key = bot_key(path.get<std::string>(), start);
    auto n = first(row, REQUESTS);
    if (key.empty() || !n) continue;
    Json& e = paths.at(key);
    e["requests"] = (e.contains("requests") ? e["requests"].get<double>() : 0.0) + *n;
    // Unlike the requests, share and status are not summed: a later row of the same key replaces
    // them, but only when it carries a value of its own.
    if (auto share = first(row, SHARE)) e["share"] = *share;
    Json status = by_order(row, STATUS);
    if (sources::is_set(status)) e["status"] = status;
  }
  return Json{{"cited", as_object(pages)}, {"bots", as_object(paths)}};
}

}  // namespace zelto::clarity
