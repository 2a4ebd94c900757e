// The run-folder reader: what the window, the terminal command and the MCP
// server read about stored crawls, answered from the run folders alone.
//
//   sites(runs)                 every site with its crawls, newest first
//   site(runs, host)            one site's record
//   crawl_data(runs, run)       one crawl (JSON text): page rows, findings, checks, ...
//   page(runs, run, url)        one page: headers, links, raw HTML
//   stop_leftovers(runs, data)  crawls cut off without an end, marked stopped
//   prefs_get/put/restore       the page's preference snapshot and backups
//   host_of_run, each_stored_html for modules that work on one run folder
//
// Every function throws zelto::Error with a sentence for bad input (an
// unknown run, an unsafe name) and never changes a run it only reads.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::runs {

namespace fs = std::filesystem;

// The crawl entry of one run folder (nullopt-like null Json when the folder
// holds no crawl database).
Json crawl_entry(const fs::path& run_dir);
// The same entry as it reads once the job now writing the crawl has ended:
// for that job's own last words (the crawl end message), which its live
// job record would make "running".
Json ended_entry(const fs::path& run_dir);

// Every site with its crawls, each entry naming the run it is compared with
// (compared_with: comparison_base over the site's crawls, null for none).
Json sites(const fs::path& runs);

// Gives each page template row ({"name": "t-…", …}) the readable name the
// ticket build gave its group ("label"), from `named`, the run's
// tickets/templates.json, where that names it.
void name_templates(Json& rows, const Json& named);

// The readable names of a run's page templates, by key ("t-…" -> "/form"),
// from its tickets/templates.json; empty before the ticket build.
std::map<std::string, std::string> template_labels(const fs::path& run_dir);

// A page template's name as every output shows it: its readable name in
// `labels`, else the key itself.
std::string template_label(const std::map<std::string, std::string>& labels,
                           const std::string& key);
Json site(const fs::path& runs, const std::string& host);

