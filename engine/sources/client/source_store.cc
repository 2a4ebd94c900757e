#include "source_store.h"

#include <algorithm>

#include "core/clock.h"
#include "core/errors.h"
#include "folders/secrets/secrets.h"

namespace zelto::sources {

namespace {

bool has_fetched_at(sql::Db& db) {
  auto columns = db.columns("source_rows");
  return std::find(columns.begin(), columns.end(), "fetched_at") != columns.end();
}

}  // namespace

bool is_set(const Json& v) {
  if (v.is_null() || v.is_discarded()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  return !v.empty();
}

void put(sql::Db& db, std::string_view source, std::string_view kind, std::string_view key,
         const Json& data) {
  std::string text = dumps(data);
  // The five-column statement fails to prepare on a table without
  // fetched_at, before anything is stored; then the row goes in untimed.
  try {
    db.execute("INSERT INTO source_rows VALUES(?,?,?,?,?)", {source, kind, key, text, now()});
  } catch (const sql::DbError&) {
    if (has_fetched_at(db)) throw;
    db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES(?,?,?,?)",
               {source, kind, key, text});
  }
}

void setting(sql::Db& db, std::string_view k, std::string_view v) {
  db.execute("INSERT OR REPLACE INTO settings VALUES(?, ?)", {k, v});
}

std::string site_of(sql::Db& db) {
  for (const auto& row : db.query("SELECT key, value FROM settings")) {
    if (row[0].as_text() == "start") return row[1].as_text();
  }
  throw Error(
      "This crawl has no start address (the setting \"start\" is missing), so no outside data "
      "can be read for it; crawl the site again.");
}

std::optional<std::string> keychain(std::string_view item) {
  return secrets::secret_get(item);
}

void keychain_write(std::string_view item, std::string_view label, std::string_view value) {
  secrets::secret_set(item, value, label);
}

void keychain_delete(std::string_view item) {
  secrets::secret_delete(item);
}

}  // namespace zelto::sources
