// Applying a site's kept imports to one crawl: per source, the kept copies
// read again, the source's rows in the crawl database replaced by what they
// hold, and the settings that say where the data came from, which window it
// covers and which expected parts are missing. A source that kept imports
// filled before and none gives any longer is taken out. One transaction.
#include <algorithm>
#include <deque>
#include <set>

#include "core/heap.h"
#include "core/numbers.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "dataimport.h"
#include "reading.h"
#include "sources/search_console/search_console.h"
#include "store.h"

namespace zelto::dataimport {

namespace {

constexpr double kBusySeconds = 30;
constexpr std::string_view kSearchConsole = "Search Console";
constexpr std::size_t kGscCap = 1000;
constexpr std::string_view kDefaultGscDays = "90";
// Rows are written to the crawl database this many at a time, so a report
// of a million pages is never held as statements.
constexpr std::size_t kBatch = 4096;
const std::vector<std::string> kAlwaysMissing = {"inspection", "scroll"};  // gsc, ga4

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> wanted(const std::string& source) {
  for (const auto& [s, kinds] : WANT) {
    if (s == source) return kinds;
  }
  return {};
}

std::optional<std::string> failed_name(const std::string& kind) {
  for (const auto& [k, name] : FAILED_NAME) {
    if (k == kind) return name;
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts, std::string_view with) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : std::string(with)) + p;
  return out;
}

std::string setting(sql::Db& db, const std::string& key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {key});
  return row ? (*row)[0].as_text() : "";
}

void put(sql::Db& db, const std::string& key, const std::string& value) {
  db.execute("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)", {key, value});
}

void drop_rows(sql::Db& db, const std::string& source) {
  db.execute("DELETE FROM source_rows WHERE source = ?", {source});
  if (source == "gsc" && db.has_table("source_pages")) {
    db.execute("DELETE FROM source_pages WHERE source = ?", {std::string(kSearchConsole)});
  }
}

void take_out(sql::Db& db, const std::string& src) {
  drop_rows(db, src);
  for (const char* tail : {"", "_file", "_failed", "_capped"}) {
    db.execute("DELETE FROM settings WHERE key = ?", {"source_" + src + tail});
  }
}

// The kept copy of an import folder: its first entry named "file…".
std::optional<fs::path> kept_copy(const fs::path& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().filename().string().starts_with("file")) return entry.path();
  }
  return std::nullopt;
}

Override override_of(const Json& meta) {
  if (!meta.contains("map") || !meta["map"].is_object() || meta["map"].empty()) return {};
  std::map<std::string, std::string> out;
  for (const auto& [field, header] : meta["map"].items()) {
    out[field] = header.is_string() ? header.get<std::string>() : "";
  }
  return out;
}

std::optional<std::string> text_of_meta(const Json& meta, const char* key) {
  if (!meta.contains(key) || !meta[key].is_string() || meta[key].get<std::string>().empty()) {
    return std::nullopt;
  }
  return meta[key].get<std::string>();
}

struct Gathered {
  std::deque<std::pair<std::string, Records>> kinds;  // kind -> rows, in first order
  std::vector<std::string> files, dates;
  std::optional<long> days;
};

Gathered gather(const std::string& src, const std::vector<Json>& imports, const fs::path& site,
                const std::string& start) {
  Gathered g;
  for (const Json& meta : imports) {
    std::optional<fs::path> copy = kept_copy(site / meta.at("id").get<std::string>());
    if (!copy) continue;
    Reading r = read_records(copy->string(), {.source = text_of_meta(meta, "source"),
                                              .traffic = text_of_meta(meta, "traffic"),
                                              .override_map = override_of(meta),
                                              .start = start});
    for (auto& [pair, records] : r.rows.pairs()) {
      if (pair.first != src) continue;
      const std::string& kind = pair.second;
      auto at = std::find_if(g.kinds.begin(), g.kinds.end(),
                             [&](const auto& k) { return k.first == kind; });
      if (at != g.kinds.end()) {
        at->second = std::move(records);
      } else {
        g.kinds.emplace_back(kind, std::move(records));
      }
    }
    g.files.push_back(meta.value("file", ""));
    if (meta.contains("dates") && meta["dates"].is_array()) {
      for (const Json& d : meta["dates"]) g.dates.push_back(d.get<std::string>());
    }
    if (meta.contains("days") && meta["days"].is_number() && meta["days"].get<double>() != 0) {
      g.days = meta["days"].get<long>();
    }
  }
  return g;
}

void insert_rows(sql::Db& db, const std::string& src, const Gathered& g) {
  bool pages = src == "gsc" && db.has_table("source_pages");
  for (const auto& [kind, records] : g.kinds) {
    std::vector<sql::Params> batch;
    std::vector<sql::Params> page_rows;
    bool page_kind = pages && kind == "page";
    auto flush = [&] {
      if (!batch.empty()) {
        db.execute_many("INSERT INTO source_rows (source, kind, key, data) VALUES (?, ?, ?, ?)",
                        batch);
      }
      if (!page_rows.empty()) {
        db.execute_many("INSERT INTO source_pages (url, source) VALUES (?, ?)", page_rows);
      }
      batch.clear();
      page_rows.clear();
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::string key = records.key(i);
      batch.push_back({src, kind, key, dumps(records.record(i))});
      if (page_kind) page_rows.push_back({std::move(key), std::string(kSearchConsole)});
      if (batch.size() == kBatch) flush();
    }
    flush();
  }
}

