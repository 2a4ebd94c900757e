// The read subcommands (pages, findings, tickets, alerts) and export: the
// rows of the asked kind with the command line's filters, read from the
// crawl's database, then a table with its summary line, CSV or JSON. CSV
// and JSON listings go out row by row; a table holds only the rows it
// shows, and its summary line's counts are the database's.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "commands.h"
#include "core/errors.h"
#include "core/regex.h"
#include "core/sqlite.h"
#include "core/sqlite_json.h"
#include "core/text.h"
#include "folders/check_library/check_library.h"
#include "folders/paths/paths.h"
#include "folders/runs/made_files.h"
#include "folders/runs/run_files.h"
#include "folders/runs/runs.h"

namespace zelto::cli {

namespace fs = std::filesystem;

namespace {

std::string sev_word(const Json& severity) {
  std::string s = severity.is_string() ? severity.get<std::string>() : n(severity);
  auto it = SEV.find(s);
  return it == SEV.end() ? s : it->second;
}

// A text option of the record; empty when the record lacks it or it is null.
std::string opt(const Args& a, const char* key) {
  auto it = a.find(key);
  return it == a.end() || !it->is_string() ? std::string() : it->get<std::string>();
}

bool flag(const Args& a, const char* key) {
  auto it = a.find(key);
  return it != a.end() && it->is_boolean() && it->get<bool>();
}

Json member(const Json& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() || it->is_null() ? Json::array() : *it;
}

std::string status_text(const Json& row) {
  auto it = row.find("status");
  if (it == row.end() || it->is_null()) return "None";
  return csv_text(*it);
}

template <typename Keep>
Json kept(const Json& rows, Keep keep) {
  Json out = Json::array();
  for (const Json& row : rows) {
    if (keep(row)) out.push_back(row);
  }
  return out;
}

// Column names of the engine's finding and check rows, in the order of its
// queries (crawl_data_queries: pages, findings, checks).
const std::vector<std::string> FINDING_KEYS = {"check_id", "url", "evidence", "severity"};
const std::vector<std::string> CHECK_KEYS = {
    "check_id", "title", "acceptance", "source", "pages_judged", "not_checkable",
    "findings", "needs", "state",      "group",  "ran_at"};

Json rows_of(sql::Db& db, const std::string& query, const std::vector<std::string>& keys,
             const sql::Params& params = {}) {
  Json rows = Json::array();
  db.each(query, params, [&](const sql::Row& row) {
    Json r = Json::object();
    for (std::size_t i = 0; i < keys.size() && i < row.size(); ++i)
      r[keys[i]] = sql::json_of(row[i]);
    rows.push_back(std::move(r));
    return true;
  });
  return rows;
}

// A finding row as the table shows it: the stored columns and its type.
Json finding_row(Json f) {
  f["type"] = sev_word(f.value("severity", Json(nullptr)));
  return f;
}

// The rows of a read kind matching --search (every row without one).
bool searched(const Json& row, const Args& a) {
  const std::string search = opt(a, "search");
  return search.empty() ||
         lower(dumps(row, {.ensure_ascii = false})).find(lower(search)) != std::string::npos;
}

bool typed(const Json& row, const Args& a) {
  const std::string type = opt(a, "type");
  return type.empty() || lower(row["type"].get<std::string>()) == lower(type);
}

// Visits the first `limit` matching finding rows of a crawl (all with a
// limit of 0 or less) as the engine's own query reads them from its
// database (opened read-only), one row at a time, so a large crawl's
// findings are never all held; gives how many match. Without --type or
// --search only the visited rows are read, and the count is the
// database's.
using FindingVisit = std::function<void(Json&&)>;
long long each_stored_finding(sql::Db& db, const Args& a, long long limit,
                              const FindingVisit& visit) {
  std::string query = runs::crawl_data_queries().at(1);
  const std::string check = opt(a, "check");
  sql::Params params;
  std::string where;
  if (!check.empty()) {
    where = " WHERE check_id = ?";
    params.push_back(check);
    query.insert(query.find(" ORDER BY "), where);
  }
  const bool filtered = !opt(a, "type").empty() || !opt(a, "search").empty();
  long long matching = 0;
  if (!filtered) {
    matching = db.scalar("SELECT count(*) FROM findings" + where, params).as_int();
    if (limit > 0) {
      query += " LIMIT ?";
      params.push_back(static_cast<std::int64_t>(limit));
    }
  }
  long long visited = 0;
  db.each(query, params, [&](const sql::Row& row) {
    Json r = Json::object();
    for (std::size_t i = 0; i < FINDING_KEYS.size() && i < row.size(); ++i)
      r[FINDING_KEYS[i]] = sql::json_of(row[i]);
    r = finding_row(std::move(r));
    if (!typed(r, a) || !searched(r, a)) return true;
    if (filtered) ++matching;
    if (limit <= 0 || visited < limit) {
      ++visited;
      visit(std::move(r));
    }
    return true;
  });
  return matching;
}

// The first `limit` matching finding rows of a crawl and how many match
// (see each_stored_finding), for the table.
void stored_finding_rows(sql::Db& db, const Args& a, long long limit, Json& data) {
  // The summary line counts every finding of the crawl.
  data["findings_total"] = db.scalar("SELECT count(*) FROM findings").as_int();
  Json rows = Json::array();
  data["findings_matching"] =
      each_stored_finding(db, a, limit, [&](Json&& r) { rows.push_back(std::move(r)); });
  data["findings"] = std::move(rows);
}

sql::Db findings_db(const std::string& run) {
  return sql::Db(runs_dir() / run / "crawl.sqlite", {.read_only = true, .create = false});
}

// The findings and checks of a crawl from its database: the checks whole,
// with --checks the findings counted per check, else the rows the command
// shows (see stored_finding_rows).
Json stored_findings(const std::string& run, const Args& a, long long limit) {
  Json data = {{"findings", Json::array()}, {"checks", Json::array()}};
  try {
    sql::Db db = findings_db(run);
    if (db.has_table("findings")) {
      if (flag(a, "checks")) {
        Json flags = Json::object();
        for (const auto& [id, n] : library::counted_flags(db)) flags[id] = n;
        data["finding_counts"] = std::move(flags);
      } else {
        stored_finding_rows(db, a, limit, data);
      }
    }
    if (db.has_table("checks_run")) {
      data["checks"] = rows_of(db, runs::crawl_data_queries().at(2), CHECK_KEYS);
      if (flag(a, "checks")) data["counted"] = library::counted_checks(db);
    }
  } catch (const Error& e) {
    die("the findings of " + run + " cannot be read (" + e.what() + ")");
  }
  return data;
}

// The rows a table shows at most: --limit, else 50 for a table and all
// for CSV and JSON; 0 or less for all.
long long row_limit(const Args& a) {
  const std::string format = a.value("format", "table");
  return a.value("limit", Json(nullptr)).is_number() ? a["limit"].get<long long>()
         : format == "table"                         ? 50
                                                     : 0;
}

// CSV and JSON listings of findings, pages and tickets go out row by row
// as the database gives them; the table (which fits its columns to every
// row it shows), the counts per check and the alert events are built
// first.
bool streamed(const std::string& what, const Args& a, const std::string& format) {
  if (format != "csv" && format != "json") return false;
  if (what == "findings") return !flag(a, "checks");
  return what == "pages" || what == "tickets";
}

// The pattern of --status ("3xx" any 3 digits), as a regular expression.
std::optional<Regex> status_pattern(const Args& a) {
  const std::string status = opt(a, "status");
  if (status.empty()) return std::nullopt;
  std::string pattern;
  for (char ch : lower(status)) pattern += ch == 'x' ? std::string("\\d") : std::string(1, ch);
  try {
    return Regex(pattern);
  } catch (const Error&) {
    die("the status pattern \"" + status +
        "\" cannot be read; give a status such as 200, 404 or 3xx");
  }
}

// The pattern of --status as a GLOB on the status's text when it is
// digits and x alone (what the regular expression matches then), else
// none: the rows are matched one by one.
std::optional<std::string> status_glob(const Args& a) {
  const std::string status = lower(opt(a, "status"));
  if (status.empty()) return std::nullopt;
  std::string glob;
  for (char ch : status) {
    if (ch == 'x') {
      glob += "[0-9]";
    } else if (ch >= '0' && ch <= '9') {
      glob += ch;
    } else {
      return std::nullopt;
    }
  }
  return glob;
}

bool is_html(const Json& row) {
  auto it = row.find("content_type");
  return it != row.end() && it->is_string() && it->get<std::string>().starts_with("text/html");
}

// The page rows --status and --html keep.
bool page_kept(const Json& row, const std::optional<Regex>& status, const Args& a) {
  return (!status || status->fullmatch(status_text(row)).has_value()) &&
         (!flag(a, "html") || is_html(row));
}

// A ticket row as the table shows it: its severity as the tables word it.
Json ticket_row(Json t) {
  t["severity"] = sev_word(t.value("severity", Json(nullptr)));
  return t;
}

bool ticket_kept(const Json& row, const Args& a) {
  if (!flag(a, "open")) return true;
  auto it = row.find("state");
  return it != row.end() && it->is_string() && it->get<std::string>() == "open";
}

// The rows of the check's findings with the evidence each page shows: for
// each address, its last stored finding.
constexpr const char* EVIDENCE =
    "(SELECT url, evidence FROM findings WHERE rowid IN (SELECT max(rowid) FROM findings WHERE "
    "check_id = ? GROUP BY url))";
// The check's findings on addresses without a page row, listed after the
// pages in address order.
constexpr const char* UNPAGED_FROM =
    " FROM findings f WHERE f.rowid IN (SELECT max(rowid) FROM findings WHERE check_id = ? GROUP "
    "BY url) AND NOT EXISTS (SELECT 1 FROM responses r WHERE r.url = f.url)";
constexpr const char* HTML_WHERE =
    "typeof(r.content_type) = 'text' AND substr(r.content_type, 1, 9) = 'text/html'";

void add_where(runs::RowSelect& select, const std::string& condition) {
  select.where += (select.where.empty() ? "" : " AND ") + condition;
}

// The database of the crawl named in a, for reading its rows: found and
// opened, and the filters read, before any output is made, so a crawl
// that cannot be read leaves a file to write as it was. The filters SQL
// answers go into the query (`select`); --search and a --status pattern
// SQL cannot match are left to the rows, one at a time (`by_row`).
struct RowSource {
  std::string what;
  Json crawl;
  std::string run;
  fs::path dir;
  std::optional<sql::Db> db;  // findings: none when the crawl has no findings table
  std::optional<Regex> status;
  runs::RowSelect select;
  bool by_row = false;
  // pages --check: the check's record, and whether the rows can hold its
  // findings on addresses without a page (`unpaged`); `none` when the
  // crawl has no findings table.
  std::string check;
  Json judged;
  bool unpaged = false, none = false;
};

// The record of the check id among the crawl's checks (a later record
// replaces an earlier one); die when the crawl has none.
Json check_record(sql::Db& db, const std::string& id, const std::string& run) {
  Json record;
  if (db.has_table("checks_run")) {
    for (const Json& c : rows_of(db, runs::crawl_data_queries().at(2), CHECK_KEYS)) {
      if (c.value("check_id", Json(nullptr)) == id) record = c;
    }
  }
  if (record.is_null()) {
    die("no check " + id + " on this crawl; `zelto findings " + run + " --checks` lists them");
  }
  return record;
}

// The filters of a page listing, read into src.
void page_filters(RowSource& src, const Args& a) {
  src.check = opt(a, "check");
  if (!src.check.empty()) {
    src.judged = check_record(*src.db, src.check, src.run);
    src.none = !src.db->has_table("findings");
    src.select.join = std::string("JOIN ") + EVIDENCE + " ev ON ev.url = r.url";
    src.select.params.push_back(src.check);
    src.select.more = {{"evidence", "ev.evidence"}};
  }
  src.status = status_pattern(a);
  const std::optional<std::string> glob = status_glob(a);
  if (glob) {
    add_where(src.select, "CAST(r.status AS TEXT) GLOB ?");
    src.select.params.push_back(*glob);
    src.status.reset();
  }
  if (flag(a, "html")) add_where(src.select, HTML_WHERE);
  // A finding without a page has no status and is not HTML.
  src.unpaged = !src.check.empty() && !src.none && !glob && !flag(a, "html");
  src.by_row = src.status.has_value() || !opt(a, "search").empty();
}

RowSource row_source(const std::string& what, const Args& a) {
  RowSource src;
  src.what = what;
  src.crawl = resolve(a["crawl"].get<std::string>());
  src.run = src.crawl.value("run", std::string());
  try {
    if (what == "findings") {
      sql::Db db = findings_db(src.run);
      if (db.has_table("findings")) src.db.emplace(std::move(db));
      return src;
    }
    src.dir = runs::crawl_folder(runs_dir(), src.run);
    src.db.emplace(runs::open_crawl_db(src.dir));
    if (what == "pages") page_filters(src, a);
    if (what == "tickets") {
      if (flag(a, "open")) add_where(src.select, "state = 'open'");
      src.by_row = !opt(a, "search").empty();
    }
  } catch (const Error& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  }
  return src;
}

// The columns of src's rows.
Cols listing_cols(const RowSource& src) {
  Cols cols = cols_of(src.what);
  if (!src.check.empty()) cols.push_back({"evidence", "Evidence", 0});
  return cols;
}

// The first `limit` rows of a listing (all with a limit of 0 or less),
// visited as they are read, and how many rows match.
struct Taken {
  long long limit = 0, visited = 0, matching = 0;
  const FindingVisit& visit;
  void take(Json&& row) {
    ++matching;
    if (limit > 0 && visited >= limit) return;
    ++visited;
    visit(std::move(row));
  }
};

using RowRead = std::function<void(const runs::RowSelect&, const FindingVisit&)>;
using RowCount = std::function<long long(const runs::RowSelect&)>;

// One part of a listing into t. With every filter in the query and a
// limit, only the rows still to be shown are read and the part's count is
// the database's; otherwise every row is read and `kept` picks them.
void take_part(Taken& t, const RowSource& src, const runs::RowSelect& select, const RowRead& read,
               const RowCount& count, const std::function<bool(const Json&)>& kept) {
  if (src.by_row || t.limit <= 0) {
    read(select, [&](Json&& row) {
      if (kept(row)) t.take(std::move(row));
    });
    return;
  }
  if (t.visited < t.limit) {
    runs::RowSelect shown = select;
    shown.limit = t.limit - t.visited;
    read(shown, [&](Json&& row) {
      ++t.visited;
      t.visit(std::move(row));
    });
  }
  t.matching += count(select);
}

// The page rows of src into t: the pages, then (pages --check) the
// check's findings without a page.
void take_pages(Taken& t, RowSource& src, const Args& a) {
  auto kept = [&](const Json& row) { return page_kept(row, src.status, a) && searched(row, a); };
  const fs::path cache = fs::path(paths::data_dir()) / "cache" / "link-counts";
  if (!src.none) {
    take_part(
        t, src, src.select,
        [&](const runs::RowSelect& select, const FindingVisit& visit) {
          runs::each_page_row(*src.db, src.dir, cache, select,
                              [&](std::string_view text) { visit(Json::parse(text)); });
        },
        [&](const runs::RowSelect& select) { return runs::count_page_rows(*src.db, select); },
        kept);
  }
  if (!src.unpaged) return;
  runs::RowSelect unpaged;
  unpaged.params = {src.check};
  take_part(
      t, src, unpaged,
      [&](const runs::RowSelect& select, const FindingVisit& visit) {
        std::string query =
            std::string("SELECT f.url, f.evidence") + UNPAGED_FROM + " ORDER BY f.url";
        sql::Params params = select.params;
        if (select.limit > 0) {
          query += " LIMIT ?";
          params.emplace_back(static_cast<std::int64_t>(select.limit));
        }
        src.db->each(query, params, [&](const sql::Row& row) {
          visit(Json{{"url", sql::json_of(row[0])}, {"evidence", sql::json_of(row[1])}});
          return true;
        });
      },
      [&](const runs::RowSelect& select) {
        return src.db->scalar(std::string("SELECT count(*)") + UNPAGED_FROM, select.params)
            .as_int();
      },
      kept);
}

// Visits the first `limit` rows of src that the filters keep (all with a
// limit of 0 or less), one at a time; gives how many rows match.
long long each_row(RowSource& src, const Args& a, long long limit, const FindingVisit& visit) {
  if (src.what == "findings") {
    return src.db ? each_stored_finding(*src.db, a, limit, visit) : 0;
  }
  Taken t{.limit = limit, .visit = visit};
  if (src.what == "pages") {
    take_pages(t, src, a);
    return t.matching;
  }
  take_part(
      t, src, src.select,
      [&](const runs::RowSelect& select, const FindingVisit& visit_ticket) {
        runs::each_ticket_row(*src.db, src.dir, select,
                              [&](Json&& row) { visit_ticket(ticket_row(std::move(row))); });
      },
      [&](const runs::RowSelect& select) { return runs::count_ticket_rows(*src.db, select); },
      [&](const Json& row) { return ticket_kept(row, a) && searched(row, a); });
  return t.matching;
}

// Writes the rows of src to out, as CSV or JSON, one row at a time; gives
// how many rows it wrote.
long long stream_rows(RowSource& src, const Args& a, const std::string& format, std::ostream& out) {
  const Cols cols = listing_cols(src);  // the stream keeps a reference
  rows::CsvStream csv(cols, out);
  rows::JsonStream json(out, {.indent = 1, .ensure_ascii = false});
  long long written = 0;
  auto write = [&](Json&& row) {
    if (format == "csv") {
      csv.add(row);
    } else {
      json.add(row);
    }
    ++written;
  };
  try {
    each_row(src, a, row_limit(a), write);
  } catch (const Error& e) {
    die("the " + src.what + " of " + src.run + " cannot be read (" + e.what() + ")");
  } catch (const Json::exception& e) {
    die("the " + src.what + " of " + src.run + " cannot be read (" + e.what() + ")");
  }
  if (format == "csv") {
    csv.finish();
  } else {
    json.finish();
    out << '\n';
  }
  return written;
}

// What each count of a counted check is called in the table.
const std::map<std::string, std::string> COUNT_WORDS = {
    {"must_fix", "Must Fix"},
    {"review", "Review"},
    {"ran", "Ran, no flag"},
    {"not_run", "Not run"},
    {"not_applicable", "Not applicable"},
};

// The checks of --checks as the crawl's counts count them: one row per
// counted check (an alias's record stands for its primary when the
// primary has none of its own), with the count it falls under and its
// flags (library::counted_checks, counted_flags).
Selection counted_rows(Selection& s, const Json& data,
                       const std::vector<std::pair<std::string, Json>>& checks) {
  const library::Library& lib = library::shared();
  const Json flags = data.value("finding_counts", Json::object());
  s.rows = Json::array();
  for (const auto& [id, count] : data["counted"].items()) {
    const Json* record = nullptr;
    for (const auto& [cid, c] : checks) {
      if (cid == id) record = &c;
      if (!record && lib.primary(cid) == id) record = &c;
    }
    const Json none = Json::object();
    const Json& c = record ? *record : none;
    auto word = COUNT_WORDS.find(count.get<std::string>());
    s.rows.push_back(Json{{"check_id", id},
                          {"counted", word == COUNT_WORDS.end() ? count : Json(word->second)},
                          {"title", c.value("title", Json(nullptr))},
                          {"findings", flags.value(id, Json(0))},
                          {"judged", c.value("pages_judged", Json(nullptr))},
                          {"not_checkable", c.value("not_checkable", Json(nullptr))}});
  }
  s.total = static_cast<long long>(s.rows.size());
  s.label = "counted checks";
  s.label_one = "counted check";
  s.cols = {
      {"check_id", "Check", 0}, {"counted", "Counted as", 0},          {"findings", "Flags", 1},
      {"judged", "Judged", 1},  {"not_checkable", "Not checkable", 1}, {"title", "Title", 0}};
  return s;
}

// The crawl's counts as its summary gives them (library::crawl_counts),
// under a findings table: the counted checks' flags, the flagged checks,
// the checks that ran. The listed findings also hold the AI reader's
// guesses and checks the counts leave out.
std::string counts_line(const Json& crawl) {
  const Json counts = crawl.value("counts", Json::object());
  if (!counts.contains("flags") || !counts.contains("checks")) return "";
  auto at = [&](const char* key) { return counts.value(key, Json(0)); };
  const Json flagged = at("must_fix").get<long long>() + at("review").get<long long>();
  return "Counted as the crawl's summary counts: " + counted(at("flags"), "flag", "flags") +
         " of " + counted(flagged, "flagged check", "flagged checks") + " (" + n(at("must_fix")) +
         " Must Fix, " + n(at("review")) + " Review); " + n(at("ran")) + " of " +
         counted(at("checks"), "counted check", "counted checks") + " ran";
}

}  // namespace

Selection select_rows(const std::string& what, const Args& a, const Json& crawl, const Json& data) {
  Selection s;
  s.crawl = crawl;
  // The check map: a later record replaces the values, keeping the place.
  std::vector<std::pair<std::string, Json>> checks;
  for (const Json& c : member(data, "checks")) {
    std::string id = c.value("check_id", std::string());
    auto same =
        std::find_if(checks.begin(), checks.end(), [&](const auto& e) { return e.first == id; });
    if (same != checks.end()) {
      same->second = c;
    } else {
      checks.emplace_back(id, c);
    }
  }
  auto check_of = [&](const std::string& id) -> const Json* {
    for (const auto& [key, c] : checks) {
      if (key == id) return &c;
    }
    return nullptr;
  };
  const std::string check = opt(a, "check");

  if (what == "findings" && flag(a, "checks") && data.contains("counted")) {
    return counted_rows(s, data, checks);
  }
  if (what == "findings" && flag(a, "checks")) {
    std::map<std::string, long long> counts;
    if (data.contains("finding_counts")) {
      for (const auto& [id, count] : data["finding_counts"].items())
        counts[id] = count.get<long long>();
    } else {
      for (const Json& f : member(data, "findings")) ++counts[f.value("check_id", std::string())];
    }
    s.rows = Json::array();
    for (const auto& [id, c] : checks) {
      s.rows.push_back(Json{{"check_id", id},
                            {"title", c.value("title", Json(nullptr))},
                            {"findings", counts[id]},
                            {"judged", c.value("pages_judged", Json(nullptr))},
                            {"not_checkable", c.value("not_checkable", Json(nullptr))}});
    }
    s.total = static_cast<long long>(checks.size());
    s.label = "checks";
    s.label_one = "check";
    s.cols = {{"check_id", "Check", 0},
              {"findings", "Flags", 1},
              {"judged", "Judged", 1},
              {"not_checkable", "Not checkable", 1},
              {"title", "Title", 0}};
    return s;
  }

  if (what == "pages") {
    if (!data.contains("pages") || !data["pages"].is_array()) {
      die("the engine's data of this crawl has no pages; run the command again");
    }
    s.rows = data["pages"];
    s.total = static_cast<long long>(s.rows.size());
    s.label = "URLs with a response";
    s.label_one = "URL with a response";
    if (!check.empty()) {
      const Json* c = check_of(check);
      if (!c) {
        die("no check " + check + " on this crawl; `zelto findings " +
            crawl.value("run", std::string()) + " --checks` lists them");
      }
      std::vector<std::pair<std::string, Json>> evidence;
      std::map<std::string, std::size_t> where;
      for (const Json& f : member(data, "findings")) {
        if (f.value("check_id", std::string()) != check) continue;
        std::string url = f.value("url", std::string());
        auto it = where.find(url);
        if (it == where.end()) {
          where[url] = evidence.size();
          evidence.emplace_back(url, f.value("evidence", Json(nullptr)));
        } else {
          evidence[it->second].second = f.value("evidence", Json(nullptr));
        }
      }
      Json rows = Json::array();
      std::map<std::string, bool> paged;
      for (const Json& page : s.rows) {
        std::string url = page.value("url", std::string());
        auto it = where.find(url);
        if (it == where.end()) continue;
        Json row = page;
        row["evidence"] = evidence[it->second].second;
        rows.push_back(std::move(row));
        paged[url] = true;
      }
      for (const auto& [url, ev] : evidence) {
        if (!paged.count(url)) rows.push_back(Json{{"url", url}, {"evidence", ev}});
      }
      s.rows = std::move(rows);
      s.total = c->value("pages_judged", Json(0)).is_number() ? c->value("pages_judged", 0LL) : 0;
      const std::string judged =
          " " + check + " judged (" + n(c->value("title", Json(nullptr))) + ")";
      s.label = "pages" + judged;
      s.label_one = "page" + judged;
    }
    const std::optional<Regex> status = status_pattern(a);
    s.rows = kept(s.rows, [&](const Json& row) { return page_kept(row, status, a); });
  } else if (what == "findings") {
    s.rows = Json::array();
    for (const Json& f : member(data, "findings")) s.rows.push_back(finding_row(f));
    s.total = data.value("findings_total", static_cast<long long>(s.rows.size()));
    s.label = "findings";
    s.label_one = "finding";
    if (data.contains("findings_matching")) {
      // Read from the database already filtered, and only the rows shown.
      s.matching = data["findings_matching"].get<long long>();
      s.cols = cols_of("findings");
      return s;
    }
    if (!check.empty()) {
      s.rows = kept(s.rows,
                    [&](const Json& row) { return row.value("check_id", std::string()) == check; });
    }
    s.rows = kept(s.rows, [&](const Json& row) { return typed(row, a); });
  } else if (what == "tickets") {
    s.rows = Json::array();
    for (const Json& t : member(data, "tickets")) s.rows.push_back(ticket_row(t));
    s.total = static_cast<long long>(s.rows.size());
    s.label = "tickets";
    s.label_one = "ticket";
    s.rows = kept(s.rows, [&](const Json& row) { return ticket_kept(row, a); });
  } else {
    s.rows = member(data, "alerts");
    s.total = static_cast<long long>(s.rows.size());
    s.label = "alert events";
    s.label_one = "alert event";
  }

  s.rows = kept(s.rows, [&](const Json& row) { return searched(row, a); });
  s.cols = cols_of(what == "pages" || what == "findings" || what == "tickets" ? what : "alerts");
  if (what == "pages" && !check.empty()) s.cols.push_back({"evidence", "Evidence", 0});
  return s;
}

namespace {

// The first rows of a page or ticket listing as a table shows them (see
// each_row), with the counts of its summary line.
Selection listed_rows(const std::string& what, const Args& a) {
  RowSource src = row_source(what, a);
  Selection s;
  s.crawl = src.crawl;
  s.rows = Json::array();
  try {
    s.matching =
        each_row(src, a, row_limit(a), [&](Json&& row) { s.rows.push_back(std::move(row)); });
    if (what == "tickets") {
      s.total = runs::count_ticket_rows(*src.db, {});
    } else if (src.check.empty()) {
      s.total = runs::count_page_rows(*src.db, {});
    } else {
      const Json judged = src.judged.value("pages_judged", Json(0));
      s.total = judged.is_number() ? judged.get<long long>() : 0;
    }
  } catch (const Error& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  } catch (const Json::exception& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  }
  if (what == "tickets") {
    s.label = "tickets";
    s.label_one = "ticket";
  } else if (src.check.empty()) {
    s.label = "URLs with a response";
    s.label_one = "URL with a response";
  } else {
    const std::string judged =
        " " + src.check + " judged (" + n(src.judged.value("title", Json(nullptr))) + ")";
    s.label = "pages" + judged;
    s.label_one = "page" + judged;
  }
  s.cols = listing_cols(src);
  return s;
}

// The alert events of a crawl from its database. The alert delivery
// stores those of its watch list and site-wide rules, so they are held
// whole.
Json stored_alerts(const std::string& run) {
  try {
    sql::Db db = runs::open_crawl_db(runs::crawl_folder(runs_dir(), run));
    return Json{{"alerts", loads(runs::alert_rows(db))}, {"checks", Json::array()}};
  } catch (const Error& e) {
    die("the alerts of " + run + " cannot be read (" + e.what() + ")");
  } catch (const Json::exception& e) {
    die("the alerts of " + run + " cannot be read (" + e.what() + ")");
  }
}

}  // namespace

Selection select(const std::string& what, const Args& a) {
  if (what == "pages" || what == "tickets") return listed_rows(what, a);
  Json crawl = resolve(a["crawl"].get<std::string>());
  const std::string run = crawl.value("run", std::string());
  Json data = what == "findings" ? stored_findings(run, a, row_limit(a)) : stored_alerts(run);
  return select_rows(what, a, crawl, data);
}

void write_listing(const std::string& what, const Selection& s, const Args& a, std::ostream& to,
                   int width) {
  const std::string format = a.value("format", "table");
  long long limit = row_limit(a);
  // A negative limit counts as none rather than dropping rows from the end.
  long long held = static_cast<long long>(s.rows.size());
  long long rows = s.matching >= 0 ? s.matching : held;
  long long shown = limit > 0 ? std::min(limit, rows) : rows;
  Json part =
      shown == held ? s.rows : Json(std::vector<Json>(s.rows.begin(), s.rows.begin() + shown));
  if (format == "table") {
    table_at(s.cols, part, to, width);
  } else {
    emit(part, s.cols, format, to);
    return;
  }
  std::string line = "\n" + n(shown) + " shown of " + n(rows);
  line += rows != s.total ? " matching, out of " + counted(s.total, s.label_one, s.label)
                          : " " + std::string(plural(rows, s.label_one, s.label));
  line += " in " + terminal_safe(n(s.crawl.value("label", Json(nullptr))));
  if (shown < rows) line += "; add --limit 0 for all, or --format csv";
  to << line << '\n';
  const std::string counts = what == "findings" ? counts_line(s.crawl) : "";
  if (!counts.empty()) to << counts << '\n';
}

void cmd_read(const Args& a) {
  const std::string what = a["what"].get<std::string>();
  const std::string format = a.value("format", "table");
  if (streamed(what, a, format)) {
    RowSource src = row_source(what, a);
    stream_rows(src, a, format, out());
    return;
  }
  write_listing(what, select(what, a), a, out(), terminal_width());
}

void cmd_export(const Args& given) {
  Args a = given;
  a["what"] = a["table"];
  const std::string what = a["what"].get<std::string>();
  const std::string format = a.value("format", "csv");
  const bool streams = streamed(what, a, format);
  const std::string path = opt(a, "out");
  // What is written is read before the file is opened: a crawl that cannot
  // be read leaves the file as it was.
  std::optional<RowSource> src;
  std::optional<Selection> s;
  if (streams) {
    src.emplace(row_source(what, a));
  } else {
    s.emplace(select(what, a));
  }
  if (path.empty()) {
    if (streams) {
      stream_rows(*src, a, format, out());
      return;
    }
    return emit(s->rows, s->cols, format, out());
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    die("the file " + path + " cannot be written (" + std::strerror(errno) +
        "); choose a folder that exists and that you may write to");
  }
  Json crawl;
  long long written = 0;
  if (streams) {
    written = stream_rows(*src, a, format, file);
    crawl = src->crawl;
  } else {
    emit(s->rows, s->cols, format, file);
    crawl = s->crawl;
    written = static_cast<long long>(s->rows.size());
  }
  file.close();
  if (!file) die("writing " + path + " failed (" + std::string(std::strerror(errno)) + ")");
  // Listed with the crawl's other made files, as the window's exports are.
  const std::string run = crawl.value("run", std::string());
  if (!run.empty()) runs::note_made(runs_dir() / run, "export:" + what, Json{{"path", path}});
  const std::string one = what.substr(0, what.size() - 1);  // "pages" -> "page"
  err_line("Wrote " + counted(written, one, what) + " of " +
           terminal_safe(n(crawl.value("label", Json(nullptr)))) + " to " + path);
}

}  // namespace zelto::cli
