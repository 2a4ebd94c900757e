// The Lighthouse job: lab data and field data for a finished crawl.
//
//   bridge -m zelto_lighthouse RUN [--per-family N] [--max N] [--urls FILE]
//          [--reports DIR] [--timeout S] [--crux-responses DIR] [--left]
//
// It audits a sample of the crawl's pages (the start address, then the most
// linked page of each page family) with the pinned Lighthouse inside the
// engine's browser program, keeps each report compacted and compressed in
// the crawl database's table `lighthouse`, and adds Chrome UX Report field
// data (phones, 75th percentiles) for the site's origin and the audited
// pages in table `crux`. Saved Lighthouse reports and saved Chrome UX
// Report answers can stand in for both.
//
// The Chrome UX Report key comes from the secret item zelto-crux-key only:
// never from the command line or the environment, and it is written to no
// row, setting, log line or error text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::lighthouse {

// The two tables of the job, created where they are missing.
extern const char* const SCHEMA;
inline constexpr int ZSTD_LEVEL = 10;
inline constexpr const char* CRUX_SECRET = "zelto-crux-key";
// The settings row that says which addresses keep the field data of an
// earlier read because the latest read of them failed (absent when none).
inline constexpr const char* CRUX_KEPT = "crux_kept";
// The source word the read keeps its parts' outcomes under (the origin's
// and the pages' field data), in the setting source_crux_parts.
inline constexpr const char* CRUX_SOURCE = "crux";
// The settings row that says, in a sentence, which addresses the latest
// Chrome UX Report read failed for (absent when it failed for none): the
// crawl job's step and the readers of the crawl say the step failed so.
inline constexpr const char* CRUX_FAILED = "crux_failed";

struct JobOptions {
  std::filesystem::path run;
  int per_family = 1;
  int cap = 25;
  std::optional<std::filesystem::path> urls_file;
  std::optional<std::filesystem::path> reports;
  int timeout = 45;                                 // seconds a page may take to load
  std::string crux_key;                             // empty: no field data from the API
  std::optional<std::filesystem::path> crux_saved;  // saved Chrome UX Report answers
  // Only the pages this crawl holds no report of (a resume of a crawl
  // stopped during Lighthouse): the reports kept are not made again.
  bool left_only = false;
};

// The job: import or run, then field data. Prints its progress lines.
void main(const JobOptions& o);

// ---- sampling
using Sample = std::vector<std::pair<std::string, std::string>>;  // (URL, family)
Sample sample(const std::filesystem::path& run, int per_family, int cap);

// The pages of a URL list file, each with the family "list". Throws Error
// naming the line when a line is not an absolute http or https address.
Sample url_list(const std::filesystem::path& file);

// ---- compaction
Json compact(const Json& lhr);
Json trim(const Json& v, int depth = 0);
Json longest_chain(const Json& chains);
std::int64_t count_rows(const Json& x);
// The stored form: ASCII JSON text compressed into one zstd frame.
std::string encode(const Json& compacted);

// ---- one Lighthouse run
struct RunResult {
  std::optional<Json> report;  // the whole Lighthouse result
  std::int64_t ms = 0;
  std::string error;  // empty with a report
};
// A run that passed its hard limit (four times the page-load wait).
class TimedOut : public Error {
 public:
  using Error::Error;
};
// Lighthouse cannot run here at all: the reason, as the skip notice says it.
class NotAvailable : public Error {
 public:
  using Error::Error;
};
RunResult run_one(const std::string& url, const std::string& chrome, int timeout);
// The last line of stderr, else of stdout, cut to 200 characters, or "no report".
std::string failure_text(const std::string& err, const std::string& out);
// The installed Lighthouse's version when it is the pinned one; throws
// NotAvailable with the reason otherwise.
std::string check_installed();

// ---- Chrome UX Report
// Reads saved queryRecord answers (*.json, in name order) into `crux`.
std::int64_t saved_crux(sql::Db& db, const std::filesystem::path& folder);
// Asks the API for the origin, then each URL, and writes one row each. A
// failed read of an address read before keeps that earlier row; a line and
// the settings row CRUX_KEPT then say so. Any failed read is said in a note
// line and in the settings row CRUX_FAILED.
void crux(sql::Db& db, const std::string& key, const std::vector<std::string>& urls,
          const std::string& origin);
// The request address of queryRecord with the key percent-encoded.
std::string crux_address(const std::string& key);
// Scheme (lower case), "://" and host with port, without user or password.
std::string origin_of(const std::string& start);
// metric name -> its "p75" (null when absent), in the answer's order.
Json p75s(const Json& answer);

}  // namespace zelto::lighthouse
