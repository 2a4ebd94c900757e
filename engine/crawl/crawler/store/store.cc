#include "store/store.h"

#include <algorithm>
#include <memory>

#include "common/crawl_options.h"
#include "core/clock.h"

namespace zelto::crawl {

// Beyond the tables every reader knows, two indexes keep the queue's cost
// independent of the crawl's size: next_batch reads the queued rows in
// order straight from an index instead of sorting the whole urls table.
// The index of links by target (links_dst) is made once the links are in
// (index_links): kept up while the crawl adds links in random order of
// target, it would rewrite most of its pages at every commit.
const std::string_view SCHEMA = R"(
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE IF NOT EXISTS urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, state TEXT, reason TEXT, tries INT DEFAULT 0);
CREATE TABLE IF NOT EXISTS responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms INT, redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT, canonical TEXT, robots TEXT, h1 TEXT, fetched_at REAL);
CREATE TABLE IF NOT EXISTS links(src TEXT, dst TEXT, anchor TEXT, rel TEXT);
CREATE TABLE IF NOT EXISTS resources(page TEXT, url TEXT);
CREATE TABLE IF NOT EXISTS bodies_raw(hash TEXT PRIMARY KEY, body BLOB);
CREATE TABLE IF NOT EXISTS ledger_events(ts REAL, url TEXT, state TEXT, reason TEXT);
CREATE TABLE IF NOT EXISTS rendered(url TEXT PRIMARY KEY, state TEXT, wait_mode TEXT, ms INT, console_errors INT, same_host_requests INT, third_party_requests INT, blocked_requests INT, body_hash TEXT, body BLOB, rendered_at REAL, final_url TEXT, asks TEXT, cookie_hosts TEXT, audit TEXT, ext_resources TEXT);
CREATE TABLE IF NOT EXISTS headers(url TEXT PRIMARY KEY, headers TEXT);
CREATE TABLE IF NOT EXISTS sitemaps(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, kind TEXT, n_urls INT, error TEXT, source TEXT);
CREATE TABLE IF NOT EXISTS sitemap_entries(sitemap TEXT, url TEXT);
CREATE TABLE IF NOT EXISTS sitemap_lastmod(sitemap TEXT, url TEXT, lastmod TEXT);
CREATE TABLE IF NOT EXISTS probes(url TEXT, status INT, redirect_to TEXT, purpose TEXT, content_type TEXT, body BLOB);
CREATE TABLE IF NOT EXISTS external(url TEXT PRIMARY KEY, status INT, final_url TEXT, final_status INT, hops INT, error TEXT, content_type TEXT, ms INT);
)";

namespace {

// A transaction is committed once it has been open this long or holds this
// many bytes of bodies: the crawl then writes each page of the database at
// most once in two seconds, however fast it fetches, and a kill loses at most
// this much work. (The indexes by address take each new row at a random
// place, so a commit rewrites a good part of them whatever it holds: commits
// twice as far apart send about a tenth fewer bytes to the disk.)
constexpr double kCommitSeconds = 2.0;
constexpr std::size_t kCommitBytes = 32u << 20;

// The page cache while the crawl runs (KiB, as SQLite's negative sizes
// count); the save sets a small one of its own (finish.cc).
constexpr std::string_view kCrawlCache = "PRAGMA cache_size=-65536";

// The write-ahead log: no disk sync at commits (a kill of the process loses
// nothing committed), copied into the database at the first commit that
// finds it holding 1,024 pages (4 MiB), and cut back to 64 MiB after each
// copy. The copy keeps the database file itself close behind the log: a
// crawl whose log is lost after a kill still holds its pages but the last
// few megabytes of them, where a copy only at the end would leave an empty
// file.
constexpr std::string_view kLogMode = R"(
PRAGMA synchronous=NORMAL;
PRAGMA wal_autocheckpoint=1024;
PRAGMA journal_size_limit=67108864;
)";

// Enters the write-ahead log. Another process in the middle of reading the
// database (past the connection's wait for it) keeps it in the rollback
// journal, with a sync at each commit: slower, never less safe.
void enter_log(sql::Db& db) {
  std::optional<sql::Row> mode;
  try {
    mode = db.query_one("PRAGMA journal_mode=WAL");
  } catch (const sql::DbError&) {
  }
  if (mode && (*mode)[0].as_text() == "wal") db.script(kLogMode);
}

