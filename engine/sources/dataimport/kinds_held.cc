/*
 * Tells a source's live kinds from its imported ones by two marks in the crawl database: a fetch
 * time on the row, and a comma list in the settings. Once its key exists, that list decides what
 * was imported; without it, the stored kinds minus the live ones do. The lookups test for the
 * table, and where needed the column, so a crawl lacking them gives an empty set.
 */
#include "kinds_held.h"

#include <algorithm>

#include "sources/bing/bing.h"

namespace zelto::dataimport {

namespace {

constexpr std::string_view kImportedWords = "imported from ";
constexpr std::string_view kAddedWords = "; imported from ";
// Search Console's months come from the site's own archive, put back by
// every apply: no read of this crawl.
constexpr std::string_view kArchiveKind = "page_month";

bool has_fetch_time(sql::Db& db) {
  auto columns = db.columns("source_rows");
  return std::find(columns.begin(), columns.end(), "fetched_at") != columns.end();
}

std::set<std::string> kinds_where(sql::Db& db, const std::string& source,
                                  std::string_view condition) {
  std::set<std::string> out;
  if (!db.has_table("source_rows")) return out;
  // The condition is joined to the SQL as it stands, so callers pass fixed text opening with a
  // space; the source is a bound value.
  db.each("SELECT DISTINCT kind FROM source_rows WHERE source = ?" + std::string(condition),
          {source}, [&](const sql::Row& row) {
            out.insert(row[0].as_text());
            return true;
          });
  return out;
}

std::string setting_of(sql::Db& db, const std::string& key) {
  auto row = db.query_one("SELECT value FROM settings WHERE key = ?", {key});
  return row && !(*row)[0].is_null() ? (*row)[0].as_text() : "";
}

}  // namespace

void ready_source_rows(sql::Db& db) {
  db.script(
      "CREATE TABLE IF NOT EXISTS source_rows (source TEXT, kind TEXT, key TEXT, data TEXT, "
      "fetched_at REAL)");
  // CREATE IF NOT EXISTS leaves an existing table as it is, so the column is added separately;
  // rows already there get NULL and do not count as live.
  if (!has_fetch_time(db)) db.script("ALTER TABLE source_rows ADD COLUMN fetched_at REAL");
}

std::set<std::string> live_kinds(sql::Db& db, const std::string& source) {
  if (!db.has_table("source_rows") || !has_fetch_time(db)) return {};
  std::set<std::string> out = kinds_where(db, source, " AND fetched_at IS NOT NULL");
  out.erase(std::string(kArchiveKind));
  return out;
}

std::string imported_key(const std::string& source) {
  return "source_" + source + "_imported";
}

std::set<std::string> imported_kinds(sql::Db& db, const std::string& source) {
  // The key's presence decides, not its value: an empty list means no imported kinds and does not
  // fall through to the guess below.
  if (db.query_one("SELECT 1 FROM settings WHERE key = ?", {imported_key(source)})) {
    std::set<std::string> out;
    for (std::string& kind : comma_items(setting_of(db, imported_key(source)))) {
      out.insert(std::move(kind));
    }
    return out;
  }
  if (setting_of(db, "source_" + source + "_file").empty()) return {};
  std::set<std::string> out = kinds_where(db, source, "");
  for (const std::string& kind : live_kinds(db, source)) out.erase(kind);
  return out;
}

void drop_kinds(sql::Db& db, const std::string& source, const std::set<std::string>& kinds) {
  // No table check here: source_rows must exist unless the set is empty.
  for (const std::string& kind : kinds) {
    db.execute("DELETE FROM source_rows WHERE source = ? AND kind = ?", {source, kind});
  }
}

std::string live_words(const std::string& source, const std::string& said) {
  if (said.starts_with(kImportedWords)) return "";
  std::string out = said.substr(0, said.find(kAddedWords));
  return source == "bing" ? bing::without_ai_exports(out) : out;
}

std::vector<std::string> comma_items(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t from = 0; from <= text.size();) {
    // With no comma left, min turns npos into the text's size, which ends the loop; npos + 1 would
    // wrap to 0 and start over. "a,,b" gives "a" and "b".
    std::size_t comma = std::min(text.find(',', from), text.size());
    if (comma > from) out.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return out;
}

}  // namespace zelto::dataimport
