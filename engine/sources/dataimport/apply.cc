// Applying a site's kept imports to one crawl: per source, the kept copies
// read again, the rows of the kinds they hold replaced by theirs (a live
// read's other kinds stay beside them), and the settings that say where the
// data came from, which window it covers and which expected parts are
// missing. What kept imports filled before and none gives any longer is
// taken out. A live read that failed (source_<src>_read_failed) stays said
// in front of the import's words. One transaction.
#include <algorithm>
#include <deque>
#include <set>

#include "core/heap.h"
#include "core/numbers.h"
#include "core/site.h"
#include "core/sqlite.h"
#include "dataimport.h"
#include "kinds_held.h"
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

void unset(sql::Db& db, const std::string& key) {
  db.execute("DELETE FROM settings WHERE key = ?", {key});
}

// The line of the source's live read on this crawl when that read failed
// ("the read failed: Bing Webmaster Tools answered 401 ..."), "" when it
// did not fail or the source was not read.
std::string read_failure(sql::Db& db, const std::string& src) {
  return setting(db, "source_" + src + "_read_failed");
}

// Deletes the source's rows of these kinds; Search Console's page list
// goes with its imported pages.
void drop_rows(sql::Db& db, const std::string& source, const std::set<std::string>& kinds) {
  drop_kinds(db, source, kinds);
  if (source == "gsc" && kinds.count("page") && db.has_table("source_pages")) {
    db.execute("DELETE FROM source_pages WHERE source = ?", {std::string(kSearchConsole)});
  }
}

std::set<std::string> less(std::set<std::string> from, const std::set<std::string>& these) {
  for (const std::string& kind : these) from.erase(kind);
  return from;
}

// No kept import gives the source any longer: the kinds the imports wrote
// leave the crawl, and with them their settings; a live read's rows and
// words stay.
void take_out(sql::Db& db, const std::string& src, const std::set<std::string>& live) {
  std::set<std::string> gone = less(imported_kinds(db, src), live);
  if (src == "gsc" && live.empty()) gone.insert("page_month");
  drop_rows(db, src, gone);
  std::string said =
      live.empty() ? read_failure(db, src) : live_words(src, setting(db, "source_" + src));
  for (const char* tail : {"_file", "_capped"}) unset(db, "source_" + src + tail);
  unset(db, imported_key(src));
  if (live.empty()) unset(db, "source_" + src + "_failed");
  if (said.empty()) {
    unset(db, "source_" + src);
    unset(db, "source_" + src + "_failed");
  } else {
    put(db, "source_" + src, said);
  }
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
  std::deque<std::size_t> from;                       // the import each of `kinds` comes from
  std::vector<Json> imports;                          // the descriptions read, oldest first
  std::vector<std::string> files, dates;
  std::optional<long> days;

  std::set<std::string> kind_names() const {
    std::set<std::string> out;
    for (const auto& [kind, records] : kinds) out.insert(kind);
    return out;
  }
  // Leaves out the kinds of `these`, and the files only they came from.
  void leave(const std::set<std::string>& these) {
    for (std::size_t i = kinds.size(); i-- > 0;) {
      if (!these.count(kinds[i].first)) continue;
      kinds.erase(kinds.begin() + static_cast<std::ptrdiff_t>(i));
      from.erase(from.begin() + static_cast<std::ptrdiff_t>(i));
    }
    name_files();
  }
  // The files whose rows are written, oldest first, and their dates and
  // days: a file whose every kind a later one gives again is not named.
  void name_files() {
    files.clear();
    dates.clear();
    days.reset();
    for (std::size_t at = 0; at < imports.size(); ++at) {
      if (std::find(from.begin(), from.end(), at) == from.end()) continue;
      const Json& meta = imports[at];
      files.push_back(meta.value("file", ""));
      if (meta.contains("dates") && meta["dates"].is_array()) {
        for (const Json& d : meta["dates"]) dates.push_back(d.get<std::string>());
      }
      if (meta.contains("days") && meta["days"].is_number() && meta["days"].get<double>() != 0) {
        days = meta["days"].get<long>();
      }
    }
  }
};

// The source's rows of its kept imports, oldest first: a kind a later file
// gives again replaces the earlier file's rows of it.
Gathered gather(const std::string& src, const std::vector<Json>& imports, const fs::path& site,
                const std::string& start) {
  Gathered g;
  g.imports = imports;
  for (std::size_t at_import = 0; at_import < imports.size(); ++at_import) {
    const Json& meta = imports[at_import];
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
        g.from[static_cast<std::size_t>(at - g.kinds.begin())] = at_import;
      } else {
        g.kinds.emplace_back(kind, std::move(records));
        g.from.push_back(at_import);
      }
    }
  }
  g.name_files();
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

