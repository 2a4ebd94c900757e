// DataForSEO, the paid search and AI-answer API, version 3: every call is a
// POST of a JSON array holding one task to the base address (the endpoint
// table's DATAFORSEO row) plus an endpoint path, with "Authorization: Basic"
// and the user's credential; the answer carries `status_code` (20000 for
// success), `status_message`, `cost` in US dollars and `tasks`.
//
// The login lives only in the secret item "zelto-dataforseo"; its
// credential is never logged, shown or written into an answer or a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/http.h"
#include "core/json.h"
#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::dataforseo {

inline constexpr std::string_view SECRET_ITEM = "zelto-dataforseo";
inline constexpr int OK = 20000;  // the status code of success, request and task alike

// The Basic credential of a stored login, without the "Basic " prefix:
// "login:password", or the Base64 of it as DataForSEO shows it (padded or
// not), give the same credential; blanks around it are ignored; empty or
// absent gives "".
std::string dataforseo_auth(std::optional<std::string_view> login);

// The base address of the API, ending in "/".
std::string base_address();

// The price kinds of a run, in the order of every estimate.
struct PriceKind {
  std::string_view kind, label;
};
extern const std::vector<PriceKind> DFS_KINDS;

// The built-in price of one call of `kind` (US dollars) and what it covers;
// nullopt for a kind the list does not hold.
struct ListPrice {
  double price;
  std::string_view covers;
};
std::optional<ListPrice> list_price(std::string_view kind);
inline constexpr std::string_view DFS_LIST_READ = "November 5, 2026";
inline constexpr int AI_RUNS = 3;  // AI Overview searches per tracked search

// ---- learned prices -------------------------------------------------------

// <data folder>/dataforseo-costs.json, the data folder by the engine's rule
// (ZELTO_DATA when set and not empty, else the program's data folder).
std::string dfs_costs_file();

// The learned prices as stored: an object of kind to costs, oldest first;
// an empty object when the file is missing, unreadable or not an object.
Json learned_prices();

// A run's stated costs by kind, in the order the run first met each kind.
using CostRecord = std::vector<std::pair<std::string, std::vector<double>>>;

// Merges a run's costs into the file: each cost rounded to 6 decimals, the
// newest 20 per kind kept, other kinds untouched. Writers take an exclusive
// lock beside the file and replace it by renaming a temporary file of their
// own process. Nothing happens for an empty record. Throws zelto::Error
// with a sentence when the file cannot be written; the old file stays.
void dfs_costs_keep(const CostRecord& seen);

// The price of one call of `kind` the user can expect: the middle of the
// learned costs (of an even count the higher middle one), else the list
// price; nullopt without either. `source` gets where it came from.
std::optional<double> unit_price(const Json& learned, std::string_view kind,
                                 std::string* source = nullptr);

// ---- the estimate ---------------------------------------------------------

// The calls, rows, total, safe figure and sentence of a run over `pages`
// key pages, `prompts` AI prompts and `searches` tracked searches, under the
// cap `max_cost`. Reads only the learned prices; sends nothing.
Json dfs_estimate(long long pages = 20, long long prompts = 0, double max_cost = 1.0,
                  long long searches = 0);

// ---- one run's calls ------------------------------------------------------

// The state of one run's paid calls, made one after another on one thread.
class PaidCalls {
 public:
  // `login` is the stored secret (absent in replay: no Authorization
  // header then); `max_cost` the cap in US dollars. The learned prices are
  // read once here, for the cap's expected prices.
  PaidCalls(const sources::Calls& calls, std::optional<std::string_view> login, double max_cost);

  // Posts `task` to `path` as the call `name` and gives the first task's
  // result, or null when the call was refused or failed (the reason is then
  // errors[path]). The stated cost is booked under `kind` when given. A
  // call goes out only when spent plus its expected price (the larger of the
  // dearest call so far and the kind's learned, else listed, price) stays
  // within the cap, so a cap of 0 sends nothing.
  Json post(const std::string& name, const std::string& path, const Json& task,
            const std::string& kind = "");

  // Resolves Google's redirect links in a result in place through the
  // goto-link converter, 100 links a call; unresolved objects get
  // "hidden": true.
  void unhide(const std::string& name, Json& res);

