// The market analysis of one site through the paid DataForSEO APIs (Labs,
// SERP, Backlinks) on the user's own login, within a spending cap: its
// competitors, the searches each domain ranks for, the Google results and
// AI Overviews of the tracked searches, each domain's backlink summary and
// the keyword gaps; the cost estimate beforehand; and each site's market
// folder <data>/market/<site>/ with settings.json, latest.json,
// history.jsonl, suggested.json and serp-suggest.json.
//
//   bridge -m zelto_market estimate|run|latest HOST [--comps a.com,b.com]
//          [--discover N] [--searches N] [--searches-file F]
//          [--max-cost D] [--responses FOLDER]
//
// Every file of a market folder is written to a temporary file and renamed
// under the folder's lock, and history lines are appended whole under it,
// so writers from several engine processes never interleave.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/http.h"
#include "core/json.h"
#include "sources/client/client.h"

namespace zelto::market {

// ---- tables -----------------------------------------------------------------

inline constexpr std::string_view READ = "November 5, 2026";  // the date of PRICE

struct Prices {
  double labs_task, labs_item, serp_page, serp_aio, backlinks_summary;
};
inline constexpr Prices PRICE = {0.012, 0.00012, 0.002, 0.002, 0.024};

struct Market {
  int location_code;
  std::string_view language_code, name;
};
extern const std::vector<Market> MARKETS;

inline constexpr int RANKED_LIMIT = 500;

// The data API's paths of the paid requests.
inline constexpr std::string_view COMPETITORS_PATH =
    "dataforseo_labs/google/competitors_domain/live";
inline constexpr std::string_view RANKED_PATH = "dataforseo_labs/google/ranked_keywords/live";
inline constexpr std::string_view BACKLINKS_PATH = "backlinks/summary/live";
inline constexpr std::string_view SERP_PATH = "serp/google/organic/live/advanced";

// What one request to `path` costs at the built-in prices (0 for a path
// the table does not price): the price of a request before any answer of
// the run has said what requests cost.
double list_price(std::string_view path);

// Domains that are never competitors: very large general sites, retail
// chains, and review and listing sites (bare form).
extern const std::vector<std::string_view> GIANTS;
extern const std::vector<std::string_view> RETAIL;
extern const std::vector<std::string_view> DIRECTORIES;
bool listed_in(const std::vector<std::string_view>& set, std::string_view d);

inline constexpr std::string_view DATAFORSEO_ITEM = "zelto-dataforseo";

// ---- folders and names --------------------------------------------------------

std::string data_dir();
// The site's market folder, created when missing. Throws zelto::Error with
// a sentence for a host whose site key is empty, "." or "..".
std::string folder(const std::string& host);
std::string bare(std::optional<std::string_view> h);
std::string safe(std::string_view s);

// ---- settings -------------------------------------------------------------------

// The market record {"location_code", "language_code", "name"}; with `put`
// its truthy "location_code" and "language_code" are stored first.
Json settings(const std::string& host, const std::optional<Json>& put = std::nullopt);

// ---- the estimate ---------------------------------------------------------------

Json estimate(long long comps = 0, long long discover = 5, long long searches = 25,
              const Json& cap = 2.0);

// ---- paid calls -----------------------------------------------------------------

// A construction that must end the engine request (no login, paid calls
// switched off): the message goes to standard error, exit status 1.
class Stop : public Error {
 public:
  using Error::Error;
};

inline constexpr std::string_view NO_PAID =
    "paid calls are off (ZELTO_NO_PAID): tests never call DataForSEO";
inline constexpr std::string_view NOT_CONNECTED =
    "DataForSEO is not connected: add your login in Settings › Connections › SEO Data";

class Run {
 public:
  // `cap` in US dollars (a number, or text spelling one); `recorded` the
  // folder of recorded answers (replay mode), empty or absent for live calls.
  Run(const Json& cap, const std::optional<std::filesystem::path>& recorded = std::nullopt);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The result list of the one task, or null when the call was refused or
  // failed (its one line is then in `errors`). Safe from several threads.
  Json post(const std::string& name, std::string_view path, const Json& task);

  std::vector<std::string> errors_copy() const;
  std::size_t error_count() const;

  double cap;
  double spent = 0.0;
  double dearest = 0.0;
  std::vector<std::string> errors;
  sources::Calls calls;
  mutable std::mutex lock;
  http::Headers hdr;

 private:
  bool reserve(const std::string& name, std::string_view path, double& held);
  void settle(double held, std::optional<double> cost);
  void record(std::string line);

  double held_ = 0.0;   // the costs reserved by the requests in flight
  int in_flight_ = 0;   // requests sent and not yet answered
  bool known_ = false;  // whether any answer has stated a cost yet
  std::condition_variable_any priced_;
};

// ---- readers of the data API ------------------------------------------------------

Json competitors(Run& R, const std::string& host, const Json& mk, std::optional<long long> n);
Json ranked(Run& R, const std::string& domain, const Json& mk);
Json backlinks(Run& R, const std::string& domain);
std::pair<std::string, std::string> result_domain(const Json& it);
Json& references(const Json& node, Json& out);
Json serp(Run& R, const std::string& keyword, const Json& mk,
          const std::vector<std::string>& domains);
Json serp_sites(Run& R, const std::string& keyword, const Json& mk);

// ---- competitors -----------------------------------------------------------------

bool _off(const std::string& d, const std::string& host, const std::vector<std::string>& skip);

struct DiscoverArgs {
  std::vector<std::string> seeds, searches, skip;
  long long n = 15;
  Json cap = 1.0;
  bool fresh = false;
  std::optional<std::filesystem::path> recorded;
};
Json discover(const std::string& host, const DiscoverArgs& a = {});

// Stores `found` (any value but absent) and gives null, or gives the stored
// record when it is fresh and for the same location, else null.
Json suggested(const std::string& host, const std::optional<Json>& found = std::nullopt,
               double days = 30, const Json& mk = nullptr);

// ---- gaps, the run and its results ------------------------------------------------

Json gaps_of(const Json& mine, const Json& theirs);

using Progress = std::function<void(const std::string&)>;
void print_line(const std::string& s);  // one line on standard output, flushed

struct RunArgs {
  std::vector<std::string> comps;
  long long discover = 5;
  std::vector<std::string> searches;
  Json cap = 2.0;
  std::optional<std::filesystem::path> recorded;
  Progress progress = print_line;
};
Json run(const std::string& host, const RunArgs& a = {});
Json summary(const Json& snap);
Json latest(const std::string& host);

// The tallies of a domain over a run's tracked-search records.
long long aio_cited(const std::string& d, const Json& records);
long long top10_tracked(const std::string& d, const Json& records);
long long aio_count(const Json& records);

// ---- the market folder's files ------------------------------------------------------

// Reads a market file as JSON; null when missing, unreadable or malformed.
Json read_json(const std::filesystem::path& path);
// Writes one market file whole (temporary file, rename) under the folder's lock.
void write_json(const std::filesystem::path& path, const Json& value);
// Appends one line whole under the folder's lock.
void append_line(const std::filesystem::path& path, const Json& value);

}  // namespace zelto::market

extern "C" int zelto_main(int argc, char** argv);
