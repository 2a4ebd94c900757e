/*
 * Wraps one SQLite connection with a statement cache, implicit transactions and a thread check.
 * Single statements funnel through step_all, which prepares, binds, opens a transaction when data
 * will change, and steps; execute, each, query, query_one and scalar are layers over it. Rows are
 * copied into Value objects, so they outlive their statement. SQLite's autocommit flag is the only
 * record of an open transaction, and begin_if_needed, commit, rollback, script and close all
 * consult it.
 */
#include "core/sqlite.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

namespace zelto::sql {

namespace {

// Atomic because a read-only open on one thread may load it while another thread sets it; null
// means no check.
std::atomic<WriterCheck> g_writer_check{nullptr};

// Whether a rollback journal with something in it lies beside the database.
bool journal_beside(const std::filesystem::path& path) {
  std::error_code ec;
  // A missing journal sets ec and counts as none. A non-empty one may still belong to a live
  // writer, so the caller also needs first_read's answer.
  const auto size = std::filesystem::file_size(path.string() + "-journal", ec);
  return !ec && size > 0;
}

// A read of the database's first page, where SQLite looks for a hot
// journal: its result code.
int first_read(sqlite3* db) {
  return sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
}

// True for statements that open a transaction when none is open.
bool opens_transaction(std::string_view sql) {
  // Only the first keyword after white space and comments counts: "-- note", a newline and "insert
  // into t" give INSERT. A statement that starts with WITH gives WITH and opens nothing.
  std::size_t i = 0;
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      auto nl = sql.find('\n', i);
      i = nl == std::string_view::npos ? sql.size() : nl + 1;
    } else if (sql.substr(i, 2) == "/*") {
      auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  std::string word;
  while (i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])))
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++]))));
  return word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "REPLACE";
}

// Copies each value out, since SQLite's text and blob pointers die at the next step or reset.
// Lengths come from SQLite, so embedded NUL bytes survive.
Row read_row(sqlite3_stmt* stmt) {
  int n = sqlite3_column_count(stmt);
  Row row;
  row.reserve(n);
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER:
        row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, i)));
        break;
      case SQLITE_FLOAT:
        row.emplace_back(sqlite3_column_double(stmt, i));
        break;
      case SQLITE_TEXT:
        row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                     sqlite3_column_bytes(stmt, i)));
        break;
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt, i);
        int len = sqlite3_column_bytes(stmt, i);
        // SQLite returns a null pointer for a zero-length blob, and std::string must not be built
        // from null.
        row.emplace_back(Blob{std::string(static_cast<const char*>(p ? p : ""), len)});
        break;
      }
      default:
        // NULL still takes a place, so indexes in the row match the column numbers.
        row.emplace_back();
    }
  }
  return row;
}

// Finalizes a statement that is not in the cache, resets a cached one.
struct StmtGuard {
  sqlite3_stmt* stmt;
  bool owned;
  ~StmtGuard() {
    if (owned) {
      sqlite3_finalize(stmt);
    } else {
      sqlite3_reset(stmt);
      sqlite3_clear_bindings(stmt);
    }
  }
};

}  // namespace

std::int64_t Value::as_int() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (auto* d = std::get_if<double>(&v_)) {
    // Out of range (or NaN) has no integer value; casting it would be undefined.
    if (!(*d > -9.2e18 && *d < 9.2e18)) return 0;
    // The cast cuts toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<std::int64_t>(*d);
  }
  // Reads leading digits only: "12abc" gives 12 and "abc" gives 0.
  if (auto* s = std::get_if<std::string>(&v_)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

double Value::as_real() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v_)) return *d;
  if (auto* s = std::get_if<std::string>(&v_)) return std::strtod(s->c_str(), nullptr);
  return 0;
}

std::string Value::as_text() const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  if (auto* b = std::get_if<Blob>(&v_)) return b->bytes;
  if (auto* i = std::get_if<std::int64_t>(&v_)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v_)) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  return "";
}

std::optional<std::string> Value::maybe_text() const {
  // Only NULL becomes nullopt; an empty string is still a value. In maybe_int, likewise, text
  // without digits gives 0, not nullopt.
  if (is_null()) return std::nullopt;
  return as_text();
}

std::optional<std::int64_t> Value::maybe_int() const {
  if (is_null()) return std::nullopt;
  return as_int();
}

std::string file_uri(const std::filesystem::path& path, std::string_view query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string abs = std::filesystem::absolute(path).string();
  std::string uri = "file:";
  // Works byte by byte, so "/runs/a?b" becomes "file:/runs/a%3Fb": "?" is 0x3F, its high half 3
  // and its low half F. Unescaped, the "?" would start the query and SQLite would open "/runs/a".
  // The query argument itself is appended as given.
  for (unsigned char c : abs) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  if (!query.empty()) uri += "?" + std::string(query);
  return uri;
}

