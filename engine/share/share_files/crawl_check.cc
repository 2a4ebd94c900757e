// An incoming crawl database is opened read-only, with SQLite's defensive
// settings, and must pass quick_check and hold only tables and indexes: a
// trigger or a view would run the sender's SQL the first time this
// computer writes or reads the crawl, and a virtual table loads code.
#include <sqlite3.h>

#include <fstream>

#include "core/sqlite.h"
#include "share_files.h"

namespace zelto::share {

bool sound_crawl_db(const fs::path& db, std::string& why) {
  why = "its crawl database is not an SQLite database";
  std::string head(16, '\0');
  {
    std::ifstream in(db, std::ios::binary);
    in.read(head.data(), 16);
    if (in.gcount() != 16 || head != std::string("SQLite format 3\0", 16)) return false;
  }
  try {
    sql::Db d(db, {.read_only = true, .create = false});
    sqlite3_db_config(d.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(d.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    for (const sql::Row& r : d.query("SELECT type, name, COALESCE(sql, '') FROM sqlite_schema")) {
      const std::string type = r[0].as_text(), sql_text = r[2].as_text();
      if (type != "table" && type != "index") {
        why = "its crawl database holds a " + type + " (" + r[1].as_text() +
              "), which a crawl never has";
        return false;
      }
      if (type == "table" && sql_text.size() >= 20 &&
          sqlite3_strnicmp(sql_text.c_str(), "CREATE VIRTUAL TABLE", 20) == 0) {
        why = "its crawl database holds a virtual table (" + r[1].as_text() +
              "), which a crawl never has";
        return false;
      }
    }
    if (d.scalar("PRAGMA quick_check").as_text() != "ok") {
      why = "its crawl database is damaged";
      return false;
    }
    if (!d.has_table("settings") || !d.has_table("urls")) {
      why = "its crawl database lacks the tables of a crawl";
      return false;
    }
  } catch (const std::exception&) {
    why = "its crawl database cannot be read";
    return false;
  }
  return true;
}

}  // namespace zelto::share
