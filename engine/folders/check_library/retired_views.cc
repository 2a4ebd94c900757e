/*
 * Shadows stored tables with temporary views that filter out the library's retired ids.
 * hide_retired leaves early when there are no retired ids or none occurs in the searched tables;
 * otherwise it lays a view for each of the three tables that exists. SQLite looks up an
 * unqualified name among temporary objects first, so later queries on this connection meet the
 * view, while main. still reaches the stored table.
 */
#include "retired_views.h"

#include <set>
#include <string>
#include <vector>

namespace zelto::library {
namespace {

// In name order, which is also the order of the presence test and the views.
constexpr const char* kTables[] = {"checks_run", "findings", "tickets"};

// Doubles each single quote, as SQL text literals need: a'b becomes 'a''b'.
std::string quoted(const std::string& id) {
  std::string out = "'";
  for (char ch : id) {
    if (ch == '\'') out += '\'';
    out += ch;
  }
  return out + "'";
}

bool holds_retired(sql::Db& db, const std::set<std::string>& tables,
                   const std::set<std::string>& ids) {
  std::string placeholders;
  sql::Params params;
  for (const std::string& id : ids) {
    placeholders += placeholders.empty() ? "?" : ",?";
    params.emplace_back(id);
  }
  for (const char* table : {"checks_run", "tickets"}) {
    if (!tables.count(table)) continue;
    std::string sql = std::string("SELECT 1 FROM main.") + table + " WHERE check_id IN (" +
                      placeholders + ") LIMIT 1";
    if (db.query_one(sql, params)) return true;
  }
  return false;
}

}  // namespace

sql::Db& hide_retired(sql::Db& db, const Library& lib) {
  const std::set<std::string>& ids = lib.retired_ids();  // ascending order
  if (ids.empty()) return db;
  std::set<std::string> tables;
  // clang-format off
  for (const sql::Row& row : db.query("SELECT name FROM main.sqlite_master WHERE type='table' AND name IN ('findings', 'checks_run', 'tickets')"))
    // clang-format on
    tables.insert(row[0].as_text());
  if (!holds_retired(db, tables, ids)) return db;
  // Literals instead of bound parameters, since SQLite allows none in a view's definition.
  std::string literals;
  for (const std::string& id : ids) literals += (literals.empty() ? "" : ",") + quoted(id);
  for (const char* table : kTables) {
    if (!tables.count(table)) continue;
    // Without main. the view would select from itself.
    db.execute(std::string("CREATE TEMP VIEW IF NOT EXISTS ") + table + " AS SELECT * FROM main." +
               table + " WHERE check_id NOT IN (" + literals + ")");
  }
  return db;
}

}  // namespace zelto::library
