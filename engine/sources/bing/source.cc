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

// The statistics the source reads, in order: the API method, the row kind
// and the words a failure names them by.
struct Stats {
  const char* method;
  std::string_view kind;
  const char* words;
};
const Stats STATS[] = {
    {"GetPageStats", "page", "page statistics"},
    {"GetQueryStats", "query", "query statistics"},
};

// Stores one method's rows in place of the kind's earlier rows; gives the
// number stored and, for a failed call or an answer without its "d" list,
// the error (the earlier rows then stay as they were).
std::pair<std::size_t, Json> store_stats(sql::Db& db, const sources::Calls& calls,
                                         const std::string& site, const std::string& key,
                                         const Stats& st) {
  std::string url = endpoint("BING_WEBMASTER") + std::string(API_PATH) + st.method +
                    "?siteUrl=" + percent_encode(site, "") + "&apikey=" + key;
  auto answer = calls.json(std::string("bing-") + st.method, url);
  // A replay without the recording has nothing to add; that is no failure.
  if (!answer) return {0, nullptr};
  if (!answer->is_object() || answer->contains("error")) {
    Json e = answer->is_object() ? answer->value("error", Json()) : Json();
    return {0, e.is_object() ? e : Json{{"code", "no answer"}}};
  }
  auto d = answer->find("d");
  if (d == answer->end() || !d->is_array()) {
    return {0, Json{{"code", std::string(sources::WRONG_SHAPE)}}};
  }
  sources::Replacing replacing(db, "bing_stats");
  db.execute("DELETE FROM source_rows WHERE source='bing' AND kind=?", {st.kind});
  std::size_t n = 0;
  for (const auto& e : *d) {
    if (!e.is_object()) continue;
    auto field = [&](const char* k) {
      auto v = e.find(k);
      return v == e.end() ? Json(0) : *v;
    };
    auto q = e.find("Query");
    std::string row_key = q != e.end() && q->is_string() ? q->get<std::string>() : "";
    sources::put(db, SOURCE, st.kind, row_key,
                 Json{{"clicks", field("Clicks")}, {"impressions", field("Impressions")}});
    ++n;
  }
  replacing.keep();
  return {n, nullptr};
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

// What to do after a failure: wait for it to pass, or mend the key.
std::string again_or_check(const Json& error) {
  if (error.is_null() || sources::passes_by_itself(error)) return "; the next crawl asks again";
  return "; check the key in Settings, Connections, then run the checks again";
}

// How the status line speaks of the AI Performance exports the crawl holds.
constexpr std::string_view NO_EXPORTS = ", no AI Performance export (CSV) added";
constexpr std::string_view EXPORTS = ", AI Performance exports: ";

std::string summary(sql::Db& db, const std::string& site, std::int64_t pages) {
  std::string line = site + ": " + format_thousands(pages) + " pages with Bing traffic";
  auto counts = db.query(
      // clang-format off
      "SELECT kind, count(*) FROM source_rows WHERE source='bing' AND kind LIKE 'ai_%' GROUP BY kind");
  // clang-format on
  if (counts.empty()) return line + std::string(NO_EXPORTS);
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
  return line + std::string(EXPORTS) + joined;
}

}  // namespace

std::string without_ai_exports(const std::string& line) {
  std::string out = line;
  if (std::size_t at = out.find(NO_EXPORTS); at != std::string::npos) {
    out.erase(at, NO_EXPORTS.size());
  } else if (std::size_t from = out.find(EXPORTS); from != std::string::npos) {
    // The exports' words run to the next clause ("; the last read failed …").
    const std::size_t to = out.find("; ", from);
    out.erase(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return out;
}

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
  std::vector<std::string> failures;
  Json page_error = nullptr;
  bool kept = false;  // a failed method's earlier rows stay
  // Each read says again how each of its methods ended.
  sources::forget_parts(db, SOURCE);
  if (key || replay) {
    for (const auto& st : STATS) {
      const bool earlier = sources::rows_held(db, SOURCE, st.kind) > 0;
      auto [n, error] = store_stats(db, calls, site, key.value_or(""), st);
      if (!error.is_null()) {
        failures.push_back(std::string(st.words) + ": " + sources::failure_said(error));
        if (st.kind == "page") page_error = error;
        kept = kept || earlier;
        sources::part_outcome(db, SOURCE, st.kind, st.words,
                              earlier ? sources::part::KEPT : sources::part::FAILED,
                              "it " + sources::failure_said(error) +
                                  (earlier ? "; the earlier read's rows of it are kept" : ""));
      } else {
        sources::part_outcome(db, SOURCE, st.kind, st.words, sources::part::READ);
        if (st.kind == "page") pages = static_cast<std::int64_t>(n);
      }
    }
  }
  for (const auto& file : exports) {
    auto rows = read_export(file);
    if (rows.empty()) continue;
    auto [kind, row_key] = ai_kind(rows);
    db.execute("DELETE FROM source_rows WHERE source='bing' AND kind=?", {kind});
    for (const auto& row : rows) sources::put(db, SOURCE, kind, row_key(row), row);
  }
  if ((!key && !replay) || !page_error.is_null()) pages = sources::rows_held(db, SOURCE, "page");
  // A kept file's rows (its AI Performance export) are no read's: the read
  // failed whole.
  if (!page_error.is_null() && sources::read_rows_held(db, SOURCE) == 0) {
    sources::read_failed(db, SOURCE,
                         "the read failed: Bing Webmaster Tools " +
                             sources::failure_said(page_error) + " for " + site +
                             again_or_check(page_error));
    return;
  }
  std::string line = summary(db, site, pages);
  if (!failures.empty()) {
    line += "; the last read failed (" + sources::join(failures, "; ") + ")" +
            (kept ? ", so the earlier rows of what failed are kept"
                  : ", and the crawl holds none of what failed") +
            again_or_check(page_error);
  }
  sources::setting(db, "source_bing", line);
}

}  // namespace zelto::bing