// The crawl a crawl or site word reads among entries of sites() (newest
// first): the crawl of that name, else the site's newest crawl of the whole
// site that ended whole; one cut short in any way, still running or of
// part of the site only when the site has no such crawl, a damaged one
// only when it has no other. Null when nothing matches; `exact` tells
// whether the word was a crawl's name.
Json pick_crawl(const Json& crawls, const std::string& ref, bool* exact = nullptr);
// What keeps a crawl entry from being read as a whole crawl of its site, as
// the words that follow its name ("the crawl RUN did not end"): "is still
// running", "did not end", "stopped early at 5 of 17 URLs", "was stopped in
// its rendering step", "reached its URL limit of 4 pages, with 15 URLs
// never fetched", "fetched nothing", "was refused by the site", "cannot be
// read", "ran no checks: ...", "was checked on part of its URLs only" (its
// findings an earlier audit's, of fewer URLs) and, of a sample, sections,
// list or watch
// crawl that ran to its end, "covers only part of the site"; "" for a crawl
// that ended whole, and for an import that did.
std::string partial_words(const Json& crawl);
// What the findings of a crawl cover when they are an earlier audit's, of
// fewer URLs than it holds (a crawl stopped, audited and resumed, whose
// later audit did not end or did not begin), in words that every reader
// gives after "this crawl …:": "its flags are an earlier audit's, of the
// 44 URLs it had fetched then: the checks of all its 273 URLs did not end,
// so no check read the other 229 URLs" (or "no audit has read the other
// 229 URLs it fetched since"); "" when its findings cover all it holds.
std::string earlier_audit_words(const Json& crawl);
// A later step's stage as its readers name it ("rendering", "extra
// requests", "Lighthouse", "data sources", "server log"), from the stage a
// stop was kept at in the crawl's settings.
std::string stage_words(const std::string& stage);
// A step of the crawl that ran to its end but gave up on part of its work,
// in words that follow "this crawl": "gave up rendering 3 of the 60 pages
// it tried: ...", a rendering ended as stuck or skipped ("rendered 18 of
// its 61 pages in Chrome before Zelto ended the rendering as stuck":
// rendering_left_words), "ran its Lighthouse step with a failure: the
// Chrome UX Report read failed for 2 of 2 addresses ...", then each
// outside source whose read failed (all joined by "; it also "); "" when
// none did. Every page was fetched and checked.
std::string gave_up_words(const Json& crawl);
// The addresses of the pages Chrome gave up on (a timeout, an error), in
// address order; none for a crawl that rendered nothing.
std::vector<std::string> gave_up_pages(const fs::path& run_dir);
// The rendering's part of gave_up_words, Lighthouse's, and the outside
// sources' whose read failed ("could not read Google Search Console (the
// read failed: ...), which left 18 checks not checkable"; the Chrome UX
// Report is Lighthouse's).
std::string rendering_gave_up_words(const Json& crawl);
std::string field_data_words(const Json& crawl);
std::string sources_failed_words(const Json& crawl);
// A rendering that ended before it rendered every page it had to, the
// crawl running on without it: "rendered 3 of its 12 pages in Chrome, the
// rest skipped by the user, and the checks judged the other 9 pages on the
// raw HTML" (the Stop dialog's Skip) or "rendered 0 of its 2 pages in
// Chrome before Zelto ended the rendering as stuck, and the checks judged
// the other 2 pages on the raw HTML"; "" for a rendering that ran to its
// end, or none.
std::string rendering_left_words(const Json& crawl);
// How such a rendering ended, for a reader that words it its own way:
// "stalled" (Zelto ended it as stuck) or "skipped" (the Stop dialog's
// Skip); "" for a rendering that rendered every page it had to, or none.
std::string rendering_ending(const Json& crawl);
// The same failures by name only, for a table's cell: "could not read
// Google Search Console, DataForSEO"; "" for none.
std::string sources_failed_names(const Json& crawl);
// Why a crawl does not stand for its site, for the readers that pick a
// site's crawl or a comparison base: partial_words, else the rendering's
// gave_up words (pages judged on their raw HTML would make what rendering
// shows read as changed); "" for a crawl that does.
std::string not_whole_words(const Json& crawl);
// What an output of the crawl (its report, its workbook, its run pack)
// says of it on its first page: null for a crawl that ended whole, else
// {"said": partial_words, "checks": "ran", "not run" (the checks did
// not run to their end on it, or it fetched nothing for them) or "earlier"
// (its findings are an earlier audit's: "checked_urls" the URLs that audit
// read, "audit" its earlier_audit_words), "urls": the
// URLs it fetched, "imported": true of an import, whose URLs were
// imported, "pages": "whole" of a crawl stopped in a step after the fetch
// (rendering, extra requests, Lighthouse, data sources, server log) once
// every URL was fetched, whose pages are whole, with "missing": what that
// step would have added, "the server log analysis", and "missing_verb":
// "is" or "are"; "pages": "fetched" of such a crawl whose checks did not
// run (a kill in that step), "missing" naming the checks and tickets
// too, and of one stopped in its checks once every URL was fetched (its
// command killed during them), "missing" "the checks and the tickets"}.
Json partial_of(const Json& crawl);
// What a crawl stopped in a step after the fetch lacks, from its partial_of:
// "every URL was fetched and checked, but the server log analysis is
// missing, and the checks that read it did not judge the site", or of one
// whose checks did not run "every URL was fetched, but ..., the checks and
// the tickets are missing"; "" for any other.
std::string after_fetch_words(const Json& part);
// The outside sources whose read failed on a crawl, in whole or in part
// (Search Console, Analytics 4, Bing Webmaster Tools, Microsoft Clarity,
// the product feed, Natural Language, DataForSEO, its AI answers, the
// Chrome UX Report), in that order, from what each wrote of itself in the
// crawl's settings: each {"source": its word, "name", "said": its own
// sentence, "whole": whether the read failed whole (a kept file may still
// have given part of its data), "parts": the names of the parts that
// failed, as the read kept each part's outcome (source_<word>_parts),
// when it failed in part, "part_words": those parts' own words (their
// keys in source_<word>_parts, "inspection"), for a reader to match on,
// "checks": the counted checks it left not checkable, by id, "in_part":
// those it left judged in part, on the pages it was read for, as their
// audit kept what each read (check_library reads.h)}.
// A source that is not connected is no failure (its checks say what to
// connect). The crawl
// entry carries it as "sources_failed" when it is not empty, and every
// output of the crawl and the diagnosis read it from there. `settings` are
// the crawl's settings rows (key to value), read once by the caller.
using Settings = std::map<std::string, std::string>;
Json failed_sources(sql::Db& db, const Settings& settings);
// The outside sources the crawl read (or tried to), by word, as
// failed_sources names them: the entry's "sources_read".
Json sources_read(const Settings& settings);
// One failed source in the words every reader gives it: "Bing Webmaster
// Tools failed: the read failed: ...; it left 5 checks not checkable:
// CO-002, ...", and those judged in part ("...; and 4 checks judged in
// part, on the pages it was read for: OR-007, ...").
std::string failed_source_words(const Json& failed);
// Whether the crawl ran to its end (its kind aside): nothing cut it short
// and its checks ran.
bool ran_to_end(const Json& crawl);
// A crawl of the whole site (kind "crawl") that ended whole, its rendering
// giving up on no page (not_whole_words is ""): the one question every
// reader asks (the entry's `whole`).
bool ended_whole(const Json& crawl);
// A stored stop sentence or a job's line as the terminal command and the
// MCP server show it: "Resume" beginning a clause ("; Resume continues it",
// "(Resume goes on there)") is the window's button, so it names the window,
// where a crawl is resumed ("Resume in the Zelto app continues it").
std::string stop_words_outside(const std::string& why);
// What a crawl is compared with: the site's newest crawl begun before it
// that ran to its end, its rendering giving up on no page, of the whole
// site or of the crawl's own kind; null
// when there is none. `crawls` are entries of sites().
Json comparison_base(const Json& crawls, const Json& crawl);
// JSON text: a crawl holds up to hundreds of thousands of rows.
// `cache`, when given, keeps the link counts of finished crawls between
// calls (the data folder's "cache/link-counts").
std::string crawl_data(const fs::path& runs, const std::string& run, const fs::path& cache = {});
// The same text handed to sink a piece of about a megabyte at a time, between
// rows, so the answer is never held whole. A failure can come after some
// pieces were handed on.
using TextSink = std::function<void(std::string_view piece)>;
void write_crawl_data(const fs::path& runs, const std::string& run, const TextSink& sink,
                      const fs::path& cache = {});
