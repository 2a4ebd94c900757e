// The crawl database of one run folder: the schema, the columns older
// databases lack, settings rows, the URL queue and its states.
//
// The store never commits on its own: its users commit on `db` at points of
// their own, or through commit_when_due, which the crawl calls after each
// batch it fetched, so the writes of two seconds or so of fetching go to the
// write-ahead log once, in one commit.
//
// The database is in write-ahead-log mode with synchronous=NORMAL while the
// store is open: a commit appends its pages to crawl.sqlite-wal and waits
// for no disk sync, and every committed transaction survives a kill of the
// process (the log is in the operating system's hands once written; only a
// power cut may lose the last commits, never the database's soundness).
// close_log returns the file to a plain database with no side files.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/sqlite.h"

namespace zelto::crawl {

// The schema script, run each time a store is made.
extern const std::string_view SCHEMA;

// The queue's figures, in this order: all URLs done (fetched or failed),
// queued and in all; pages done and queued; other files done and queued;
// sitemap-listed URLs done and queued.
using QueueFigures = std::array<std::int64_t, 9>;

class Store {
 public:
  // Opens (creating when missing) the database at path and prepares it.
  // Database errors reach the caller; a missing folder creates no file.
  explicit Store(const std::filesystem::path& path);
  // Rolls back what is not committed and leaves the write-ahead log when no
  // other connection holds the database (a kill leaves the log for the next
  // opening to read).
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The stored value of k, or nullopt when there is no row (or it is NULL).
  std::optional<std::string> setting(std::string_view k);
  // Stores v under k, replacing any earlier value.
  void setting(std::string_view k, const sql::Value& v);

  // Queues a URL once; 1 when it was new, 0 when the queue already held it.
  std::int64_t add_url(std::string_view url, std::string_view kind, std::int64_t depth,
                       std::string_view src);
  // Moves a URL to a state, adds 1 to its tries and writes a ledger event.
  void set_state(std::string_view url, std::string_view state, std::string_view reason = "");
  // Up to n queued URLs: pages first when the crawl's order is "pages",
  // then by depth and discovery order.
  std::vector<std::string> next_batch(std::int64_t n, bool pages_only = false);

  // Keeps a body under its hash in bodies_raw once (a body already kept is
  // left alone). The bytes are written into the row in pieces, so storing
  // a large body holds no second copy of it in memory.
  void keep_raw_body(const std::string& hash, std::string_view body);

  // The queue's figures from counts kept live on this connection: no scan
  // of the queue however large it grows.
  QueueFigures queue_figures();

  // Commits when the open transaction has been open for kCommitSeconds or
  // holds kCommitBytes of bodies; otherwise leaves it open for more.
  void commit_when_due();
  // The clock commit_when_due reads, in seconds: the wall clock, or a
  // test's own, so that its timing never depends on a busy machine's pace.
  std::function<double()> clock = now;
  // Commits and copies the write-ahead log into the database as far as no
  // reader holds it back, so the database file alone holds the crawl so
  // far. The crawl calls it as each of its stages ends.
  void checkpoint();
  // Makes the index of links by target, which the crawl leaves out while it
  // adds links (readers of a crawl in progress find links by target through
  // a scan). A database that has it keeps it.
  void index_links();
  // Commits, copies the write-ahead log into the database and returns it to
  // the rollback journal: one self-contained crawl.sqlite, no -wal or -shm
  // beside it, as run folders are packed and shared. When another
  // connection still reads the database, the log is emptied instead and
  // its last reader removes it.
  void close_log();

  sql::Db db;

 private:
  double opened_at_ = 0;           // when the open transaction began
  std::size_t pending_bytes_ = 0;  // body bytes written since the last commit
};

}  // namespace zelto::crawl
