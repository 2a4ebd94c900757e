// Link rows written through one statement bound in place.
#include "store/link_rows.h"

#include <memory>
#include <string>

namespace zelto::crawl {
namespace {

constexpr std::string_view kInsertLink =
    "INSERT INTO links(src,dst,anchor,rel,pos) VALUES(?,?,?,?,?)";

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

[[noreturn]] void refused(sql::Db& db, int code) {
  throw sql::DbError("The crawl database " + db.path().string() +
                         " refused a link row: " + sqlite3_errmsg(db.handle()) + ".",
                     code);
}

Statement prepared(sql::Db& db) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db.handle(), kInsertLink.data(),
                                    static_cast<int>(kInsertLink.size()), 0, &stmt, nullptr);
  // Owned before rc is tested, so any statement that was made is finalized on every way out.
  Statement held(stmt, sqlite3_finalize);
  if (rc != SQLITE_OK) refused(db, rc);
  return held;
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
  // Reset before the code is tested: the next row can bind only to a reset statement. A reset
  // keeps the bindings, so src in slot 1 stays in place from row to row.
  sqlite3_reset(stmt);
  if (rc != SQLITE_DONE) refused(db, rc);
}

}  // namespace

// Opens a transaction when none is running and leaves it open, also when a row is refused; nothing
// here commits. The text of src and links must stay unchanged until the call returns, as SQLite
// reads it in place.
void keep_link_rows(sql::Db& db, std::string_view src, const std::vector<LinkRecord>& links) {
  if (links.empty()) return;
  if (!db.in_transaction()) db.execute("BEGIN");
  Statement stmt = prepared(db);
  bind_text(db, stmt.get(), 1, src);
  for (const LinkRecord& link : links) insert_one(db, stmt.get(), link);
}

}  // namespace zelto::crawl