// The same crawl as the window reads it, in lines of JSON (crawl_lines.cc):
// the page rows as arrays, each check's findings as columns, the other
// members in one line, then {"end": true}. A crawl the window could not
// hold in the memory free for it (the computer's, within the memory limits
// of the engine host's control groups; ZELTO_WINDOW_ROOM_MB, when set,
// stands for it) is answered with the one line {"refused": sentence}.
void write_crawl_lines(const fs::path& runs, const std::string& run, const TextSink& sink,
                       const fs::path& cache = {});
// The queries behind its page rows, findings and checks, in that order
// (for measuring it against the bare database).
std::vector<std::string> crawl_data_queries();
// The member names of the finding and check rows: one for each column of
// crawl_data_queries()[1] and [2].
extern const std::vector<std::string_view> FINDING_KEYS, CHECK_KEYS;
// The part of a crawl's page or ticket rows a reader asks for: those that
// meet `where` (a condition on the rows' tables, and on those `join`
// adds), at most `limit` of them (0 or less: all). The ?s of join and
// where take `params`, in that order: values are bound, never written into
// the query. Page rows also get the value of each of `more` (a member name
// and an SQL expression), in that order after their own members. The page
// rows' tables are responses (r) and urls (u); the tickets' and alert
// events' are tickets and alerts.
struct RowSelect {
  std::string join, where;
  sql::Params params;
  std::vector<std::pair<std::string, std::string>> more;
  long long limit = 0;
};
// The page rows of crawl_data one at a time and in its order, each as its
// JSON text, for a reader that writes them as they come: the crawl
// database db of the run folder dir, the link counts kept in cache as
// crawl_data keeps them. The text passed to fn lasts until fn returns.
void each_page_row(sql::Db& db, const fs::path& dir, const fs::path& cache,
                   const std::function<void(std::string_view)>& fn);
void each_page_row(sql::Db& db, const fs::path& dir, const fs::path& cache, const RowSelect& select,
                   const std::function<void(std::string_view)>& fn);
// How many page rows `select` gives without its limit.
long long count_page_rows(sql::Db& db, const RowSelect& select);
// The tickets of crawl_data one at a time and in its order, each with the
// summary its entry in tickets.json gives (null for none); none for a
// crawl without a tickets table.
void each_ticket_row(sql::Db& db, const fs::path& dir, const std::function<void(Json&&)>& fn);
void each_ticket_row(sql::Db& db, const fs::path& dir, const RowSelect& select,
                     const std::function<void(Json&&)>& fn);
// How many tickets `select` gives without its limit (0 without a tickets
// table).
long long count_ticket_rows(sql::Db& db, const RowSelect& select);
// The alert events of crawl_data one at a time and in its order, each as
// its JSON text (lasting until fn returns); none for a crawl without an
// alerts table.
void each_alert_row(sql::Db& db, const RowSelect& select,
                    const std::function<void(std::string_view)>& fn);
// How many alert events `select` gives without its limit.
long long count_alert_rows(sql::Db& db, const RowSelect& select);
Json page(const fs::path& runs, const std::string& run, const std::string& url);

// Runs whose job record names a process that is gone: the record is
// removed, and a crawl whose own job it was keeps that it did not end (the
// setting CUT_OFF, the step the job was in, written before the record
// goes; a crawl that cannot keep it keeps its record), so it reads
// "interrupted" to every reader, as it did with the record (Resume
// continues it).
// Answers {"stopped": [{"run", "host", "earlier_version"}]}: earlier_version
// when the job was run by another version than `version` (records before
// the version was kept name none).
Json stop_leftovers(const fs::path& runs, std::string_view version);
// The setting a cleared dead job's record leaves in its crawl's database.
inline constexpr std::string_view CUT_OFF = "cut_off";
// The engine's check before a read-only open rolls back the journal a
// killed writer left (sql::set_writer_check): "" when no live job of
// another process group works in the run folder of the crawl database `db`
// (a job's own steps may go on from what one of them left), else the
// sentence saying which job holds the crawl.
std::string job_writing(const fs::path& db);