constexpr std::string_view kLinksIndex = "CREATE INDEX IF NOT EXISTS links_dst ON links(dst)";

// Queue indexes: partial, so they hold only the queued rows and stay small
// however many URLs were fetched. Their keys match the ORDER BY of each
// next_batch query (rowid is implicit at the end of every index key).
constexpr std::string_view kQueueIndexes = R"(
CREATE INDEX IF NOT EXISTS urls_queue_pages ON urls(kind<>'html', depth) WHERE state='queued';
CREATE INDEX IF NOT EXISTS urls_queue_depth ON urls(depth) WHERE state='queued';
CREATE INDEX IF NOT EXISTS urls_queue_html ON urls(depth) WHERE state='queued' AND kind='html';
)";

// Live queue and state counts, kept in the connection's own temporary
// database (nothing is added to the crawl file): one row per kind (1 page,
// 0 other, 2 unknown), origin (1 from a sitemap) and state, seeded by one
// scan when the store opens and kept current by triggers on every insert,
// change and removal of a queue row, in the same transaction as the row.
constexpr std::string_view kLiveCounts = R"(
CREATE TEMP TABLE IF NOT EXISTS url_counts(html INT, sitemap INT, state TEXT, n INT, PRIMARY KEY(html, sitemap, state));
DELETE FROM temp.url_counts;
INSERT INTO temp.url_counts SELECT coalesce(kind='html',2), coalesce(discovered_from='sitemap',0), coalesce(state,''), count(*) FROM main.urls GROUP BY 1, 2, 3;
CREATE TEMP TRIGGER IF NOT EXISTS url_counts_insert AFTER INSERT ON main.urls BEGIN
  INSERT OR IGNORE INTO url_counts VALUES(coalesce(NEW.kind='html',2), coalesce(NEW.discovered_from='sitemap',0), coalesce(NEW.state,''), 0);
  UPDATE url_counts SET n=n+1 WHERE html=coalesce(NEW.kind='html',2) AND sitemap=coalesce(NEW.discovered_from='sitemap',0) AND state=coalesce(NEW.state,'');
END;
CREATE TEMP TRIGGER IF NOT EXISTS url_counts_delete AFTER DELETE ON main.urls BEGIN
  UPDATE url_counts SET n=n-1 WHERE html=coalesce(OLD.kind='html',2) AND sitemap=coalesce(OLD.discovered_from='sitemap',0) AND state=coalesce(OLD.state,'');
END;
CREATE TEMP TRIGGER IF NOT EXISTS url_counts_update AFTER UPDATE OF kind, discovered_from, state ON main.urls
WHEN OLD.kind IS NOT NEW.kind OR OLD.discovered_from IS NOT NEW.discovered_from OR OLD.state IS NOT NEW.state BEGIN
  UPDATE url_counts SET n=n-1 WHERE html=coalesce(OLD.kind='html',2) AND sitemap=coalesce(OLD.discovered_from='sitemap',0) AND state=coalesce(OLD.state,'');
  INSERT OR IGNORE INTO url_counts VALUES(coalesce(NEW.kind='html',2), coalesce(NEW.discovered_from='sitemap',0), coalesce(NEW.state,''), 0);
  UPDATE url_counts SET n=n+1 WHERE html=coalesce(NEW.kind='html',2) AND sitemap=coalesce(NEW.discovered_from='sitemap',0) AND state=coalesce(NEW.state,'');
END;
)";

// The queue figures from the live counts, in QueueFigures' order.
constexpr std::string_view kFigures = R"(SELECT
coalesce(sum(CASE WHEN state IN ('fetched','failed') THEN n END),0),
coalesce(sum(CASE WHEN state='queued' THEN n END),0),
coalesce(sum(n),0),
coalesce(sum(CASE WHEN html=1 AND state IN ('fetched','failed') THEN n END),0),
coalesce(sum(CASE WHEN html=1 AND state='queued' THEN n END),0),
coalesce(sum(CASE WHEN html=0 AND state IN ('fetched','failed') THEN n END),0),
coalesce(sum(CASE WHEN html=0 AND state='queued' THEN n END),0),
coalesce(sum(CASE WHEN sitemap=1 AND state IN ('fetched','failed') THEN n END),0),
coalesce(sum(CASE WHEN sitemap=1 AND state='queued' THEN n END),0) FROM temp.url_counts)";

