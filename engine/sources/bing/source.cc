// The Bing source: page and query statistics from the Bing Webmaster Tools
// JSON API and the AI Performance exports (CSV) into a crawl's source rows.
#include <algorithm>
#include <map>

#include "bing.h"
#include "core/csv.h"
#include "core/endpoints.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/percent.h"
#include "core/regex.h"
#include "core/text.h"
#include "core/url_split.h"
#include "sources/client/source_names.h"
#include "sources/client/source_store.h"

namespace zelto::bing {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view SOURCE = "bing";
constexpr std::string_view API_PATH = "/webmaster/api.svc/json/";
constexpr std::string_view NOT_CONNECTED =
    "not connected: needs a Bing Webmaster Tools API key (Settings, Connections)";

// Status-line labels of the AI kinds, in kind order.
const std::map<std::string, std::string> AI_LABELS = {
    {"ai_day", "days"},
    {"ai_page", "cited pages"},
    {"ai_query", "grounding queries"},
    {"ai_topic", "topics"},
};

std::string column(const Json& row, const char* name) {
  auto v = row.find(name);
  return v != row.end() && v->is_string() ? v->get<std::string>() : "";
}

RowKey key_of(std::vector<const char*> columns) {
  columns.push_back("date");
  return [columns](const Json& row) {
    for (const char* c : columns) {
      std::string v = column(row, c);
      if (!v.empty()) return v;
    }
    return std::string();
  };
}

// The Bing property: --site, else the start address's scheme and authority.
std::string site_for(const Options& a, const std::string& start) {
  auto given = a.maybe("site");
  if (given && !given->empty()) return *given;
  UrlSplit u = url_split(start);
  return u.scheme + "://" + u.netloc + "/";
}

std::size_t store_stats(sql::Db& db, const sources::Calls& calls, const std::string& site,
                        const std::string& key, const std::string& method, std::string_view kind) {
  std::string url = endpoint("BING_WEBMASTER") + std::string(API_PATH) + method +
                    "?siteUrl=" + percent_encode(site, "") + "&apikey=" + key;
  auto answer = calls.json("bing-" + method, url);
  if (!answer || !answer->is_object()) return 0;
  auto d = answer->find("d");
  if (d == answer->end() || !d->is_array()) return 0;
  std::size_t n = 0;
  for (const auto& e : *d) {
    if (!e.is_object()) continue;
    auto field = [&](const char* k) {
      auto v = e.find(k);
      return v == e.end() ? Json(0) : *v;
    };
    auto q = e.find("Query");
    std::string row_key = q != e.end() && q->is_string() ? q->get<std::string>() : "";
    sources::put(db, SOURCE, kind, row_key,
                 Json{{"clicks", field("Clicks")}, {"impressions", field("Impressions")}});
    ++n;
  }
  return n;
}

std::vector<fs::path> export_files(const Options& a, const sources::Calls& calls) {
  std::vector<fs::path> files;
  for (const auto& p : a.all("ai_export")) files.emplace_back(p);
  if (!files.empty() || !calls.recorded || calls.recorded->empty()) return files;
  static const Regex pattern(R"(bing-ai-.*\.csv)", Regex::DOTALL);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(*calls.recorded, ec)) {
    if (pattern.fullmatch(e.path().filename().string())) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end(),
            [](const fs::path& x, const fs::path& y) { return x.string() < y.string(); });
  return files;
}

// The export's data rows, cleaned: header names trimmed and lower-cased,
// values trimmed, unnamed columns and extra fields dropped.
std::vector<Json> read_export(const fs::path& file) {
  std::string text = read_file(file);
  if (!is_valid_utf8(text)) {
    throw Error("The AI Performance export " + file.string() +
                " is not UTF-8 text; export it again from Bing Webmaster Tools as CSV.");
  }
  if (text.starts_with("\xef\xbb\xbf")) text.erase(0, 3);
  auto records = csv_parse(text);
  std::vector<Json> rows;
  if (records.empty()) return rows;
  const auto& header = records.front();
  for (std::size_t r = 1; r < records.size(); ++r) {
    const auto& rec = records[r];
    if (rec.empty() || (rec.size() == 1 && rec[0].empty())) continue;
    Json row = Json::object();
    for (std::size_t c = 0; c < header.size(); ++c) {
      std::string name = lower(strip(header[c]));
      if (strip(header[c]).empty()) continue;
      row[name] = c < rec.size() ? strip(rec[c]) : "";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string summary(sql::Db& db, const std::string& site, std::int64_t pages) {
  std::string line = site + ": " + format_thousands(pages) + " pages with Bing traffic";
  auto counts = db.query(
      "SELECT kind, count(*) FROM source_rows WHERE source='bing' AND kind LIKE 'ai_%' GROUP BY "
      "kind");
  if (counts.empty()) return line + ", no AI Performance export (CSV) added";
  std::sort(counts.begin(), counts.end(),
            [](const sql::Row& x, const sql::Row& y) { return x[0].as_text() < y[0].as_text(); });
  std::vector<std::string> entries;
  for (const auto& c : counts) {
    auto label = AI_LABELS.find(c[0].as_text());
    std::string name = label == AI_LABELS.end() ? c[0].as_text() : label->second;
    entries.push_back(name + " (" + std::to_string(c[1].as_int()) + " rows)");
  }
  std::string joined;
  for (const auto& e : entries) joined += (joined.empty() ? "" : ", ") + e;
  return line + ", AI Performance exports: " + joined;
}

}  // namespace

std::pair<std::string, RowKey> ai_kind(const std::vector<Json>& rows) {
  Json first = rows.empty() ? Json::object() : rows.front();
  auto has = [&](const char* c) { return first.is_object() && first.contains(c); };
  if (has("grounding query") || has("query"))
    return {"ai_query", key_of({"grounding query", "query"})};
  if (has("topic")) return {"ai_topic", key_of({"topic"})};
  if (has("page") || has("url")) return {"ai_page", key_of({"page", "url"})};
  return {"ai_day", key_of({})};
}

void bing(sql::Db& db, const std::string&, const Options& a, const sources::Calls& calls) {
  std::string start = sources::site_of(db);
  std::string site = site_for(a, start);
  bool replay = calls.recorded && !calls.recorded->empty();
  std::optional<std::string> key;
  if (!replay) key = bing_key_for(start);
  auto exports = export_files(a, calls);
  if (!replay && !key && exports.empty()) {
    sources::setting(db, "source_bing", NOT_CONNECTED);
    return;
  }
  std::int64_t pages = 0;
  if (key || replay) {
    db.execute("DELETE FROM source_rows WHERE source='bing' AND kind IN ('page', 'query')");
    pages = static_cast<std::int64_t>(
        store_stats(db, calls, site, key.value_or(""), "GetPageStats", "page"));
    store_stats(db, calls, site, key.value_or(""), "GetQueryStats", "query");
  }
  for (const auto& file : exports) {
    auto rows = read_export(file);
    if (rows.empty()) continue;
    auto [kind, row_key] = ai_kind(rows);
    db.execute("DELETE FROM source_rows WHERE source='bing' AND kind=?", {kind});
    for (const auto& row : rows) sources::put(db, SOURCE, kind, row_key(row), row);
  }
  if (!key && !replay) {
    pages =
        db.scalar("SELECT count(*) FROM source_rows WHERE source='bing' AND kind='page'").as_int();
  }
  sources::setting(db, "source_bing", summary(db, site, pages));
}

}  // namespace zelto::bing
