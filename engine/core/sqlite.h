// SQLite connections with the transaction rules every crawl database user
// relies on:
//  - the first INSERT, UPDATE, DELETE or REPLACE opens a deferred
//    transaction (a plain BEGIN) that stays open until commit() or
//    rollback(); other statements open none;
//  - script() commits any open transaction, then runs its statements;
//  - a connection serves only the thread that opened it;
//  - what is not committed when the connection closes is rolled back.
// Paths are always opened through a properly encoded file: URI, so run
// folders holding "?", "#" or "%" open the right file.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "core/errors.h"

namespace zelto::sql {

struct Blob {
  std::string bytes;
};

// A bound parameter or a column value: NULL, integer, real, text or blob.
class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : v_(static_cast<std::int64_t>(v)) {}
  Value(long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(long long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
  Value(unsigned long v) : v_(static_cast<std::int64_t>(v)) {}
  Value(bool v) : v_(static_cast<std::int64_t>(v)) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(Blob v) : v_(std::move(v)) {}
  template <typename T>
  Value(const std::optional<T>& v) {
    if (v) *this = Value(*v);
  }

  bool is_null() const { return std::holds_alternative<std::monostate>(v_); }
  bool is_int() const { return std::holds_alternative<std::int64_t>(v_); }
  bool is_real() const { return std::holds_alternative<double>(v_); }
  bool is_text() const { return std::holds_alternative<std::string>(v_); }
  bool is_blob() const { return std::holds_alternative<Blob>(v_); }

  // Conversions as SQLite makes them: NULL gives 0 / "" ; text is parsed.
  std::int64_t as_int() const;
  double as_real() const;
  std::string as_text() const;  // a blob gives its bytes
  std::optional<std::string> maybe_text() const;
  std::optional<std::int64_t> maybe_int() const;

  const std::variant<std::monostate, std::int64_t, double, std::string, Blob>& raw() const {
    return v_;
  }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> v_;
};

using Row = std::vector<Value>;
using Params = std::vector<Value>;

// A database error, with SQLite's message and code.
class DbError : public Error {
 public:
  DbError(const std::string& message, int code) : Error(message), code_(code) {}
  int code() const { return code_; }
  bool busy() const { return (code_ & 0xff) == SQLITE_BUSY || (code_ & 0xff) == SQLITE_LOCKED; }

 private:
  int code_;
};

// A writer killed inside a transaction leaves a hot rollback journal
// ("<file>-journal") that SQLite rolls back only through a connection that
// may write: a read-only connection refuses every read of the database
// ("attempt to write a readonly database"). So a read-only open that finds
// one rolls it back first, through one read-write connection, as the next
// writer would; SQLite's file locks already keep that from touching the
// journal of a writer that is still alive. The writer check names a job
// still at work on the database all the same: "" when the journal may be
// rolled back now, else the sentence saying what holds the database (the
// open then fails with it, as busy). One per process; without one, SQLite's
// locks alone decide.
using WriterCheck = std::string (*)(const std::filesystem::path& db);
void set_writer_check(WriterCheck check);

struct OpenOptions {
  double busy_timeout = 5;  // seconds
  bool read_only = false;   // opens with mode=ro; rolls back a killed writer's journal first
  bool create = true;       // create the file when missing (never with read_only)
  bool any_thread = false;  // allow use from threads other than the opener
};

// The "file:" URI of a path, percent-encoded, with optional query.
std::string file_uri(const std::filesystem::path& path, std::string_view query = "");

class Db {
 public:
  explicit Db(const std::filesystem::path& path, OpenOptions options = {});
  ~Db();
  Db(Db&& other) noexcept;
  Db& operator=(Db&& other) noexcept;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Several statements; commits an open transaction first.
  void script(std::string_view sql);
  // One statement; returns the number of rows it changed.
  std::int64_t execute(std::string_view sql, const Params& params = {});
  // Runs one statement for every parameter set (one transaction stays open).
  void execute_many(std::string_view sql, const std::vector<Params>& rows);
  std::vector<Row> query(std::string_view sql, const Params& params = {});
  std::optional<Row> query_one(std::string_view sql, const Params& params = {});
  // The first column of the first row, or a NULL value.
  Value scalar(std::string_view sql, const Params& params = {});
  // Streams rows without keeping them; return false from fn to stop early.
  void each(std::string_view sql, const Params& params, const std::function<bool(const Row&)>& fn);

  // A statement prepared once and kept for the connection's life, for a
  // caller that binds and steps it itself many times (and resets it after
  // each step). Never finalize it.
  sqlite3_stmt* kept_statement(std::string_view sql);

  void commit();
  void rollback();
  bool in_transaction() const;
  std::int64_t last_insert_rowid() const;
  // The column names of a table, in order ("PRAGMA table_info").
  std::vector<std::string> columns(std::string_view table);
  bool has_table(std::string_view table);

  void close();  // rolls back what was not committed
  bool is_open() const { return db_ != nullptr; }
  sqlite3* handle() const { return db_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  sqlite3_stmt* prepare(std::string_view sql);
  // Runs one statement, calling on_row for each result row until it answers false.
  void step_all(std::string_view sql, const Params& params,
                const std::function<bool(sqlite3_stmt*)>& on_row);
  void bind(sqlite3_stmt* stmt, const Params& params, std::string_view sql);
  void begin_if_needed(sqlite3_stmt* stmt);
  void check_thread() const;
  [[noreturn]] void fail(std::string_view what, int code) const;
  // The hot journal a killed writer left, rolled back before a read-only
  // connection reads (see WriterCheck).
  void roll_back_left_journal();

  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
  OpenOptions options_;
  std::thread::id owner_;
  std::map<std::string, sqlite3_stmt*, std::less<>> cache_;
};

}  // namespace zelto::sql
