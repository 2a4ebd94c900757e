/*
 * Builds the run folder through inserts on one open database while holding page bodies in memory.
 * The constructor creates the tables, the row methods add to them, and response() also queues its
 * body under the SHA-1 of its uncompressed bytes. finish() comes last: it commits the rows, closes
 * the database and then writes the queued bodies, so rows have to be added before it.
 */
#include "run_folder.h"

#include <zstd.h>

#include <fstream>

#include "core/digest.h"

namespace zelto::diagnose::testing {

namespace {

constexpr char kSchema[] = R"(
CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT);
CREATE TABLE urls(url TEXT PRIMARY KEY, kind TEXT, depth INT, discovered_from TEXT, state TEXT, reason TEXT, tries INT DEFAULT 0);
CREATE TABLE responses(url TEXT PRIMARY KEY, status INT, content_type TEXT, size INT, ms INT, redirect_to TEXT, body_hash TEXT, title TEXT, description TEXT, canonical TEXT, robots TEXT, h1 TEXT, fetched_at REAL);
CREATE TABLE ledger_events(ts REAL, url TEXT, state TEXT, reason TEXT);
CREATE TABLE checks_run(check_id TEXT, state TEXT, needs TEXT);
INSERT INTO checks_run VALUES('IN-001', 'clean', '');
INSERT INTO settings VALUES('finished_at', '1700000000');
)";

}  // namespace

RunFolder::RunFolder() : db_(scratch_.path() / "crawl.sqlite") {
  db_.script(kSchema);
  db_.commit();
}

void RunFolder::setting(const std::string& key, const std::string& value) {
  // OR REPLACE lets a test overwrite the finished_at value that the schema script already
  // inserted; a plain INSERT would break the primary key.
  db_.execute("INSERT OR REPLACE INTO settings VALUES (?, ?)", {key, value});
}

void RunFolder::url(const std::string& url, const std::string& state,
                    std::optional<std::string> reason) {
  db_.execute("INSERT INTO urls(url, kind, depth, state, reason) VALUES (?, 'html', 0, ?, ?)",
              {url, state, sql::Value(reason)});
}

void RunFolder::response(const std::string& url, std::optional<std::int64_t> status,
                         const std::string& content_type, std::optional<std::string> body) {
  std::optional<std::string> hash;
  if (body) {
    hash = sha1_hex(*body);
    bodies_.emplace_back(*hash, *body);
  }
  db_.execute("INSERT INTO responses(url, status, content_type, body_hash) VALUES (?, ?, ?, ?)",
              {url, sql::Value(status), content_type, sql::Value(hash)});
}

void RunFolder::event(double ts, const std::string& state, std::optional<std::string> reason) {
  db_.execute("INSERT INTO ledger_events VALUES (?, 'u', ?, ?)", {ts, state, sql::Value(reason)});
}

void RunFolder::ledger(const std::string& json) {
  std::ofstream(path() / "ledger.json") << json;
}

void RunFolder::drop_ledger_events() {
  db_.execute("DROP TABLE ledger_events");
}

void RunFolder::finish() {
  db_.commit();
  db_.close();
  // Without bodies neither store file is created, so the folder looks like a crawl that kept none.
  if (bodies_.empty()) return;
  std::ofstream data(path() / "bodies.zst", std::ios::binary);
  std::ofstream index(path() / "bodies.index");
  std::uint64_t offset = 0;
  for (const auto& [hash, body] : bodies_) {
    // The buffer starts at the worst-case compressed size, then shrinks to the bytes really
    // written.
    std::string frame(ZSTD_compressBound(body.size()), '\0');
    frame.resize(ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), 3));
    data << frame;
    // Offsets count compressed bytes: frames of 40 and 30 bytes are indexed at 0 and 40.
    index << hash << '\t' << offset << '\t' << frame.size() << '\n';
    offset += frame.size();
  }
}

}  // namespace zelto::diagnose::testing