// Forgets that the crawl's job was cut off: for a job that goes on with it
// (a resume), which writes its own end.
void clear_cut_off(const fs::path& run_dir);

// The most memory a crawl's jobs took on this computer, in MB (the job's
// processes and the browser's, together), and whether a browser rendered
// or fetched pages for it: kept by the crawl job as the setting
// MEMORY_PEAK, {"mb": 812, "browser": false}. A crawl made before it was
// kept has none (mb 0).
struct MemoryPeak {
  long long mb = 0;
  bool browser = false;
};
inline constexpr std::string_view MEMORY_PEAK = "memory_peak";
// Keeps `peak` in the crawl's database, or the larger one a job of the
// same crawl (before a resume) kept; throws zelto::Error (sql::DbError)
// when the database cannot be written.
void keep_memory_peak(const fs::path& run_dir, const MemoryPeak& peak);
// The peak kept in a crawl's settings value (mb 0 for none or a value
// that is not one).
MemoryPeak memory_peak_of(const std::string& value);
// The most the latest `latest` crawls that kept a peak took, of those
// without a browser and of those with one (0 where none kept one), the
// newest by their folder's start stamp; a folder that cannot be read is
// passed over.
struct LatestPeaks {
  long long off = 0, on = 0;
};
LatestPeaks latest_peaks(const fs::path& runs, int latest);

Json prefs_get(const fs::path& data);
Json prefs_put(const fs::path& data, const std::string& input);
Json prefs_restore(const fs::path& data, const std::string& name);

// "run\tearlier run": the checks newly flagging and no longer flagging.
Json issue_diff(const fs::path& runs, const std::string& pair);

// How far the crawl fetched what its XML Sitemaps list: {"listed": the
// distinct URLs they list, "fetched": those the crawl holds as HTML pages
// with status 200}; null when it tells nothing (no sitemap read, no URL
// listed, a crawl of part of the site, one the user stopped). The Overview
// and the run pack read it from here, as `ledger.sitemap_cover`.
Json sitemap_cover(sql::Db& db, const Json& ledger);

// A crawl, or every crawl of a property, to the Trash: {"ok": true,
// "trashed": [run...]}, or {"ok": false, "error"} while one runs.
Json delete_crawl(const fs::path& runs, const std::string& run);
Json delete_property(const fs::path& runs, const std::string& host);

// A file for the user in the downloads folder: {"name", "path"}.
Json save_download(const std::string& name, const std::string& input);

// The site's icon as a raster data address, or "": {"icon"}.
Json icon(const fs::path& runs, const std::string& host);

// The address forms of a site (https/http, with and without "www."), each
// asked once without following redirects: {"target", "variants": [{url,
// status, location, ms, error}], "answers_200", "pick"}.
Json variants(const std::string& target);

// The site key of a run: the host key its crawl was filed under.
std::string host_of_run(const fs::path& run_dir);

// The values of the saved extractions stored in a run's crawl database:
// {"names": [...], "values": {name: {url: value}}}, or null when none were
// stored (part of the crawl data, so the window reads them with the crawl).
Json stored_extractions(const fs::path& run_dir);

// Calls each(url, html) for the stored HTML pages of a run in crawl order,
// one page read back at a time; bodies that cannot be read back are left
// out.
void each_stored_html(const fs::path& run_dir,
                      const std::function<void(const std::string&, const std::string&)>& each);

// The stored HTML pages of a run read one at a time, for modules that must
// not hold every page at once: the addresses chosen (in crawl order, those
// `keep` accepts, at most `limit` of them, 0 for all; or the one page of
// `url`, when it was stored), then each page's HTML read back when asked;
// nullopt when its body cannot be read. An empty `keep` takes every page.
// Only the chosen pages' index entries of the body store are held.
class StoredPages {
 public:
  StoredPages(const fs::path& run_dir, const std::function<bool(const std::string&)>& keep,
              std::size_t limit);
  StoredPages(const fs::path& run_dir, const std::string& url);
  ~StoredPages();
  StoredPages(const StoredPages&) = delete;
  StoredPages& operator=(const StoredPages&) = delete;

  const std::vector<std::string>& urls() const { return urls_; }
  std::optional<std::string> html(std::size_t i);

 private:
  void choose(const std::string& sql, const sql::Params& params,
              const std::function<bool(const std::string&)>& keep, std::size_t limit);
  std::vector<std::string> urls_;
  std::vector<std::string> hashes_;
  struct Store;
  std::unique_ptr<Store> store_;
};

}  // namespace zelto::runs
