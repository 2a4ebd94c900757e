// Microsoft Clarity: visitor behaviour of a site's pages, read once per UTC
// day per connected project and kept as day files, merged over the newest
// 28 days and written into a crawl's source rows (source "clarity").
//
//   parsing   low, num, first (field names and values), page_key, parse
//             (a live insights answer), merge (a page's days), ai_parse
//   tokens    the project tokens in the secret item zelto-clarity-token
//   client    ask (data export, Bearer token, ZELTO_CLARITY_API) and the AI
//             Visibility tables (ZELTO_CLARITY_AI_API)
//   archive   <data>/clarity/<site key>/<UTC day>[-Nd].json and ai.json
//   pull      one pull per site and UTC day; window, get (the summary),
//             crawl (the rows of a crawl)
//
// The token travels only in the Authorization header of the requests: no
// answer, error text or log line holds it.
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

namespace zelto::clarity {

inline constexpr int WINDOW = 28;        // days merged; span of the AI Visibility pull
inline constexpr int MIN_SESSIONS = 30;  // sessions before a page is judged
inline constexpr int AI_PAGES = 10;      // pages of 100 rows per AI Visibility table
inline constexpr std::string_view ITEM = "zelto-clarity-token";
inline constexpr std::string_view LABEL = "Zelto Microsoft Clarity tokens";

// Every failure of a call to Clarity; the message is a sentence for the user.
class ClarityError : public Error {
 public:
  using Error::Error;
};

// ---- field names and values -------------------------------------------

// A field name reduced to the letters a to z ("Page URL" -> "pageurl").
std::string low(const Json& k);
// A number out of a cell: "1,234" 1234, "12.5%" 12.5, "1:02:03" 3723,
// "12s" 12; nullopt when it holds none.
std::optional<double> num(const Json& v);
// The number of the first of `names` (reduced names) the row holds readably.
std::optional<double> first(const Json& row, const std::vector<std::string>& names);

// ---- page keys -----------------------------------------------------------

// The key behaviour data is filed under: scheme and host lower-cased, an
// empty path "/", tracking parameters and the fragment dropped, the rest as
// written; "" for anything but an absolute http(s) address. Throws
// zelto::Error for an authority with broken brackets.
std::string page_key(std::string_view u);

// ---- answers and merging ------------------------------------------------

struct Parsed {
  Json pages = Json::object();   // page key (or key|device) -> metrics record
  Json fields = Json::object();  // metric name -> sorted column names
};
// A live insights answer (a list of metric blocks) as metrics records.
Parsed parse(const Json& answer);

// Python's round(x, 2): the nearest, exact halves to even.
double round2(double x);

// The figures of one page's day record that the merge reads: the counts,
// averages and shares, each a number or missing.
struct DayFigures {
  static constexpr int kFields = 18;
  std::uint32_t present = 0;  // bit i: value[i] was given
  double value[kFields] = {};

  // Throws zelto::Error for a record that is not a map or holds a field
  // that is not a number.
  static DayFigures of(const Json& day);
  // As a few bytes (the present figures only), and back.
  std::string bytes() const;
  static DayFigures of_bytes(std::string_view b);
};

// Folds the day records of one page into its merged record, one day at a
// time, so a window never holds the days themselves.
class Merger {
 public:
  void add(const Json& day);  // throws zelto::Error for a record that is not a map
  void add(const DayFigures& day);
  Json result() const;
  // The state as bytes, for a merge kept outside memory, and back.
  std::string bytes() const;
  static Merger of_bytes(std::string_view b);

