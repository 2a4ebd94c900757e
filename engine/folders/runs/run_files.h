// What the reader takes from one run folder, and the small helpers every
// answer of the module shares.
#pragma once

#include <filesystem>
#include <string>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::runs {

namespace fs = std::filesystem;

// Queue states of a URL still to be fetched, as an SQL list.
inline constexpr const char* LEFT_STATES = "('queued','fetching','held')";

struct CrawlFacts {
  std::string run, host, start, mode, agent, user_agent, stopped;
  // The stage after the fetching during which the crawl was stopped
  // ("rendering", "extra requests", "Lighthouse", "data sources", "log
  // file"), or empty.
  std::string stopped_stage;
  // The sentence the crawl wrote when its URL limit ended it, or empty.
  std::string capped;
  // The rendering and Lighthouse steps' pages: {done, of} (the pages a stop
  // left are of − done), with the pages Chrome gave up on (gave_up) and
  // the sentence of a failed Chrome UX Report read (field_failed); null
  // when the crawl has no such step.
  Json render = nullptr, lighthouse = nullptr;
  // The later steps the crawl's job ended as stuck (the setting "stalled":
  // [{step, minutes}], the step by its word, "rendering" or "Lighthouse",
  // and the minutes it had made no progress); [] for none.
  Json stalled = Json::array();
  // The pages the user's move on to the XML Sitemaps left from the links
  // (held "links no longer followed"), which a resume fetches; 0 for none.
  long long moved_on = 0;
  // The outside sources whose read failed (failed_sources), [] for none.
  Json sources_failed = Json::array();
  // The outside sources the crawl read or tried to (sources_read).
  Json sources_read = Json::array();
  // A stopped crawl's steps as its store holds them, for the list of its
  // stages: pages fetched and queued from links and from the sitemaps,
  // resources fetched and queued, and how its sitemaps were read; null for
  // a crawl that was not stopped.
  Json steps = nullptr;
  // The run folder name of the crawl this crawl was compared with when it
  // was made (stored_base), empty when it was compared with none.
  std::string compared;
  Json job;  // job.json, or null
  bool job_alive = false;
  // The step a job making this crawl was in when it was cut off, kept when
  // its dead job record was cleared (the setting CUT_OFF); empty for none.
  std::string cut_off;
  bool finished = false;
  bool blocked = false;  // the site refused the crawl (an "access" record)
  double started_at = 0, finished_at = 0;
  long long urls = 0, left = 0, findings = 0, flagged = 0, checks = 0;
  // A sample crawl's page count per group, and the URLs its end left out
  // (skipped "sample"), which Crawl the Rest fetches; 0 for other crawls.
  long long sample = 0, sample_left = 0;
  // The HTML pages the URL limit counts (fetched or failed, over the whole
  // run folder, as the crawler counts them) and those still to fetch.
  long long pages_counted = 0, pages_left = 0;
  // The URLs a depth limit kept out of the crawl (skipped "depth"), once the
  // crawl kept them (the setting "deeper"); null when it did not.
  Json deeper = nullptr;
  Json html200 = nullptr, completeness = nullptr, blocked_status = nullptr;
  Json grade = nullptr;  // an import's grade verdicts (texts), or null
  // An import's tool, its export's date and what the import kept of the
  // export's rows ("import_quality"); empty or null for a crawl.
  std::string source, export_date;
  Json quality = nullptr;
  Json access = nullptr;         // the site's refusal (the "access" record), or null
  Json counts = Json::object();  // library::crawl_counts
  // Which pages the crawl's findings speak of, from its audits' marks
  // (library::audit_cover): {"urls": the URLs the audit whose findings it
  // holds ran on, "ended": whether an audit ended, "unfinished": whether a
  // later one began and did not end, "earlier": whether the findings are
  // an audit's of fewer URLs than the crawl holds}; null for a crawl whose
  // audits kept no marks.
  Json audit = nullptr;
  // The tickets and the open ones among them; null before any ticket build.
  Json tickets = nullptr, open = nullptr;
  // What a resume starts from: the scope options the crawl runs with (the
  // keys a resume may change, from its stored crawl options), its last
  // rate and how it fetched ("http" or "chrome"; empty when not known).
  Json opts = Json::object();
  double rps = 0;
  std::string fetch;
};

CrawlFacts read_facts(const fs::path& run_dir);
// The URLs of a crawl fetched or failed, of every kind: the run list's
// `urls`, the figure every reader gives as the URLs a crawl fetched (a stop
// sentence's "after 207 URLs fetched" too).
long long urls_fetched(sql::Db& db);
// The crawl a crawl was compared with when it was made: its setting
// "compared_with", else the name its changes.json begins with (a crawl
// made before the setting was kept); empty for none.
std::string stored_base(const fs::path& run_dir, const std::string& setting);
Json entry_of(const CrawlFacts& facts);

// The run folder of `run` in `runs`, after checking the name; throws
// zelto::Error when it holds no crawl.
fs::path crawl_folder(const fs::path& runs, const std::string& run);

// crawl.sqlite of the run, read-only.
sql::Db open_crawl_db(const fs::path& run_dir);

// A JSON file's value, or null when it is missing, unreadable, not a regular
// file or not JSON.
Json read_json_file(const fs::path& file);

// The site key (Site::key of core/site.h) of any spelling of a site: lower
// case, no scheme, path, leading "www." or usual port, another port joined
// by "_" ("[::1]:8080" gives "ipv6-0-0-0-0-0-0-0-1_8080").
std::string host_key(const std::string& address);

// Why a crawl cannot start at address, as a sentence saying what to give
// instead; the empty text when it is a web address with a host and a port
// the crawler can use.
std::string start_refusal(const std::string& address);

}  // namespace zelto::runs