void add_missing_columns(sql::Db& db, std::string_view table,
                         std::initializer_list<std::pair<const char*, const char*>> columns) {
  auto have = db.columns(table);
  for (const auto& [name, type] : columns) {
    if (std::find(have.begin(), have.end(), name) == have.end()) {
      db.script("ALTER TABLE " + std::string(table) + " ADD COLUMN " + name + " " + type);
    }
  }
}

sql::Db open_db(const std::filesystem::path& path) {
  auto folder = path.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    throw sql::DbError("The crawl database cannot be made in " + folder.string() +
                           " because that folder does not exist.",
                       SQLITE_CANTOPEN);
  }
  return sql::Db(path);
}

}  // namespace

Store::Store(const std::filesystem::path& path) : db(open_db(path)) {
  // A page cache of 64 MiB: the urls table's key index and the queue's
  // indexes, which every new link and every batch look up, stay in it as a
  // crawl grows, instead of being read back from the file through the
  // kernel at each look-up.
  // Temporary data on disk: the end-of-crawl VACUUM copies the whole file
  // through the temporary store, which must not be memory. Set before the
  // live counts below, as changing it drops temporary tables.
  db.script(kCrawlCache);
  db.script("PRAGMA temp_store=FILE");
  enter_log(db);
  db.script(SCHEMA);
  add_missing_columns(db, "external", {{"content_type", "TEXT"}, {"ms", "INT"}});
  add_missing_columns(db, "links", {{"pos", "TEXT"}});
  add_missing_columns(db, "responses",
                      {{"render_need", "TEXT"}, {"render_why", "TEXT"}, {"noindex", "TEXT"}});
  db.script(kQueueIndexes);
  db.script(kLiveCounts);
}

Store::~Store() {
  try {
    if (db.in_transaction()) db.rollback();
    db.query_one("PRAGMA journal_mode=DELETE");
  } catch (const sql::DbError&) {
    // Another connection holds the database; the last to close empties the log.
  }
}

QueueFigures Store::queue_figures() {
  auto row = db.query_one(kFigures);
  QueueFigures q;
  for (std::size_t i = 0; row && i < q.size(); ++i) q[i] = (*row)[i].as_int();
  return q;
}

void Store::commit_when_due() {
  const double t = clock();
  if (!db.in_transaction()) {
    opened_at_ = t;
    pending_bytes_ = 0;
    return;
  }
  if (opened_at_ == 0) opened_at_ = t;
  if (t - opened_at_ < kCommitSeconds && pending_bytes_ < kCommitBytes) return;
  db.commit();
  // The next transaction's second counts from the end of this commit,
  // which a large one on a busy disk can take a second to write.
  opened_at_ = clock();
  pending_bytes_ = 0;
}

