// Google Search Console: the pull of a crawl's site (six search analytics
// reports, read page by page, 25,000 rows a request), and the monthly
// archive of older months loaded into the crawl.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/options.h"
#include "core/sqlite.h"
#include "sources/client/client.h"

namespace zelto::checks {
class Crawl;
}

namespace zelto::gsc {

inline constexpr int ROW_LIMIT = 25000;

// What every report request of one pull shares.
struct Context {
  const sources::Calls* calls = nullptr;
  std::string url;     // the search analytics endpoint of the property
  http::Headers hdr;   // Authorization, or none when replaying
  std::string d0, d1;  // the window, ISO dates, both included
};

// Asks one report page after page; hands each page's rows to `page` as it
// arrives. Gives the error map of the failed page, or null when the report
// was read to its end.
Json query_pages(const Context& ctx, const std::string& name, const Json& dims, const Json& filters,
                 const std::string& typ, const std::function<void(const Json& rows)>& page);

// The same, gathering every row: (rows, error).
std::pair<Json, Json> query(const Context& ctx, const std::string& name, const Json& dims,
                            const Json& filters = nullptr, const std::string& typ = "");

// URL Inspection of key pages (the most clicked pages, then the crawl's
// indexable pages with the most internal links), at most `cap`; stores
// the answered results as inspection rows, notes "inspection" in `failed`
// when the budget or three unanswered requests in a row end it early, and
// commits. Gives the number of answered inspections. `c` is null when the
// cap is 0 (the crawl is then not opened).
// The clicked pages are read back from the page report's stored rows, so
// no list of them is held while the report is read.
std::size_t inspect_pages(sql::Db& db, checks::Crawl* c, long long cap, const Context& ctx,
                          const std::string& property, std::vector<std::string>& failed);

// The status of listed pages on the crawled host that the crawl did not
// fetch, at most `cap`, as probes rows of the purpose "search console
// page"; notes "probes" in `failed` when the budget ends it early. Gives
// the number of pages asked.
std::size_t probe_listed(sql::Db& db, checks::Crawl* c, long long cap, const sources::Calls& calls,
                         const std::string& start, std::vector<std::string>& failed);

// A stored page row's number field (clicks, impressions) as SQL, 0 when it
// is no number.
std::string stored_number(const char* field);

// The crawl's indexable pages, most internal links first, equal counts in
// text order: the key pages several sources share.
std::vector<std::string> key_pages(checks::Crawl& c);

// The Search Console source of the sources command.
void gsc(sql::Db& db, const std::string& run, const Options& a, const sources::Calls& calls);

// The data folder's archive folder of a host: gsc/ and the host in lower
// case without "www.", else with it, else as given; empty when none exists.
std::filesystem::path archive_folder(const std::string& host);

// Loads the data folder's month files of the host (gsc/<host>/YYYY-MM.json)
// as page_month rows and the setting gsc_months. Commits nothing.
void archive_months(sql::Db& db, const std::string& host);

}  // namespace zelto::gsc
