// The Search Console and Analytics months this computer keeps of a site,
// past the services' own retention (Search Console 16 months, Analytics 2
// or 14): one JSON file a calendar month, <data>/gsc/<site>/YYYY-MM.json
// and <data>/ga4/<site>/YYYY-MM.json, <site> the host in lower case
// without "www.". A Search Console month file is also what the monthly
// archive loader of a crawl reads (month, complete, empty, pages).
//
//   get     the kept months, one summary each, and whether the site is
//           connected to be archived
//   report  the months of a period added up beside the period before
//   pull    reads every month Google still has that is not kept whole yet
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/json.h"
#include "sources/client/client.h"

namespace zelto::archive {

enum class Kind { gsc, ga4 };

// Months Google keeps, the current one included.
inline constexpr int GSC_MONTHS_BACK = 16;
inline constexpr int GA4_MONTHS_BACK = 14;
// The most rows one list of a report answer holds, largest first.
inline constexpr std::size_t REPORT_ROWS = 5000;

// The folder a kind's months of a host are written to.
std::filesystem::path site_folder(Kind kind, const std::string& host);

// The kept month records of a host, oldest first; a file that cannot be
// read as a JSON object with a "YYYY-MM" month is passed over.
std::vector<Json> kept(Kind kind, const std::string& host);

// {"months": [summary…], "connected": bool, "days"}. A Search Console
// summary: month, pages, clicks, impressions, queries, complete; an
// Analytics one: month, sessions, organic, key_events, pages, complete.
// "days" holds the newest 90 archived days, every day of each kept month's
// window ([date, clicks, impressions]; Analytics [date, sessions, organic,
// key events], null where a month was kept without a figure); Search
// Console adds "discover" (the same of Discover) and "top" ({month,
// queries}: the first 50 searches of the newest month that has them).
Json get(Kind kind, const std::string& host);

// The period report of {"host", "months" (0: all kept), "type"}: the
// members the window's Search Console and Analytics views read (months,
// from, to, complete, totals, prev, days, prev_days, extras, the row
// lists). Throws zelto::Error for an ask that is not that map.
Json report(Kind kind, const Json& ask);

// The calendar of a pull: today's date (ISO), normally the UTC date.
struct PullOptions {
  std::string today;
};

// Reads from Google every month of the retention window that is not kept
// complete yet and writes its file; gives {"ok": true, "months": [labels
// written]}. Throws zelto::Error with the user's sentence when the site is
// not connected or Google refuses; months written before stay.
Json pull(Kind kind, const std::string& host, const sources::Calls& calls,
          const PullOptions& options = {});

// ---- Shared by the parts of this module -------------------------------------------

// Lower case, one leading "www." removed.
std::string site_name(const std::string& host);

// A calendar month.
struct Month {
  int year = 0;
  int month = 0;                  // 1..12
  std::string label() const;      // "YYYY-MM"
  std::string first_day() const;  // ISO
  std::string last_day() const;   // ISO
  Month plus(int months) const;   // months may be negative
  bool operator<(const Month& o) const { return year != o.year ? year < o.year : month < o.month; }
  bool operator==(const Month& o) const = default;
};

// "YYYY-MM" or an ISO date's month; nullopt for anything else.
std::optional<Month> month_of(const std::string& text);
// Today's UTC date, ISO.
std::string today_utc();
// An ISO date moved by whole days.
std::string add_days(const std::string& iso, int days);

// The site's Google choices of the connections record ({} when none).
Json site_choices(const std::string& host);
// The access token of the site's account, nullopt when the client replays
// answers; throws zelto::Error with the user's sentence when there is none.
std::optional<std::string> token_for(const sources::Calls& calls, const Json& choices,
                                     const std::string& service);

// Writes one month record as its file, replacing it whole.
void write_month(Kind kind, const std::string& host, const Json& record);

}  // namespace zelto::archive
