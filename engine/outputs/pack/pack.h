// The crawl run pack: one run folder read into the record that every output
// reads (pack), the search and AI-visibility joins onto its pages, several
// runs of one site bundled (pack_site), and the locked bundle that a share
// mirror stores without ever seeing its key (lock, unlock, blob_id).
//
//   auto p = pack::pack("/runs/shop.test-2025-03-03");  // record, JSON, gzip
//   Json d = pack::record("/runs/shop.test-2025-03-03"); // the record alone
//   auto s = pack::lock(p.gz);                           // fresh key + blob
//   pack::unlock(s.key, s.blob) == p.json;               // opens again
//
// The JSON form is compact (no blanks), keys in the order they were set,
// every character outside ASCII as a \u escape; the gzip form is one member
// at level 9. The command line is `bridge -m zelto_pack RUN… [options]`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::library {
struct FoldRow;
}

namespace zelto::pack {

// Tag of the current bundle format: the associated data of every locked
// bundle and the "format" of every pack and bundle.
inline constexpr std::string_view FORMAT = "zelto-mirror-1";
// Tag of bundles of the earlier format; tried second when opening, never written.
inline constexpr std::string_view LEGACY_FORMAT = "svx-mirror-1";

struct AiAgent {
  std::string_view label;  // the name in the pack
  std::string_view token;  // the robots.txt token asked about
};
inline constexpr AiAgent AI_AGENTS[] = {{"GPTBot", "GPTBot"},
                                        {"OAI-SearchBot", "OAI-SearchBot"},
                                        {"ClaudeBot", "ClaudeBot"},
                                        {"PerplexityBot", "PerplexityBot"},
                                        {"Google-Extended", "Google-Extended"}};

// Most bytes unlock inflates: a bundle that would grow past it is refused.
inline constexpr std::size_t MAX_UNLOCKED = std::size_t(1) << 31;

// A pack or bundle with its two byte forms.
struct Packed {
  Json record;
  std::string json;  // compact ASCII JSON
  std::string gz;    // json as one gzip member, level 9
};

// ---- The run pack ------------------------------------------------------

// Reads one run folder. Any failure while reading ends it with that failure.
Packed pack(const std::filesystem::path& run);
// What a reader takes of a run's store besides the record's frame: an
// output that prints neither the findings' evidence nor the pages' details
// (size, time, redirect, description, canonical, robots, h1, inlinks,
// depth) leaves them in the store; the pages then hold url, status,
// content_type, title and their rendering need, and each finding a null
// evidence. An output that reads the findings once, in order, takes the
// record without them (findings = false): its "findings" is then null
// wherever the whole record lists any, and each_finding reads them from
// the store one row at a time, so a crawl's findings are never all held.
// An output that reads the page columns again from the store, in address
// order, takes the pages without them (page_columns = false): each page
// entry then holds its url, its sitemap mark and what the joins and the
// page groups add, and nothing else.
struct Members {
  bool evidence = true;
  bool page_details = true;
  bool findings = true;
  bool page_columns = true;
};

// The record of pack(run) without its byte forms: what the outputs read,
// which neither serialise nor compress it.
Json record(const std::filesystem::path& run, const Members& take = {});

// The sitemap marks and page groups of a record's pages by page place, for
// a reader that keeps the pages apart from their entries.
struct PageMarks {
  std::vector<std::uint8_t> sitemap;    // 0: no mark (no sitemap), 1: "Yes", 2: "No"
  std::vector<std::uint32_t> group;     // into groups; 0: no group
  std::vector<std::string> groups{""};  // the names; [0] names none
};
// record(run, take) whose page entries leave their sitemap mark and page
// group to marks, which it fills.
Json record(const std::filesystem::path& run, const Members& take, PageMarks& marks);

// One finding as the record lists it (check_id, url, evidence, severity).
struct FindingRow {
  const Json& check_id;
  const Json& url;
  const Json& evidence;
  const Json& severity;
};
using FindingVisitor = std::function<void(const FindingRow&)>;

// Visits the findings of a record d read from run, in the record's order
// (check, then address): d's own "findings" list, or, when d was taken
// without them (its "findings" null), the store's rows, with or without
// their evidence. A record without findings visits none.
void each_finding(const Json& d, const std::filesystem::path& run, bool evidence,
                  const FindingVisitor& fn);

// Visits the pages of a record d read from run without their columns
// (page_columns = false) in the record's order (address order), each as
// the record taken with them lists it: the columns read again from the
// store, with or without the page details, then the entry's own members
// (sitemap mark, joins, page group). An entry whose page the store no
// longer holds is visited as it is; a page stored since d was read is not
// visited. One page is held at a time.
using PageVisitor = std::function<void(const Json& page)>;
void each_page(const Json& d, const std::filesystem::path& run, bool details,
               const PageVisitor& fn);

// The packs of runs[i] labelled labels[i], as far as both lists reach, under
// one header. Throws zelto::Error when no crawl pairs up or the first
// crawl has no site address with a host.
Packed pack_site(const std::vector<std::string>& runs, const std::vector<std::string>& labels);

// True when the database's schema holds an object named t (case matters).
bool has(sql::Db& db, std::string_view t);

// The state word of a check from its counts, as the stored crawl gives it.
std::string state_of(std::int64_t flags, std::int64_t judged, std::int64_t not_checkable);

// The joins: they change the page entries and the record in place. The
// search join is the run folders' reader of connected data (Search Console,
// Google Analytics, Microsoft Clarity: folders/runs/connected.h).
void join_search(sql::Db& db, Json& pages, Json& d);
void join_ai(sql::Db& db, Json& pages, Json& d);
// The same for page entries that do not say whether they are HTML pages:
// html[i] tells it of pages[i].
void join_ai(sql::Db& db, Json& pages, Json& d, const std::vector<bool>& html);

// ---- Reading steps of the record ---------------------------------------
// The steps record() reads the store and the run folder with, for a reader
// that makes some of the record's members itself straight from the store.

// The run's settings as key -> text (null for a NULL value), robots_txt
// left out.
struct Settings {
  Json map = Json::object();
  // The setting's text; fallback when it is missing or null.
  std::string text(std::string_view k, std::string fallback = "") const;
  // Whether the setting is there and not null.
  bool present(std::string_view k) const;
};
Settings read_settings(sql::Db& db);

// True for the database errors that mean "not there" (a missing table or
// column): SQLite's plain SQLITE_ERROR. Those count as no rows.
bool operational(const sql::DbError& e);
// The text with every trailing "/" removed.
std::string without_trailing_slashes(std::string_view text);
// Whether a page entry's robots rules keep it out of the index: its
// `noindex` reason (robots meta or X-Robots-Tag) when the entry has one,
// else its robots meta alone, for an entry written before the reason was.
bool noindex(const Json& page);

// A JSON file of the run folder. Throws Error naming it when it is not JSON.
Json read_run_file(const std::filesystem::path& p);
// The run's ledger.json without its sitemap_only and crawl_only lists;
// {"interrupted": true} when the run has none. Throws Error when the file
// is not a JSON record.
Json read_ledger(const std::filesystem::path& run);

// A stored setting's text as a number (0 for an empty text). Throws Error
// naming `what` for any other text.
double stored_number(const std::string& text, std::string_view what);
// A stored Search Console figure as a whole number: numbers truncated,
// integer text read, anything unset 0. Throws Error for anything else.
std::int64_t whole_figure(const Json* v);

// The checks_run rows as the record lists its checks, by check id.
Json read_checks(sql::Db& db);
// How many pages the crawl rendered (0 without a rendered table).
std::int64_t rendered_count(sql::Db& db);
// Marks each of the checks that rendering kept from running ("why":
// "render"); gives how many of those could not be checked ("cant").
std::int64_t mark_render_blocked(Json& checks, std::int64_t rendered);
// The record's "rendering" member: on, pages, tried, failed, stopped, skipped.
Json rendering_state(sql::Db& db, const Settings& s, std::int64_t rendered);
// Adds the record's "stopped" member when the user stopped the run.
void add_stopped(Json& d, const Settings& s);
// Adds the record's "partial" member when the run does not stand for its
// whole site, whatever cut it short (a stop, its URL or depth limit, a
// kill, a refusal, a sample, an import): {"said", "checks", "urls"}, the
// words every reader of run folders gives (folders/runs partial_of); and
// its "sources_failed" when an outside source's read failed on it: each
// {"source", "name", "said", "checks"} (folders/runs failed_sources).
// Its "rendering" (rendering_state) gets "of", the pages the rendering
// was to render, and of one Zelto ended as stuck or the person skipped,
// "ending" ("stalled", "skipped") and "left", the words every reader
// gives it (folders/runs rendering_left_words).
void add_partial(Json& d, const std::filesystem::path& run);

// The store's findings folded as the record folds its list, in the
// record's order, one at a time (only those of alias ids are held); with
// evidence false each row's evidence is null.
void each_folded(sql::Db& db, bool evidence, const std::function<void(library::FoldRow&)>& fn);

// A moment as the pack writes it, in this computer's zone (as the window
// and every export date it), named: "Monday, March 3, 2025, 9:05 AM CST"
// on a computer in Chicago.
// The report and the workbooks print the crawl's time from it.
std::string date_text(double unix_seconds);
// An export's "%Y-%m-%d %H:%M:%S" taken as a time of this computer's zone,
// shown as date_text shows it: "Thursday, July 4, 2024, 6:30 PM CDT" on a
// computer in Chicago, "1:30 PM CDT" for the same text on one in UTC;
// nullopt for any other text.
std::optional<std::string> export_date_text(std::string_view text);

// The compact JSON of a record and its gzip at level 9.
std::string serialise(const Json& record);
std::string gzip9(std::string_view bytes);

// ---- The locked bundle -------------------------------------------------

struct Sealed {
  std::string key;   // 32 random bytes, made for this bundle alone
  std::string blob;  // nonce (12) + ciphertext + tag (16)
};

// Seals gz with AES-256-GCM under a fresh key and nonce, FORMAT as associated data.
Sealed lock(std::string_view gz);
// Opens a blob (FORMAT first, then LEGACY_FORMAT) and inflates it, at most
// MAX_UNLOCKED bytes. Throws UnlockError when neither tag opens it.
std::string unlock(std::string_view key, std::string_view blob, std::size_t cap = MAX_UNLOCKED);
class UnlockError : public Error {
 public:
  using Error::Error;
};

// The first 20 hexadecimal characters of SHA-256(account + ":" + crawl_id).
std::string blob_id(std::string_view account, std::string_view crawl_id);
// The key in URL-safe base64 without "=": 43 characters.
std::string key_text(std::string_view key);
// The random account id of this data folder (made on first use): the
// account of the blob ids of locked bundles made here.
std::string account_id();

// ---- The upload --------------------------------------------------------

// The command line's --upload: the share service client (the share role,
// above this one) stores a sealed blob and gives its link. It is
// libzelto_mirror.so's, bound by name (zelto_mirror_upload) when a pack is
// uploaded, so this module does not link it.
struct Upload {
  // Stores `blob` as `bid` on the share service at `base` (with `typed`,
  // a token typed on standard input, on the direct route; else on the
  // route of the moment) and returns its link carrying `key`. A failed
  // upload throws Error saying that the blob in `out` has no kept key.
  std::string (*send)(const std::string& base, const std::optional<std::string>& typed,
                      const std::string& bid, std::string blob, const std::string& key,
                      const std::filesystem::path& out);
};

}  // namespace zelto::pack

// The upload of the share service client, for callers that load it by name.
extern "C" const zelto::pack::Upload* zelto_mirror_upload();
