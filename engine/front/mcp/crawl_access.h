// How every tool reaches one stored crawl: the id checked and turned into a
// run folder, the database opened read-only (escaped file: URI, defensive
// mode, untrusted schema) with retired checks hidden, the answer header, the
// ledger, and the 500-character cap on page texts.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/sqlite.h"
#include "mcp.h"

namespace zelto::mcp {

inline constexpr std::size_t CAP = 500;

// Page text for an answer: null as "", other values as text, cut to CAP
// code points followed by "…".
std::string cap(const Json& s);
std::string cap(const sql::Value& v);

// The names of the folders in the runs folder that may hold a crawl, in
// name order: the site lock files and other hidden or "_" entries beside
// them are left out.
std::vector<std::string> crawl_folders(const Context& ctx);

// The run folder of crawl_id; ToolError for a bad id or a folder without
// crawl.sqlite.
fs::path crawl_dir(const Context& ctx, const Json& crawl_id);
// True when crawl_id breaks the name rule (empty, "/", leading ".").
bool bad_crawl_id(const Json& crawl_id);

// The crawl database, read-only, with retired checks hidden.
std::unique_ptr<sql::Db> db_of(const Context& ctx, const Json& crawl_id);
std::unique_ptr<sql::Db> open_crawl_db(const fs::path& file);

Json settings_map(sql::Db& db);
std::string fetched_on(const Json& st);
bool has(sql::Db& db, const std::string& table);
Json ledger(const Context& ctx, const Json& crawl_id);
Json head(const std::string& crawl_id, sql::Db& db);
Json head_from(const std::string& crawl_id, const Json& st);
Json completeness_note(const std::string& mode, const Json& led);
// For a crawl that stopped before it ended (its "stopped" setting), the
// sentence an assistant reads before quoting its counts; null otherwise.
Json stopped_note(const Json& st);
// The run list's entry of the crawl in dir (folders/runs), which says
// whether it ended whole; null when the entry cannot be read.
Json run_entry(const fs::path& dir);
// For a crawl the run list does not count as whole (stopped, cut off,
// ended by its URL limit, empty, its checks not run, a sample...), the
// sentence an assistant reads before quoting its counts; null otherwise.
Json partial_note(const Json& entry, const Json& st);
// Of a crawl whose findings are an earlier audit's, of fewer URLs than it
// holds: its partial words, what those findings cover and that its checks
// and tickets are that audit's (to follow "this crawl "); "" otherwise.
std::string earlier_audit_note(const Json& entry);
// Sets the answer's "stopped_early" (partial_note) for the crawl in dir,
// whose database is db; gives the crawl's run list entry.
Json note_partial(Json& answer, const fs::path& dir, sql::Db& db);
// The key of the page template a caller names, by its key ("t-…") or by its
// readable name ("/form") as page, tickets and templates give it.
std::string template_key_of(const fs::path& dir, const std::string& given);
// Whether the checks did not run to their end on the crawl of `entry`.
bool checks_did_not_run(const Json& entry);
// Why the crawl of `entry` has no flags to quote (its checks did not run
// to their end, or it fetched nothing for them), as the answer's
// figures_note; nullptr for a crawl whose flags count.
const char* uncounted_note(const Json& entry);
// The figures_note of a crawl whose flags count: COUNTED_NOTE, then what
// the crawl does not stand for (the run list's words) or a step that gave
// up on part of its work (an outside source whose read failed among
// them), for the assistant to say beside the figures.
std::string counted_note(const Json& entry);
// A page of rows: the whole count under `key`, how many were returned, the
// offset asked and how many more stand after them.
void add_paging(Json& answer, const char* key, std::int64_t whole, std::int64_t offset,
                std::size_t returned);

// Reads a UTF-8 JSON file whole.
Json read_json(const fs::path& file);

// The paging arguments: limit at most cap_limit; a limit below 1 or an
// offset below 0 is refused (ToolError) with a sentence.
std::int64_t clamp_limit(const Json& limit, std::int64_t cap_limit);
std::int64_t clamp_offset(const Json& offset);

}  // namespace zelto::mcp
