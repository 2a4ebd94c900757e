/*
 * Writes what a source's read brings into the crawl database and records how that read ended. Rows
 * go to source_rows, while status lines, failures and part outcomes are settings whose keys are
 * built from the source's name. Replacing puts a savepoint around a read, and every write on that
 * connection after it, settings included, is taken back by undo(). A failure line that should last
 * is therefore written after undo(), not before.
 */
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

// Text counts by emptiness alone, so "0" and "false" are set, while the number 0 and the boolean
// false are not.
bool is_set(const Json& v) {
  if (v.is_null() || v.is_discarded()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get_ref<const std::string&>().empty();
  return !v.empty();
}

// SCHEMA puts no unique constraint on source_rows, so a second call with the same source, kind and
// key adds a row and replaces none.
void put(sql::Db& db, std::string_view source, std::string_view kind, std::string_view key,
         const Json& data) {
  std::string text = dumps(data);
  // The five-column statement fails to prepare on a table without
  // fetched_at, before anything is stored; then the row goes in untimed.
  try {
    db.execute("INSERT INTO source_rows VALUES(?,?,?,?,?)", {source, kind, key, text, now()});
  } catch (const sql::DbError&) {
    // With the column present the insert failed for some other reason, so the error goes on to the
    // caller.
    if (has_fetched_at(db)) throw;
    db.execute("INSERT INTO source_rows(source, kind, key, data) VALUES(?,?,?,?)",
               {source, kind, key, text});
  }
}

void setting(sql::Db& db, std::string_view k, std::string_view v) {
  // OR REPLACE acts through a uniqueness constraint on the key; without one, each call would add
  // another row.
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

Replacing::Replacing(sql::Db& db, std::string_view name) : db_(db), name_(name) {
  // Inside the command's one transaction, so releasing it commits nothing.
  if (!db_.in_transaction()) db_.execute("BEGIN");
  // A savepoint's name cannot be a bound parameter, so it is joined into the SQL and has to be a
  // plain identifier.
  db_.execute("SAVEPOINT " + name_);
}

// An exception that leaves the read also ends here, and the changes made so far then stay in the
// transaction unless undo() ran first.
Replacing::~Replacing() {
  if (!open_) return;
  try {
    keep();
  } catch (const std::exception&) {
    // A connection already committed has no savepoint left to release.
  }
}

void Replacing::undo() {
  if (!open_) return;
  // Cleared before the statements run, so if one throws, the destructor does not try to release
  // the savepoint again.
  open_ = false;
  db_.execute("ROLLBACK TO " + name_);
  // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack; RELEASE takes it
  // off.
  db_.execute("RELEASE " + name_);
}

void Replacing::keep() {
  if (!open_) return;
  open_ = false;
  db_.execute("RELEASE " + name_);
}

std::int64_t rows_held(sql::Db& db, std::string_view source, std::string_view kind) {
  if (!db.has_table("source_rows")) return 0;
  if (kind.empty()) {
    return db.scalar("SELECT count(*) FROM source_rows WHERE source=?", {source}).as_int();
  }
  return db.scalar("SELECT count(*) FROM source_rows WHERE source=? AND kind=?", {source, kind})
      .as_int();
}

std::int64_t read_rows_held(sql::Db& db, std::string_view source, std::string_view kind) {
  if (!db.has_table("source_rows")) return 0;
  const std::vector<std::string> columns = db.columns("source_rows");
  // The query below names fetched_at and would fail on such a table, so all its rows count.
  if (std::find(columns.begin(), columns.end(), "fetched_at") == columns.end())
    return rows_held(db, source, kind);
  // The kind is bound twice: when it is empty the first test holds for every row, otherwise the
  // second one filters.
  return db
      .scalar(
          "SELECT count(*) FROM source_rows WHERE source=? AND fetched_at IS NOT NULL AND "
          "(?='' OR kind=?)",
          {source, kind, kind})
      .as_int();
}

std::string failed_read(sql::Db& db, std::string_view source, const std::string& happened) {
  // Counts the table as it stands now, so undo() comes before this call; otherwise the failed
  // read's own new rows would count as kept.
  std::int64_t kept = read_rows_held(db, source);
  // The source is connected: its read failed, which "not connected" would hide.
  if (kept == 0) return "the read failed: " + happened;
  return "the last read failed: " + happened + " (the " + std::to_string(kept) +
         " rows of the earlier read are kept, and the checks use them)";
}

std::string failure_key(std::string_view source) {
  return "source_" + std::string(source) + "_read_failed";
}

void read_failed(sql::Db& db, std::string_view source, const std::string& line) {
  setting(db, "source_" + std::string(source), line);
  setting(db, failure_key(source), line);
}

// Only the failure key goes; the source's own status line stays until it is written again.
void forget_failure(sql::Db& db, std::string_view source) {
  db.execute("DELETE FROM settings WHERE key=?", {failure_key(source)});
}

std::string parts_key(std::string_view source) {
  return "source_" + std::string(source) + "_parts";
}

Json part_outcomes(sql::Db& db, std::string_view source) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {parts_key(source)});
  if (!row || (*row)[0].is_null()) return Json::object();
  // A setting another writer damaged is no outcome: the part is read again.
  try {
    Json parts = loads((*row)[0].as_text());
    return parts.is_object() ? parts : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

// Reads the whole object, changes one member and writes it all back. If the stored text was
// damaged, it starts from an empty object and keeps this part alone.
void part_outcome(sql::Db& db, std::string_view source, std::string_view part,
                  std::string_view name, std::string_view outcome, const std::string& reason) {
  Json parts = part_outcomes(db, source);
  Json& p = parts[std::string(part)];
  // Assigning a fresh object drops the reason of an earlier outcome, so a part that failed and is
  // then read whole shows none.
  p = Json{{"name", name}, {"outcome", outcome}};
  if (!reason.empty()) p["reason"] = reason;
  setting(db, parts_key(source), dumps(parts));
}

void forget_parts(sql::Db& db, std::string_view source) {
  db.execute("DELETE FROM settings WHERE key=?", {parts_key(source)});
}

// An outcome that is no object, or lacks the member, compares as null and counts as not failed.
bool part_failed(const Json& outcome) {
  const Json o = outcome.is_object() ? outcome.value("outcome", Json()) : Json();
  return o == part::FAILED || o == part::KEPT;
}

std::optional<std::string> keychain(std::string_view item) {
  return secrets::secret_get(item);
}

void keychain_write(std::string_view item, std::string_view label, std::string_view value) {
  // The store takes the value before the label, the reverse of this function; both are text, so a
  // swap would still compile and save the label as the secret.
  secrets::secret_set(item, value, label);
}

void keychain_delete(std::string_view item) {
  secrets::secret_delete(item);
}

}  // namespace zelto::sources