Db::Db(const std::filesystem::path& path, OpenOptions options)
    : path_(path), options_(options), owner_(std::this_thread::get_id()) {
  // NOMUTEX turns off SQLite's own locking of the connection, which is why check_thread guards its
  // use. With any_thread set, callers must keep two threads from using it at once.
  int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  std::string query;
  if (options.read_only) {
    flags |= SQLITE_OPEN_READONLY;
    query = "mode=ro";
  } else {
    flags |= SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
  }
  int rc = sqlite3_open_v2(file_uri(path, query).c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; its message must be copied
    // before the handle is closed.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    throw DbError("The database " + path.string() + " could not be opened: " + message + ".", rc);
  }
  sqlite3_busy_timeout(db_, static_cast<int>(options.busy_timeout * 1000));
  // Must come before the journal check: SQLITE_READONLY_ROLLBACK is an extended code, and without
  // this first_read would see plain SQLITE_READONLY.
  sqlite3_extended_result_codes(db_, 1);
  if (options.read_only) roll_back_left_journal();
}

void set_writer_check(WriterCheck check) {
  g_writer_check.store(check);
}

void Db::roll_back_left_journal() {
  if (!journal_beside(path_) || first_read(db_) != SQLITE_READONLY_ROLLBACK) return;
  const WriterCheck check = g_writer_check.load();
  const std::string held = check ? check(path_) : std::string();
  if (!held.empty()) {
    // Called from the constructor, whose throw skips the destructor, so the handle has to be
    // closed here.
    close();
    throw DbError(held, SQLITE_BUSY);
  }
  try {
    // Not read-only, so this open does not come back into this function; create is off, so a
    // database that has vanished is not replaced by an empty one. The read that follows makes
    // SQLite roll the journal back.
    Db writer(path_, {.busy_timeout = options_.busy_timeout, .create = false});
    writer.scalar("PRAGMA schema_version");
  } catch (const DbError& e) {
    close();
    throw DbError("The database " + path_.string() +
                      " could not be opened: a program killed while writing it left its "
                      "journal " +
                      path_.string() + "-journal, which cannot be rolled back here (" +
                      sqlite3_errstr(e.code()) + ").",
                  e.code());
  }
}

Db::~Db() {
  close();
}

Db::Db(Db&& other) noexcept
    : db_(other.db_),
      path_(std::move(other.path_)),
      options_(other.options_),
      owner_(other.owner_),
      cache_(std::move(other.cache_)) {
  other.db_ = nullptr;
  other.cache_.clear();
}

Db& Db::operator=(Db&& other) noexcept {
  if (this != &other) {
    // Rolls back whatever this connection had not committed before it takes over the other one.
    close();
    db_ = other.db_;
    path_ = std::move(other.path_);
    options_ = other.options_;
    owner_ = other.owner_;
    cache_ = std::move(other.cache_);
    other.db_ = nullptr;
    other.cache_.clear();
  }
  return *this;
}

void Db::close() {
  if (!db_) return;
  // Statements go first, because sqlite3_close_v2 keeps a connection alive until its last
  // statement is finalized. A second close, or one on a moved-from object, returns above.
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  cache_.clear();
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void Db::check_thread() const {
  if (!db_) throw DbError("The database " + path_.string() + " was used after it was closed.", 0);
  if (!options_.any_thread && std::this_thread::get_id() != owner_) {
    throw DbError("The database " + path_.string() +
                      " was used from a thread other than the one that opened it.",
                  SQLITE_MISUSE);
  }
}

void Db::fail(std::string_view what, int code) const {
  // sqlite3_errmsg describes the latest call on the connection, so this must run before any other
  // call on it.
  throw DbError("The database " + path_.string() + " refused " + std::string(what) + ": " +
                    sqlite3_errmsg(db_) + ".",
                code);
}

sqlite3_stmt* Db::prepare(std::string_view sql) {
  auto it = cache_.find(sql);
  // A busy cached statement is one still being stepped, as when a callback of each runs the same
  // SQL again. That inner run gets a fresh statement, which is not cached because the key is
  // taken.
  if (it != cache_.end() && !sqlite3_stmt_busy(it->second)) return it->second;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) fail("the statement \"" + std::string(sql) + "\"", rc);
  if (it == cache_.end()) cache_.emplace(std::string(sql), stmt);
  return stmt;
}

sqlite3_stmt* Db::kept_statement(std::string_view sql) {
  check_thread();
  // Refused here because prepare would return an uncached statement that nobody finalizes. The
  // cache is shared with step_all: running the same SQL through execute or query resets this
  // statement and clears its bindings. Stepping it directly also bypasses begin_if_needed, so it
  // opens no transaction by itself.
  if (auto it = cache_.find(sql); it != cache_.end() && sqlite3_stmt_busy(it->second)) {
    throw DbError("The statement \"" + std::string(sql) +
                      "\" is still running and cannot be started again before it ends.",
                  SQLITE_MISUSE);
  }
  return prepare(sql);
}

