// The ticket builder: the findings of a run whose checks ran, turned into
// one ticket per check and page group. Tickets are kept across builds in
// the run's crawl database (table tickets: opened, refreshed, closed, never
// deleted; "ALERT-" rows belong to the change alerts and are left alone),
// and written into <run>/tickets as <base>.urls.txt and <base>.md per
// ticket, tickets.json, jira-N.csv (250 tickets each), linear.csv,
// templates.json and t8.json (the self-check).
//
//   Build b = build_tickets("/runs/shop.test-2025-03-03");  // b.printout, b.checks
//
// The files are made in a folder of their own and take the place of the
// earlier build's files only once the build has committed, so a build that
// fails leaves the earlier files whole. Every CSV cell goes through the
// formula guard. The command line is `bridge -m zelto_tickets RUN`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/sqlite.h"

namespace zelto::tickets {

inline constexpr std::size_t JIRA_ROWS = 250;
inline constexpr std::size_t TITLE_CHARS = 90;
inline constexpr std::size_t CELL_CHARS = 32000;
inline constexpr std::size_t SUMMARY_CELL_CHARS = 255;
inline constexpr std::size_t MAX_SKELETON_TEMPLATES = 40;
inline constexpr double GA4_MIN_SESSIONS = 30;
inline constexpr std::string_view NO_DATE = "an earlier date";

inline constexpr std::string_view TABLES_SQL =
    // clang-format off
    "CREATE TABLE IF NOT EXISTS tickets(key TEXT PRIMARY KEY, check_id TEXT, template TEXT, severity TEXT, urls INT, state TEXT, first_seen REAL, last_seen REAL);\nCREATE TABLE IF NOT EXISTS templates(name TEXT PRIMARY KEY, skeleton_hash TEXT, pages INT, example TEXT);\nCREATE TABLE IF NOT EXISTS url_templates(url TEXT PRIMARY KEY, template TEXT, skeleton_hash TEXT);";
// clang-format on

// (URL, evidence) of one finding.
using Pair = std::pair<std::string, std::string>;

// What names a group: its check, its template and its severity, and the
// template's readable name when its key is a skeleton's ("t-…").
struct Head {
  std::string check, tpl, severity;
  std::string label = "";
};

struct Group {
  std::string check, tpl, severity;
  std::vector<Pair> urls;
  Head head() const { return {check, tpl, severity}; }
};

// A group's findings in (URL, evidence) order, read one at a time, so a
// ticket of a million URLs is made without a copy of them.
class Finds {
 public:
  virtual ~Finds() = default;
  virtual std::size_t size() const = 0;
  virtual const std::string& url(std::size_t i) const = 0;
  virtual const std::string& evidence(std::size_t i) const = 0;
};

// The findings of a list of pairs already in order.
class PairFinds : public Finds {
 public:
  explicit PairFinds(const std::vector<Pair>& sorted) : pairs_(sorted) {}
  std::size_t size() const override { return pairs_.size(); }
  const std::string& url(std::size_t i) const override { return pairs_[i].first; }
  const std::string& evidence(std::size_t i) const override { return pairs_[i].second; }

 private:
  const std::vector<Pair>& pairs_;
};

struct Definition {
  std::string title, accept, source;
};

// What the run gives every ticket.
struct RunValues {
  std::string code;     // the property code, may be empty
  std::string site;     // the site of the start address, its port kept
  std::string crawled;  // "March 5, 2025" or NO_DATE
  bool rendered = false;
};

// Sums of what visitors did on a ticket's pages.
struct Evidence {
  Json seen_s = 0, seen_c = 0;
  std::int64_t seen_f = 0;
  double org_s = 0, org_k = 0;
  bool by_clarity = false, by_ga4 = false;
  bool moved() const { return by_clarity || by_ga4; }
};

// Visitors of a ticket's pages: Microsoft Clarity's sessions, pages with
// high friction and citations in AI answers (rows of source "clarity" by
// page key), and organic search visits from the run's Google Analytics 4
// landing rows.
class Visitors {
 public:
  // Reads the rows once; rows that cannot be read leave no evidence.
  void load(sql::Db& db);
  Evidence of(const std::vector<Pair>& sorted_urls) const;
  Evidence of(const Finds& sorted) const;
  // The address cut before "?" and "#", without trailing "/".
  static std::string ga4_key(const std::string& url);

 private:
  void load_clarity(sql::Db& db);
  std::map<std::string, std::pair<double, double>> ga4_;
  std::map<std::string, Json> visits_, cited_;
};

struct Ticket {
  std::string key, code, check, tpl, kind, priority, summary, description;
  std::string group;  // the page group as people read it: tpl, or its readable name
  std::int64_t urls = 0;
  std::string source;
  std::vector<std::string> url_list;
  Json visits = 0, cited = 0;
  std::int64_t sessions = 0, key_events = 0;
  bool raised = false;
  std::vector<std::string> raised_by;
  std::string base;  // the file base of its files
  // The tickets.json element (every field but url_list).
  Json to_json() const;
};

// One ticket of a group. `entry` is the check library's record (empty object: none).
Ticket make_ticket(const std::string& key, const Group& g, const Definition& def, const Json& entry,
                   const RunValues& run, const Visitors& visitors);
// The same of findings already in order; the ticket's url_list stays
// empty, as write_url_list writes the URLs from `sorted`.
Ticket make_ticket(const std::string& key, const Head& g, const Finds& sorted,
                   const Definition& def, const Json& entry, const RunValues& run,
                   const Visitors& visitors);

// The property code of a site (any spelling, its port kept) from the crawl settings of the data
// folder: two to six capitals or digits, else "".
std::string property_code(const std::optional<std::string>& site,
                          const std::filesystem::path& data);

// Writes a ticket's <base>.urls.txt into folder, one URL of sorted a line.
void write_url_list(const std::filesystem::path& folder, const Ticket& t, const Finds& sorted);
// Writes every other ticket file and tracker import file into folder.
void write_ticket_files(const std::filesystem::path& folder, const std::vector<Ticket>& tickets,
                        const std::string& code);
// The Linear description: every *bold* marker doubled.
std::string linear_bold(const std::string& description);

struct Build {
  Json checks;           // the self-check record (t8.json)
  std::string printout;  // what the command prints
};

// Builds the tickets of a run folder. Throws zelto::Error with a sentence.
Build build_tickets(const std::filesystem::path& run);

}  // namespace zelto::tickets
