// Link rows written through one statement bound in place.
#include "store/link_rows.h"

#include <memory>
#include <string>

namespace zelto::crawl {
namespace {

constexpr std::string_view kInsertLink =
    "INSERT INTO links(src,dst,anchor,rel,pos) VALUES(?,?,?,?,?)";

[[noreturn]] void refused(sql::Db& db, int code) {
  throw sql::DbError("The crawl database " + db.path().string() +
                         " refused a link row: " + sqlite3_errmsg(db.handle()) + ".",
                     code);
}

// Binds text that outlives the step (SQLITE_STATIC: SQLite reads it in place).
void bind_text(sql::Db& db, sqlite3_stmt* stmt, int at, std::string_view text) {
  const int rc =
      sqlite3_bind_text64(stmt, at, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (rc != SQLITE_OK) refused(db, rc);
}

void insert_one(sql::Db& db, sqlite3_stmt* stmt, const LinkRecord& link) {
  bind_text(db, stmt, 2, link.target);
  bind_text(db, stmt, 3, link.anchor);
  bind_text(db, stmt, 4, link.rel);
  bind_text(db, stmt, 5, link.pos);
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) refused(db, rc);
}

}  // namespace

void keep_link_rows(sql::Db& db, std::string_view src, const std::vector<LinkRecord>& links) {
  if (links.empty()) return;
  if (!db.in_transaction()) db.execute("BEGIN");
  sqlite3_stmt* stmt = db.kept_statement(kInsertLink);
  bind_text(db, stmt, 1, src);
  for (const LinkRecord& link : links) insert_one(db, stmt, link);
  sqlite3_clear_bindings(stmt);  // the page's texts are not kept
}

}  // namespace zelto::crawl