void Db::bind(sqlite3_stmt* stmt, const Params& params, std::string_view sql) {
  // SQLite treats unbound parameters as NULL, so too few values would otherwise pass unnoticed.
  if (static_cast<int>(params.size()) != sqlite3_bind_parameter_count(stmt)) {
    throw DbError("The statement \"" + std::string(sql) + "\" takes " +
                      std::to_string(sqlite3_bind_parameter_count(stmt)) + " values but " +
                      std::to_string(params.size()) + " were given.",
                  SQLITE_RANGE);
  }
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1.
    int at = static_cast<int>(i + 1);
    const auto& v = params[i].raw();
    int rc = SQLITE_OK;
    if (auto* n = std::get_if<std::int64_t>(&v)) {
      rc = sqlite3_bind_int64(stmt, at, *n);
    } else if (auto* d = std::get_if<double>(&v)) {
      rc = sqlite3_bind_double(stmt, at, *d);
    } else if (auto* s = std::get_if<std::string>(&v)) {
      // Read in place: the values outlive every step, and the statement's
      // bindings are cleared (or it is finalized) before they go.
      rc = sqlite3_bind_text64(stmt, at, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
    } else if (auto* b = std::get_if<Blob>(&v)) {
      rc = sqlite3_bind_blob64(stmt, at, b->bytes.data(), b->bytes.size(), SQLITE_STATIC);
    } else {
      rc = sqlite3_bind_null(stmt, at);
    }
    if (rc != SQLITE_OK) fail("a value for \"" + std::string(sql) + "\"", rc);
  }
}

void Db::begin_if_needed(sqlite3_stmt* stmt) {
  if (sqlite3_get_autocommit(db_) && opens_transaction(sqlite3_sql(stmt))) {
    int rc = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail("to begin a transaction", rc);
  }
}

void Db::script(std::string_view sql) {
  check_thread();
  // A BEGIN inside the script would fail if a transaction were still open.
  if (!sqlite3_get_autocommit(db_)) commit();
  // sqlite3_exec needs a terminating NUL, which a string_view does not promise.
  std::string text(sql);
  char* error = nullptr;
  int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DbError("The database " + path_.string() + " refused a script: " + message + ".", rc);
  }
}

void Db::step_all(std::string_view sql, const Params& params,
                  const std::function<bool(sqlite3_stmt*)>& on_row) {
  check_thread();
  sqlite3_stmt* stmt = prepare(sql);
  auto cached = cache_.find(sql);
  // A statement that is not the cached one for this SQL is owned by this call and finalized. The
  // guard also runs when bind, a step or the callback throws.
  StmtGuard guard{stmt, cached == cache_.end() || cached->second != stmt};
  // Bound before the transaction begins, so a wrong number of values does not leave one open.
  bind(stmt, params, sql);
  begin_if_needed(stmt);
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (!on_row(stmt)) return;
  }
  if (rc != SQLITE_DONE) fail("the statement \"" + std::string(sql) + "\"", rc);
}

std::int64_t Db::execute(std::string_view sql, const Params& params) {
  step_all(sql, params, [](sqlite3_stmt*) { return true; });
  return sqlite3_changes64(db_);
}

void Db::execute_many(std::string_view sql, const std::vector<Params>& rows) {
  // The cache lets every row reuse one prepared statement. If a row fails, the rows before it stay
  // in the open transaction, and the caller chooses between commit and rollback.
  for (const auto& p : rows) execute(sql, p);
}

void Db::each(std::string_view sql, const Params& params,
              const std::function<bool(const Row&)>& fn) {
  step_all(sql, params, [&](sqlite3_stmt* stmt) { return fn(read_row(stmt)); });
}

std::vector<Row> Db::query(std::string_view sql, const Params& params) {
  std::vector<Row> rows;
  each(sql, params, [&](const Row& r) {
    rows.push_back(r);
    return true;
  });
  return rows;
}

std::optional<Row> Db::query_one(std::string_view sql, const Params& params) {
  std::optional<Row> out;
  each(sql, params, [&](const Row& r) {
    out = r;
    // Stops after the first row; the guard in step_all then resets the statement, ending its read.
    return false;
  });
  return out;
}

Value Db::scalar(std::string_view sql, const Params& params) {
  auto row = query_one(sql, params);
  if (!row || row->empty()) return {};
  return (*row)[0];
}

void Db::commit() {
  check_thread();
  if (sqlite3_get_autocommit(db_)) return;
  int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail("to commit", rc);
}

void Db::rollback() {
  check_thread();
  // SQLite rolls back by itself after some errors, and a ROLLBACK with no transaction open would
  // fail.
  if (sqlite3_get_autocommit(db_)) return;
  int rc = sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail("to roll back", rc);
}

bool Db::in_transaction() const {
  return db_ && !sqlite3_get_autocommit(db_);
}

std::int64_t Db::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(db_);
}

std::vector<std::string> Db::columns(std::string_view table) {
  std::vector<std::string> names;
  std::string quoted = "\"";
  for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  each("PRAGMA table_info(" + quoted + ")", {}, [&](const Row& r) {
    // Column 1 of table_info is the name; an unknown table yields no rows and so an empty list.
    names.push_back(r.at(1).as_text());
    return true;
  });
  return names;
}

bool Db::has_table(std::string_view table) {
  // Views do not count, and the name must match the stored case.
  return query_one("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?",
                   {std::string(table)})
      .has_value();
}

}  // namespace zelto::sql