void Store::checkpoint() {
  db.commit();
  // Passive: a reader of the crawl in progress is never waited for; what it
  // still reads is copied at the next checkpoint.
  sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void Store::index_links() {
  db.commit();
  db.script(kLinksIndex);
}

void Store::close_log() {
  db.commit();
  std::optional<sql::Row> mode;
  try {
    mode = db.query_one("PRAGMA journal_mode=DELETE");
  } catch (const sql::DbError&) {
  }
  // Another connection reads the database: leaving the log needs it alone.
  if (!mode || (*mode)[0].as_text() != "delete") db.script("PRAGMA wal_checkpoint(TRUNCATE)");
}

std::optional<std::string> Store::setting(std::string_view k) {
  auto row = db.query_one("SELECT value FROM settings WHERE key=?", {k});
  if (!row) return std::nullopt;
  return (*row)[0].maybe_text();
}

void Store::setting(std::string_view k, const sql::Value& v) {
  db.execute("INSERT OR REPLACE INTO settings VALUES(?,?)", {k, v});
}

std::int64_t Store::add_url(std::string_view url, std::string_view kind, std::int64_t depth,
                            std::string_view src) {
  return db.execute(
      "INSERT OR IGNORE INTO urls(url,kind,depth,discovered_from,state) VALUES(?,?,?,?,'queued')",
      {url, kind, depth, src});
}

void Store::set_state(std::string_view url, std::string_view state, std::string_view reason) {
  db.execute("UPDATE urls SET state=?, reason=?, tries=tries+1 WHERE url=?", {state, reason, url});
  db.execute("INSERT INTO ledger_events VALUES(?,?,?,?)", {now(), url, state, reason});
}

std::vector<std::string> Store::next_batch(std::int64_t n, bool pages_only) {
  std::string_view query;
  if (pages_only) {
    query =
        "SELECT url FROM urls WHERE state='queued' AND kind='html' ORDER BY depth, rowid LIMIT ?";
  } else if (OPTS.order == "pages") {
    query = "SELECT url FROM urls WHERE state='queued' ORDER BY kind<>'html', depth, rowid LIMIT ?";
  } else {
    query = "SELECT url FROM urls WHERE state='queued' ORDER BY depth, rowid LIMIT ?";
  }
  std::vector<std::string> urls;
  db.each(query, {n}, [&](const sql::Row& r) {
    urls.push_back(r[0].as_text());
    return true;
  });
  return urls;
}

namespace {

constexpr std::string_view kKeepBody = "INSERT OR IGNORE INTO bodies_raw(hash, body) VALUES(?, ?)";
constexpr std::string_view kKeepEmptyRow =
    "INSERT OR IGNORE INTO bodies_raw(hash, body) VALUES(?, zeroblob(?))";

// A body up to this size goes into its row through one statement bound to
// the bytes where they lie; a larger one is written in pieces of this size
// (sqlite3_blob_open builds a statement of its own at each call, which for
// the many small bodies of a crawl cost more than the row itself).
constexpr std::size_t kPiece = 1 << 20;

[[noreturn]] void body_refused(sql::Db& db, int code) {
  throw sql::DbError("A page body could not be stored in the crawl database: " +
                         std::string(sqlite3_errmsg(db.handle())) + ".",
                     code);
}

// Steps a kept statement once and resets it, its bindings cleared (the
// bytes it was bound to are the caller's); the rows it changed.
std::int64_t step_once(sql::Db& db, sqlite3_stmt* stmt) {
  if (!db.in_transaction()) db.execute("BEGIN");
  const int rc = sqlite3_step(stmt);
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (rc != SQLITE_DONE) body_refused(db, rc);
  return sqlite3_changes64(db.handle());
}

void bind_or_refuse(sql::Db& db, int rc) {
  if (rc != SQLITE_OK) body_refused(db, rc);
}

// The bytes of a row made with a zero-filled body, written piece by piece.
void write_pieces(sql::Db& db, std::string_view body) {
  sqlite3_blob* blob = nullptr;
  const int opened = sqlite3_blob_open(db.handle(), "main", "bodies_raw", "body",
                                       db.last_insert_rowid(), 1, &blob);
  std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> held(blob, sqlite3_blob_close);
  if (opened != SQLITE_OK) body_refused(db, opened);
  for (std::size_t at = 0; at < body.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, body.size() - at);
    const int rc =
        sqlite3_blob_write(blob, body.data() + at, static_cast<int>(n), static_cast<int>(at));
    if (rc != SQLITE_OK) body_refused(db, rc);
  }
}

}  // namespace

void Store::keep_raw_body(const std::string& hash, std::string_view body) {
  // The statements bind the hash and the body in place (SQLITE_STATIC): the
  // only copy of the bytes is the one into the database's pages. A large
  // body gets a zero-filled row of its length first and its bytes after, so
  // SQLite never builds a record holding a second copy of it in memory.
  // (An empty body takes the zero-filled row: bound as no bytes, it would
  // be stored as NULL.)
  const bool whole = !body.empty() && body.size() <= kPiece;
  sqlite3_stmt* stmt = db.kept_statement(whole ? kKeepBody : kKeepEmptyRow);
  bind_or_refuse(
      db, sqlite3_bind_text64(stmt, 1, hash.data(), hash.size(), SQLITE_STATIC, SQLITE_UTF8));
  if (whole) {
    bind_or_refuse(db, sqlite3_bind_blob64(stmt, 2, body.data(), body.size(), SQLITE_STATIC));
  } else {
    bind_or_refuse(db, sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(body.size())));
  }
  if (step_once(db, stmt) == 0 || body.empty()) return;
  pending_bytes_ += body.size();
  if (!whole) write_pieces(db, body);
}

}  // namespace zelto::crawl
