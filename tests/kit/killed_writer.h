// A writer of a SQLite database killed (SIGKILL) while it holds a
// transaction, as a job killed inside a write leaves its database.
#pragma once

#include <filesystem>
#include <string>

namespace zelto::testkit {

// A child process (hold_write.py) opens `db` read-write with a small page
// cache (so its changes reach the file before any commit), runs
// `statements` (split at ";") in a transaction it never commits, says it
// holds it and is killed. Throws std::runtime_error, with the child's
// words, when it could not write.
void kill_inside_a_write(const std::filesystem::path& db, const std::string& statements);

// What the killed writer of a crawl store does: every URL queued again,
// every title rewritten and a large table made, so that its pages spill
// into the file and its journal is hot once it is killed.
inline constexpr const char* kCrawlWrite =
    "UPDATE urls SET state = 'queued'; UPDATE responses SET title = 'x'; CREATE TABLE spill AS "
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) SELECT "
    "printf('%.1000c', 'x') AS v FROM n";

}  // namespace zelto::testkit