std::string summary_text(const std::string& src, const Gathered& g) {
  std::vector<std::string> order;
  for (const std::string& kind : wanted(src)) order.push_back(kind);
  std::vector<std::string> others;
  for (const auto& [kind, records] : g.kinds) {
    if (!holds(order, kind)) others.push_back(kind);
  }
  std::sort(others.begin(), others.end());
  order.insert(order.end(), others.begin(), others.end());
  std::vector<std::string> parts;
  for (const std::string& kind : order) {
    auto at = std::find_if(g.kinds.begin(), g.kinds.end(),
                           [&](const auto& k) { return k.first == kind; });
    if (at == g.kinds.end()) continue;
    parts.push_back(counted_label(src, kind, static_cast<std::int64_t>(at->second.size())));
  }
  return joined(parts, ", ");
}

std::string note_of(const std::string& src, const Gathered& g) {
  std::string note = "imported from " + joined(g.files, ", ");
  if (!g.dates.empty()) {
    auto [first, last] = std::minmax_element(g.dates.begin(), g.dates.end());
    note += ", " + *first + " to " + *last;
  } else if (g.days) {
    note += ", " + std::to_string(*g.days) + " days";
  }
  note += ": " + summary_text(src, g);
  if (src == "gsc") note += " (no URL Inspection: Search Console has no export of it)";
  return note;
}

std::string missing_parts(const std::string& src, const Gathered& g) {
  std::vector<std::string> missing;
  for (const std::string& kind : wanted(src)) {
    bool got =
        std::any_of(g.kinds.begin(), g.kinds.end(), [&](const auto& k) { return k.first == kind; });
    if (!got) {
      if (auto name = failed_name(kind)) missing.push_back(*name);
    }
  }
  if (src == "gsc") missing.push_back(kAlwaysMissing[0]);
  if (src == "ga4") missing.push_back(kAlwaysMissing[1]);
  return joined(missing, ",");
}

std::string apply_source(sql::Db& db, const std::string& src, const Gathered& g,
                         const std::string& host) {
  drop_rows(db, src);
  insert_rows(db, src, g);
  std::string note = note_of(src, g);
  if (src == "gsc") {
    put(db, "gsc_days", g.days ? std::to_string(*g.days) : std::string(kDefaultGscDays));
    db.execute("DELETE FROM settings WHERE key = 'source_gsc_capped'");
    auto page = std::find_if(g.kinds.begin(), g.kinds.end(),
                             [](const auto& k) { return k.first == "page"; });
    if (page != g.kinds.end() && page->second.size() == kGscCap) {
      put(db, "source_gsc_capped", "1");
      note += "; the export stops at Search Console's 1,000 rows";
    }
  }
  put(db, "source_" + src, note);
  put(db, "source_" + src + "_file", joined(g.files, ", "));
  put(db, "source_" + src + "_failed", missing_parts(src, g));
  // The site's kept Search Console months go back in beside the imported rows.
  if (src == "gsc") gsc::archive_months(db, host);
  return note;
}

}  // namespace

Json apply(const std::string& run, const std::vector<std::string>& skip,
           const std::optional<std::vector<std::string>>& only) {
  std::string start = run_start(run);
  // The site, port and all: another port's imports and months are another site's.
  std::string host = site_of(start).address();
  Json descriptions = kept(host);
  fs::path site = kept_dir(host);
  sql::Db db(fs::path(run) / "crawl.sqlite", {.busy_timeout = kBusySeconds, .create = false});
  db.script("CREATE TABLE IF NOT EXISTS source_rows (source TEXT, kind TEXT, key TEXT, data TEXT)");
  Json result = Json::object();
  for (const auto& [src, display] : SOURCES) {
    if (holds(skip, src) || (only && !holds(*only, src))) continue;
    std::vector<Json> imports;
    for (const Json& meta : descriptions) {
      if (meta.contains("sources") && meta["sources"].is_array() &&
          std::find(meta["sources"].begin(), meta["sources"].end(), Json(src)) !=
              meta["sources"].end()) {
        imports.push_back(meta);
      }
    }
    std::string previous = setting(db, "source_" + src + "_file");
    if (imports.empty()) {
      if (!previous.empty()) {
        take_out(db, src);
        result[src] = "removed";
      }
      continue;
    }
    result[src] = apply_source(db, src, gather(src, imports, site, start), host);
    give_back_memory();  // a source's rows go before the next one's are read
  }
  db.commit();
  return result;
}

}  // namespace zelto::dataimport