  double spent = 0;
  double dearest = 0;
  Json errors = Json::object();       // endpoint path: the last failure's message
  std::size_t calls_answered = 0;     // calls whose task DataForSEO answered
  std::size_t calls_failed = 0;       // calls sent whose request or task failed
  std::string first_failure;          // the message of the first of them
  std::vector<std::string> failures;  // the message of each of them, in order
  bool refused = false;               // DataForSEO refused the login
  CostRecord costs;
  double max_cost;

 private:
  bool within_cap(const std::string& kind) const;
  // Notes a sent call that brought no readable answer; gives null.
  Json fail(const std::string& path, const std::string& message);
  void book(const std::string& kind, double cost);
  Json ask(const std::string& name, const std::string& path, const Json& body) const;

  const sources::Calls& calls_;
  http::Headers hdr_;
  std::string base_;
  Json learned_;
};

// The redirect marker of Google's result links.
inline constexpr std::string_view GOTO_MARK = "google.com/goto";
inline constexpr std::size_t GOTO_BATCH = 100;
inline constexpr std::string_view GOTO_PATH = "appendix/goto_url_converter";

// ---- the prompts kept per site ------------------------------------------

inline constexpr std::size_t MOST_PROMPTS = 20;  // kept for a site, asked by a run

// <data folder>/dataforseo-prompts.json: bare host to its prompts.
std::string prompts_file();

// The prompts kept for a site (any form of its host), in order.
std::vector<std::string> kept_prompts(const std::string& host);

// Keeps the prompts of `text` (one a line, trimmed, blank lines skipped)
// for the site, the first MOST_PROMPTS of them; no prompt forgets the
// site's list. Gives a warning sentence when some were left out, else "".
// Throws zelto::Error with a sentence when the file cannot be written.
std::string keep_prompts(const std::string& host, const std::string& text);

// ---- the run --------------------------------------------------------------

// The DataForSEO source of the sources command over the run folder `run`:
// without a stored login (and no replay folder) only the not-connected
// status is written; else the AI answers with the probe of cited pages,
// the AI Overview of the tracked searches (the sections whose rows a check
// reads, first, so that the cap never leaves them unasked for the others),
// the index checks of the key pages, the brand search and business
// listing, the copies check and the summary run in this order, every paid
// call through one PaidCalls within --max-cost. The rows are committed
// after each section, replacing the earlier run's where this run was
// answered, the learned prices kept after the last commit.
void dataforseo(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls);

// The pieces of a text (split after ".", "!" or "?" and the white space
// that follows) of 8 words or more, each in lower case with its words
// joined by single blanks.
std::vector<std::string> sentences(std::string_view text);

// The first piece of 12 to 30 words, trimmed; "" when there is none.
std::string searched_sentence(std::string_view text);

// Facts of one page that carries the key page `original`'s sentences:
// {"fetched": false}, or {"fetched": true, "noindex", "canonical",
// "links_back", "shared"}. With a replay folder the page is read from
// "copy-<safe url>.html" there and nothing is sent; live, one GET over
// http or https, at most 5 redirects, every hop refused unless its host
// resolves only to public addresses (ZELTO_COPY_FETCH_LOOPBACK=1 lets
// loopback through, for tests), 20 seconds a wait, 2000000 bytes at most.
inline constexpr const char* COPY_LOOPBACK = "ZELTO_COPY_FETCH_LOOPBACK";  // "1": tests only
Json copy_facts(const std::string& url, const std::string& original, const sources::Calls& calls,
                const std::vector<std::string>& sents = {});

// The tracked searches of a file: "queries" of a ".json" object, else one
// a line; white space collapsed, lower case, at most 200 characters,
// repeats dropped. Any problem with the file gives the empty list.
std::vector<std::string> read_searches(const std::string& path);

// The facts of one Google results page with the AI Overview loaded, for
// the site's bare host: "shown", "sources", "page_one", "videos", "paa",
// "own_page_one", "own_sources".
Json ai_overview_facts(const Json& res, const std::string& host);

}  // namespace zelto::dataforseo
