// Steps through a query's rows with the columns as views into SQLite's own
// buffers (valid until the next step), so that millions of rows allocate
// nothing. fn gets a `column(i)` callable answering a std::string_view (an
// empty one for NULL).
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "core/sqlite.h"

namespace zelto::sql {

template <class Fn>
void each_text_row(Db& db, const char* query, Fn fn) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), query, -1, &stmt, nullptr) != SQLITE_OK) {
    std::string why = sqlite3_errmsg(db.handle());
    sqlite3_finalize(stmt);
    throw DbError("The crawl database could not be read: " + why + ".", SQLITE_ERROR);
  }
  auto column = [&](int i) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return text ? std::string_view(text, sqlite3_column_bytes(stmt, i)) : std::string_view();
  };
  int rc;
  try {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) fn(column);
  } catch (...) {
    sqlite3_finalize(stmt);
    throw;
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) {
    throw DbError("The crawl database could not be read to its end.", rc);
  }
}

}  // namespace zelto::sql
