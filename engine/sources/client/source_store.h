// The source tables of a crawl database and the small operations every
// source shares: one row, one setting, the crawl's start address, and the
// secret store under the names the sources use.
//
// source_rows(source, kind, key, data, fetched_at): what outside services
// said about the site, a source's rows replaced as a whole (or kind by
// kind) on each of its runs; source_pages(url, source): addresses an
// outside source lists for the site. Nothing here commits: the sources
// command commits after the source returns.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::sources {

inline constexpr std::string_view SCHEMA =
    // clang-format off
    "\nCREATE TABLE IF NOT EXISTS source_rows(source TEXT, kind TEXT, key TEXT, data TEXT, fetched_at REAL);\nCREATE INDEX IF NOT EXISTS source_rows_kind ON source_rows(source, kind, key);\nCREATE TABLE IF NOT EXISTS source_pages(url TEXT, source TEXT);\n";
// clang-format on

// Whether a value counts as set: present and none of null, false, 0, "",
// [] or {}.
bool is_set(const Json& v);

// Stores one row: data as ASCII JSON text, the time now. A table made
// without fetched_at (by an older importer) gets the row without a time.
void put(sql::Db& db, std::string_view source, std::string_view kind, std::string_view key,
         const Json& data);

// Stores the crawl setting k, replacing an earlier value.
void setting(sql::Db& db, std::string_view k, std::string_view v);

// The crawl's start address (setting "start"). Throws zelto::Error with a
// sentence when the crawl has none.
std::string site_of(sql::Db& db);

// A read whose rows replace a source's earlier rows only when it ends well.
// Made before the read deletes anything, it opens a savepoint; undo() puts
// back every row and setting the read changed since (the earlier rows, and
// rows an import left, stay as they were), keep() holds the changes for
// the command's commit. Neither called: the changes stay for the caller,
// as keep(). A commit of the connection ends the savepoint too, so a read
// keeps or undoes before it commits.
class Replacing {
 public:
  Replacing(sql::Db& db, std::string_view name);
  Replacing(const Replacing&) = delete;
  Replacing& operator=(const Replacing&) = delete;
  ~Replacing();
  void undo();
  void keep();

 private:
  sql::Db& db_;
  std::string name_;
  bool open_ = true;
};

// The rows a source holds in the crawl (of one kind when `kind` is given).
std::int64_t rows_held(sql::Db& db, std::string_view source, std::string_view kind = "");
// The rows of a source an earlier read of it stored (a fetch time), not a
// kept file's import: every row of a table made without fetch times.
std::int64_t read_rows_held(sql::Db& db, std::string_view source, std::string_view kind = "");

// The setting a failed read leaves. Without earlier rows a read of the
// source stored (read_rows_held; a kept file's rows are no read's):
// "the read failed: " + what happened (the crawl has none of its data, and
// the source is connected: only "not connected" texts say it is not). With
// them: "the last read failed: ", the failure, then that the earlier rows
// are kept and the checks use them.
std::string failed_read(sql::Db& db, std::string_view source, const std::string& happened);

// The setting that holds a source's failed read on this crawl: the read's
// own line ("the read failed: Bing Webmaster Tools answered 401 ..."),
// kept beside the source's setting, which a kept file's import may extend.
// Absent when the source's last read did not fail. The crawl's readers
// (its failed sources, the kept imports applied to it) take the failure
// from here, not from the line's words.
std::string failure_key(std::string_view source);
// Stores a failed read: `line` as the source's setting and as its failure.
void read_failed(sql::Db& db, std::string_view source, const std::string& line);
// Forgets the failure of an earlier read, before the source is read again.
void forget_failure(sql::Db& db, std::string_view source);

// How one part of a source's read ended (a report, URL Inspection, a
// source read whole as one part), kept where it is read in the crawl's
// setting source_<source>_parts: {part: {"name", "outcome", "reason"}},
// "name" the part's words in every door ("URL Inspection"). Every reader of
// the crawl (its failed sources, the terminal's summary, the checks'
// reasons) takes the outcome from there, not from the source's line.
namespace part {
inline constexpr std::string_view READ = "read";          // read whole
inline constexpr std::string_view FAILED = "failed";      // failed, nothing earlier of it kept
inline constexpr std::string_view KEPT = "kept";          // failed, an earlier read's rows kept
inline constexpr std::string_view IMPORTED = "imported";  // taken from a kept file
}  // namespace part
std::string parts_key(std::string_view source);
// Stores the outcome of one part, beside the other parts' outcomes.
void part_outcome(sql::Db& db, std::string_view source, std::string_view part,
                  std::string_view name, std::string_view outcome, const std::string& reason = "");
// The stored outcomes of a source's parts, an empty object when none.
Json part_outcomes(sql::Db& db, std::string_view source);
// Forgets every part's outcome, before the source is read again.
void forget_parts(sql::Db& db, std::string_view source);
// Whether an outcome says the part failed (kept rows or not).
bool part_failed(const Json& outcome);

// A source run that every call failed: its status line, which says why, is
// written; the sources command commits it and ends with kExitStatus, so the
// step that ran it is not taken as done.
class ReadFailed : public Error {
 public:
  using Error::Error;
  static constexpr int kExitStatus = 4;
};

// The secret store, under the names the sources use. keychain_write takes
// the label before the value and does not report a refusal (the store's
// LAST_ERROR keeps the reason).
std::optional<std::string> keychain(std::string_view item);
void keychain_write(std::string_view item, std::string_view label, std::string_view value);
void keychain_delete(std::string_view item);

}  // namespace zelto::sources
