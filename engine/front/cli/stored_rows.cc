// The rows of the read subcommands from a crawl's database (opened
// read-only): the findings, page rows, tickets and alert events one at a
// time with the command line's filters, the filters SQL answers in the
// query and the rest row by row, so a large crawl's rows are never all
// held; the first rows a table shows with the counts of its summary line;
// the checks whole.
#include <functional>
#include <optional>

#include "core/errors.h"
#include "core/sqlite_json.h"
#include "folders/check_library/check_library.h"
#include "folders/paths/paths.h"
#include "folders/runs/run_files.h"
#include "listing.h"

namespace zelto::cli {

namespace {

Json rows_of(sql::Db& db, const std::string& query, const std::vector<std::string_view>& keys) {
  Json rows = Json::array();
  db.each(query, {}, [&](const sql::Row& row) {
    rows.push_back(sql::object_of(row, keys));
    return true;
  });
  return rows;
}

// A check id that neither the check library nor the crawl's own checks
// and findings know is a mistake in the command, not a check with nothing
// found. A library that cannot be read refuses nothing.
void refuse_unknown_check(sql::Db& db, const std::string& id, const Args& a) {
  const library::Library& lib = library::shared();
  if (!lib.entry(id).empty() || lib.lib().empty()) return;
  for (const char* table : {"checks_run", "findings"}) {
    if (db.has_table(table) &&
        db.scalar(std::string("SELECT count(*) FROM ") + table + " WHERE check_id = ?", {id})
                .as_int() > 0)
      return;
  }
  const std::string crawl =
      a.value("crawl", Json("")).is_string() ? a["crawl"].get<std::string>() : "";
  die("no check has the id " + terminal_safe(id) + ": `zelto findings " + terminal_safe(crawl) +
          " --checks` lists the checks of the crawl",
      EXIT_USAGE);
}

// Visits the first `limit` matching finding rows of a crawl (all with a
// limit of 0 or less) as the engine's own query reads them from its
// database (opened read-only), one row at a time, so a large crawl's
// findings are never all held; gives how many match. Without --type or
// --search only the visited rows are read, and the count is the
// database's.
long long each_stored_finding(sql::Db& db, const Args& a, long long limit,
                              const FindingVisit& visit) {
  std::string query = runs::crawl_data_queries().at(1);
  const std::string check = opt(a, "check");
  sql::Params params;
  std::string where;
  if (!check.empty()) {
    refuse_unknown_check(db, check, a);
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
    Json r = finding_row(sql::object_of(row, runs::FINDING_KEYS));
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
// The record of the check id among the crawl's checks (a later record
// replaces an earlier one); die when the crawl has none.
Json check_record(sql::Db& db, const std::string& id, const std::string& run) {
  Json record;
  if (db.has_table("checks_run")) {
    for (const Json& c : rows_of(db, runs::crawl_data_queries().at(2), runs::CHECK_KEYS)) {
      if (c.value("check_id", Json(nullptr)) == id) record = c;
    }
  }
  if (record.is_null()) {
    // An id neither the check library nor the crawl knows is wrong usage,
    // as findings takes it.
    const library::Library& lib = library::shared();
    const bool unknown = lib.entry(id).empty() && !lib.lib().empty();
    die("no check " + terminal_safe(id) + " on this crawl; `zelto findings " + terminal_safe(run) +
            " --checks` lists them",
        unknown ? EXIT_USAGE : 1);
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

}  // namespace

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
      data["checks"] = rows_of(db, runs::crawl_data_queries().at(2), runs::CHECK_KEYS);
      if (flag(a, "checks")) data["counted"] = library::counted_checks(db);
    }
  } catch (const Error& e) {
    die("the findings of " + run + " cannot be read (" + e.what() + ")");
  }
  return data;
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
    if (what == "pages") {
      page_filters(src, a);
    } else {
      if (what == "tickets" && flag(a, "open")) add_where(src.select, "state = 'open'");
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

namespace {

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
                              [&](std::string_view text) { visit(loads(text)); });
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

}  // namespace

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
  if (src.what == "alerts") {
    take_part(
        t, src, src.select,
        [&](const runs::RowSelect& select, const FindingVisit& visit_alert) {
          runs::each_alert_row(*src.db, select,
                               [&](std::string_view text) { visit_alert(loads(text)); });
        },
        [&](const runs::RowSelect& select) { return runs::count_alert_rows(*src.db, select); },
        [&](const Json& row) { return searched(row, a); });
    return t.matching;
  }
  const auto labels = runs::template_labels(src.dir);
  take_part(
      t, src, src.select,
      [&](const runs::RowSelect& select, const FindingVisit& visit_ticket) {
        runs::each_ticket_row(*src.db, src.dir, select, [&](Json&& row) {
          visit_ticket(ticket_row(std::move(row), labels));
        });
      },
      [&](const runs::RowSelect& select) { return runs::count_ticket_rows(*src.db, select); },
      [&](const Json& row) { return ticket_kept(row, a) && searched(row, a); });
  return t.matching;
}

// The counts and words of src's summary line, and its columns; no rows.
Selection listing_of(RowSource& src) {
  Selection s;
  s.crawl = src.crawl;
  s.rows = Json::array();
  const std::string& what = src.what;
  if (what == "findings") {
    s.total = src.db ? src.db->scalar("SELECT count(*) FROM findings").as_int() : 0;
    s.label = "findings";
    s.label_one = "finding";
  } else if (what == "tickets") {
    s.total = runs::count_ticket_rows(*src.db, {});
    s.label = "tickets";
    s.label_one = "ticket";
  } else if (what == "alerts") {
    s.total = runs::count_alert_rows(*src.db, {});
    s.label = "alert events";
    s.label_one = "alert event";
  } else if (src.check.empty()) {
    s.total = runs::count_page_rows(*src.db, {});
    s.label = "URLs with a response";
    s.label_one = "URL with a response";
  } else {
    const Json judged = src.judged.value("pages_judged", Json(0));
    s.total = judged.is_number() ? judged.get<long long>() : 0;
    const std::string words =
        " " + src.check + " judged (" + n(src.judged.value("title", Json(nullptr))) + ")";
    s.label = "pages" + words;
    s.label_one = "page" + words;
  }
  s.cols = listing_cols(src);
  return s;
}

// The first rows of a page, ticket or alert listing as a table shows them
// (see each_row), with the counts of its summary line.
Selection listed_rows(const std::string& what, const Args& a) {
  RowSource src = row_source(what, a);
  Selection s;
  try {
    s = listing_of(src);
    s.matching =
        each_row(src, a, row_limit(a), [&](Json&& row) { s.rows.push_back(std::move(row)); });
  } catch (const Error& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  } catch (const Json::exception& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  }
  return s;
}

}  // namespace zelto::cli