 private:
  static constexpr int kCounts = 9, kAveraged = 3, kShares = 6;
  double count_[kCounts] = {};
  bool counted_[kCounts] = {};
  double avg_sum_[kAveraged] = {}, avg_weight_[kAveraged] = {};
  double share_sum_[kShares] = {}, share_weight_[kShares] = {};
  long days_ = 0;
};
Json merge(const std::vector<Json>& days);

// The AI Visibility rows as {"cited": key -> {"citations"}, "bots": key ->
// {"requests", "share", "status"}}.
Json ai_parse(const Json& cited, const Json& bots, const std::string& start = "");

// ---- downloaded exports --------------------------------------------------

// A JSON export as a table, headings first; nullopt for a value that is
// no export of this shape.
std::optional<std::vector<std::vector<std::string>>> table_of(const Json& value);
// A flat export's rows (maps of heading to cell) as page key -> record.
Json parse_flat(const Json& rows);

// ---- project tokens -------------------------------------------------------

// The stored records {"name", "key", "host"}, in order; empty on a damaged value.
std::vector<Json> tokens();
// Stores the whole list (an empty one removes the item); false when refused.
bool tokens_write(const std::vector<Json>& list);
// The lock every read-change-write of the token list holds.
std::filesystem::path tokens_lock();
// Changes the list under the lock, so two saves at once both keep theirs.
bool tokens_change(const std::function<std::vector<Json>(std::vector<Json>)>& change);
// The connections' key-set of a token ("TOKEN" or {"key", "name", "host"}):
// proved by one question over 3 days, bound to its site, put last.
Json token_set(const std::string& value);
// The connections' key test: each project, its site and archived days.
Json token_test(const std::string& host);
// The first record whose host is the site; else, for a token kept by an
// earlier version, the first whose host is the site's earlier spelling.
std::optional<Json> token_for(std::string_view host);
// The bare host most of the addresses are on ("" for none).
std::string main_host(const std::vector<std::string>& pages);
std::string main_host(const Json& pages);  // the keys of a map of pages

// ---- client -----------------------------------------------------------------

std::string api();     // ZELTO_CLARITY_API or the data export address
std::string ai_api();  // ZELTO_CLARITY_AI_API or the AI Visibility base ("…/mcp")
// The project's live insights of the last 1 to 3 days by up to 3 dimensions.
Json ask(const std::string& key, double days = 1, const std::vector<std::string>& dims = {"URL"});

// ---- archive ----------------------------------------------------------------

// A site as every module names it (core/site.h): "127.0.0.1:40523",
// "shop.example" for "https://WWW.Shop.Example/"; text that names no site
// comes back trimmed and in lower case.
std::string bare(std::string_view h);
std::string bare_host(std::string_view u);  // the site of an address, "" for none
// The host alone, as sites were keyed before their ports counted: the
// spelling of tokens and folders kept by earlier versions.
std::string earlier_bare(std::string_view h);
std::string site_key(std::string_view host);  // the site's folder name, "127.0.0.1_40523"
std::filesystem::path data_dir();
// <data>/clarity/<site key>; throws zelto::Error for a site key that is
// empty, "." or "..".
std::filesystem::path arch_dir(std::string_view host);
std::string today();  // the UTC date, YYYY-MM-DD
// Writes today's day file from an answer and gives the day record.
Json keep(std::string_view host, const Json& answer, int days = 1, double pulled = 0,
          const std::string& source = "api", const Json& devanswer = nullptr);
// The day files' names in name order (names starting with a digit, ".json").
std::vector<std::string> day_files(std::string_view host);
// The site's day records in file-name order (unreadable files left out);
// with `newest`, only the newest that many files by name.
std::vector<Json> archive(std::string_view host, std::optional<std::size_t> newest = {});
bool pulled_today(std::string_view host);

// ---- pulls ----------------------------------------------------------------------

Json pull(std::string_view host, bool force = false);
Json pull_all();

Json ai_post(const std::string& key, const std::string& path, const Json& body);
std::vector<Json> ai_rows(const std::string& key, const std::string& path, const Json& filters);
Json ai_pull(std::string_view host, const std::string& key, int days = WINDOW);
Json ai_kept(std::string_view host);

// ---- window, summary, crawl -------------------------------------------------------

// The pages and devices merged over the newest `n` day files.
Json window(std::string_view host, int n = WINDOW);
// The summary of a site for the dashboard and the connections screen.
Json get(std::string_view host);
// Writes the site's merged window, devices and AI Visibility maps into the
// crawl database of a run folder.
Json crawl(const std::filesystem::path& run);
// Replaces the crawl's rows of source "clarity" with the site's merged
// window (kinds page and device) and the AI Visibility maps `ai` (kinds
// cited and ai_bot), each row made from the merge state as it is written.
// Gives the window's facts {"pages", "devices" (counts), "days", "from",
// "to", "capped"}; a window without pages writes nothing.
Json write_window(sql::Db& db, std::string_view host, const Json& ai = nullptr);

}  // namespace zelto::clarity