// The parts of the source the crawl holds none of: of a file alone, those
// an export may lack; beside a live read that failed (`read_failed`), every
// part the read would have brought and the files do not give (Analytics'
// organic landing pages beside an AI-landing export: "landing-organic").
std::string missing_parts(const std::string& src, const Gathered& g, bool read_failed) {
  std::vector<std::string> missing;
  for (const std::string& kind : wanted(src)) {
    bool got =
        std::any_of(g.kinds.begin(), g.kinds.end(), [&](const auto& k) { return k.first == kind; });
    if (got) continue;
    if (auto name = failed_name(kind)) {
      missing.push_back(*name);
    } else if (read_failed) {
      std::string dashed = kind;
      std::replace(dashed.begin(), dashed.end(), '_', '-');
      missing.push_back(dashed);
    }
  }
  if (src == "gsc") missing.push_back(kAlwaysMissing[0]);
  if (src == "ga4") missing.push_back(kAlwaysMissing[1]);
  return joined(missing, ",");
}

// The parts a live read reported missing, less those the import now gives.
std::string still_missing(sql::Db& db, const std::string& src, const Gathered& g) {
  std::vector<std::string> left;
  for (const std::string& name : comma_items(setting(db, "source_" + src + "_failed"))) {
    bool given = std::any_of(g.kinds.begin(), g.kinds.end(),
                             [&](const auto& k) { return failed_name(k.first) == name; });
    if (!given) left.push_back(name);
  }
  return joined(left, ",");
}

// Writes the gathered kinds in place of the crawl's rows of those kinds and
// of the kinds earlier imports wrote; the live read's other kinds (`live`)
// stay, and its words stay in front of the import's.
std::string apply_source(sql::Db& db, const std::string& src, const Gathered& g,
                         const std::string& host, const std::set<std::string>& live) {
  const std::set<std::string> written = g.kind_names();
  const std::set<std::string> beside = less(live, written);
  std::set<std::string> gone = less(imported_kinds(db, src), beside);
  gone.insert(written.begin(), written.end());
  drop_rows(db, src, gone);
  insert_rows(db, src, g);
  std::string note = note_of(src, g);
  const bool pages = src == "gsc" && written.count("page");
  if (pages || (src == "gsc" && beside.empty())) {
    put(db, "gsc_days", g.days ? std::to_string(*g.days) : std::string(kDefaultGscDays));
    db.execute("DELETE FROM settings WHERE key = 'source_gsc_capped'");
    auto page = std::find_if(g.kinds.begin(), g.kinds.end(),
                             [](const auto& k) { return k.first == "page"; });
    if (page != g.kinds.end() && page->second.size() == kGscCap) {
      put(db, "source_gsc_capped", "1");
      note += "; the export stops at Search Console's 1,000 rows";
    }
  }
  // A live read that failed stays said in front of the import, and what
  // neither gives is missing for its failure.
  const std::string failure = read_failure(db, src);
  std::string failed = missing_parts(src, g, !failure.empty());
  if (!beside.empty()) {
    std::string said = live_words(src, setting(db, "source_" + src));
    if (!said.empty()) note = said + "; " + note;
    failed = still_missing(db, src, g);
  } else if (!failure.empty()) {
    note = failure + "; " + note;
  }
  put(db, "source_" + src, note);
  put(db, "source_" + src + "_file", joined(g.files, ", "));
  put(db, "source_" + src + "_failed", failed);
  put(db, imported_key(src), joined(std::vector<std::string>(written.begin(), written.end()), ","));
  // The site's kept Search Console months go back in beside the imported rows.
  if (src == "gsc") gsc::archive_months(db, host);
  return note;
}

// Every kind the source's imports hold was read live on this crawl: the
// live rows and words stay, and what earlier imports wrote leaves.
void leave_to_live(sql::Db& db, const std::string& src, const std::set<std::string>& live) {
  drop_rows(db, src, less(imported_kinds(db, src), live));
  unset(db, "source_" + src + "_file");
  unset(db, imported_key(src));
}

}  // namespace

Json apply(const std::string& run, const std::vector<std::string>& skip,
           const std::optional<std::vector<std::string>>& only, bool beside_live) {
  std::string start = run_start(run);
  // The site, port and all: another port's imports and months are another site's.
  std::string host = site_of(start).address();
  Json descriptions = kept(host);
  fs::path site = kept_dir(host);
  sql::Db db(fs::path(run) / "crawl.sqlite", {.busy_timeout = kBusySeconds, .create = false});
  ready_source_rows(db);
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
    const std::set<std::string> live = live_kinds(db, src);
    if (imports.empty()) {
      if (!setting(db, "source_" + src + "_file").empty() || !imported_kinds(db, src).empty()) {
        take_out(db, src, live);
        result[src] = "removed";
      }
      continue;
    }
    Gathered g = gather(src, imports, site, start);
    if (beside_live && !g.kinds.empty()) {
      g.leave(live);
      if (g.kinds.empty()) {
        leave_to_live(db, src, live);
        result[src] = std::string(LIVE_READ_KEPT);
        continue;
      }
    }
    result[src] = apply_source(db, src, g, host, live);
    give_back_memory();  // a source's rows go before the next one's are read
  }
  db.commit();
  return result;
}

}  // namespace zelto::dataimport
