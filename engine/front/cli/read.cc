// The read subcommands (pages, findings, tickets, alerts) and export: the
// rows of the asked kind with the command line's filters, read from the
// crawl's database (stored_rows.cc), then a table with its summary line,
// CSV or JSON. CSV and JSON listings go out row by row; a table holds only
// the rows it shows, and its summary line's counts are the database's.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

#include "core/errors.h"
#include "core/numbers.h"
#include "folders/check_library/check_library.h"
#include "folders/runs/made_files.h"
#include "listing.h"

namespace zelto::cli {

namespace {

Json member(const Json& data, const char* key) {
  auto it = data.find(key);
  return it == data.end() || it->is_null() ? Json::array() : *it;
}

template <typename Keep>
Json kept(const Json& rows, Keep keep) {
  Json out = Json::array();
  for (const Json& row : rows) {
    if (keep(row)) out.push_back(row);
  }
  return out;
}

// CSV and JSON listings go out row by row as the database gives them; the
// table (which fits its columns to every row it shows) and the counts per
// check are built first.
bool streamed(const std::string& what, const Args& a, const std::string& format) {
  if (format != "csv" && format != "json") return false;
  return what != "findings" || !flag(a, "checks");
}

// The kinds whose rows hold times, written as dates in CSV (csv_dates).
bool dated(const std::string& what) {
  return what == "tickets" || what == "alerts";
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
      csv.add(dated(src.what) ? csv_dates(std::move(row)) : row);
    } else {
      json.add(row);
    }
    ++written;
  };
  try {
    each_row(src, a, row_limit(a), write);
  } catch (const WriteFailed&) {
    throw;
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

// The counted checks as a to-do list reads: Must Fix, then Review, then the
// checks without a flag, each part in the order of the check ids.
void flagged_first(Json& rows) {
  auto rank = [](const Json& row) {
    const Json& word = row["counted"];
    return word == "Must Fix" ? 0 : word == "Review" ? 1 : 2;
  };
  std::vector<Json> listed(rows.begin(), rows.end());
  std::stable_sort(listed.begin(), listed.end(),
                   [&](const Json& a, const Json& b) { return rank(a) < rank(b); });
  rows = Json(std::move(listed));
}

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
  flagged_first(s.rows);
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
  // A crawl whose checks never ran (stopped before them) has no findings to
  // count, which "0 of 0 counted checks ran" would not say.
  if (at("checks") == 0) return "The checks have not run on this crawl, so it has no findings yet";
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
        // An id neither the check library nor the crawl knows is wrong
        // usage, as findings takes it.
        const library::Library& lib = library::shared();
        const bool unknown = lib.entry(check).empty() && !lib.lib().empty();
        die("no check " + terminal_safe(check) + " on this crawl; `zelto findings " +
                terminal_safe(crawl.value("run", std::string())) + " --checks` lists them",
            unknown ? EXIT_USAGE : 1);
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
    // The crawl data names each template ("label") where the tickets did.
    std::map<std::string, std::string> labels;
    for (const Json& t : member(data, "templates"))
      if (t.is_object() && t.value("label", Json()).is_string() &&
          t.value("name", Json()).is_string())
        labels[t["name"].get<std::string>()] = t["label"].get<std::string>();
    for (const Json& t : member(data, "tickets")) s.rows.push_back(ticket_row(t, labels));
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

Selection select(const std::string& what, const Args& a) {
  if (what != "findings") return listed_rows(what, a);
  Json crawl = resolve(a["crawl"].get<std::string>());
  const std::string run = crawl.value("run", std::string());
  return select_rows(what, a, crawl, stored_findings(run, a, row_limit(a)));
}

namespace {

// The URLs the earlier audit of a crawl read, whose findings it holds:
// "38 URLs".
std::string audited_urls(const Json& crawl) {
  const Json audit = crawl.value("audit", Json::object());
  const long long n = audit.is_object() ? audit.value("urls", 0LL) : 0LL;
  return format_thousands(n) + (n == 1 ? " URL" : " URLs");
}

// Under the tickets of a crawl whose ticket step never ended: why it has
// none, where "0 tickets" would read as nothing to fix; under those of a
// crawl that does not stand for its site, what they cover.
void say_unbuilt(const Json& crawl, std::ostream& to) {
  // A watch crawl that ran to its end fetched what it was asked for: what
  // it is, not part of the site, says what its tickets cover.
  const bool watched = crawl.value("kind", std::string()) == "watch" && runs::ran_to_end(crawl);
  const std::string why =
      watched ? "is a watch crawl of the pages on its watch list" : crawl.value("partial", "");
  if (!crawl.value("tickets", Json(nullptr)).is_null()) {
    if (watched)
      to << "This crawl " << why << "; its tickets cover those pages.\n";
    else if (const std::string audit = runs::earlier_audit_words(crawl); !audit.empty())
      to << "This crawl " << terminal_safe(why) << ": " << terminal_safe(audit)
         << "; its tickets cover those " << audited_urls(crawl) << ".\n";
    else if (!why.empty())
      to << "This crawl " << terminal_safe(why) << "; its tickets cover what it holds.\n";
    // A step that gave up on part of its work: what the tickets lack.
    const std::string gave_up = runs::gave_up_words(crawl);
    if (why.empty() && !gave_up.empty())
      to << "This crawl " << terminal_safe(gave_up)
         << "; its tickets cover what the checks judged.\n";
    return;
  }
  // A crawl that fetched nothing has nothing to run the checks on again.
  const Json urls = crawl.value("urls", Json(nullptr));
  const bool none = urls.is_number() && urls.get<long long>() == 0;
  to << "No tickets were built for this crawl"
     << (why.empty() ? std::string() : ": it " + terminal_safe(why))
     << (none ? ". Crawl the site again to build them.\n"
              : ". Run its checks again in the Zelto app, or crawl the site again, to build "
                "them.\n");
}

// The lines under a table: how many rows it showed of how many, and for
// the findings the counts of the crawl's checks.
void say_shown(const std::string& what, const Selection& s, long long shown, long long rows,
               std::ostream& to) {
  std::string line = "\n" + n(shown) + " shown of " + n(rows);
  line += rows != s.total ? " matching, out of " + counted(s.total, s.label_one, s.label)
                          : " " + std::string(plural(rows, s.label_one, s.label));
  line += " in " + terminal_safe(n(s.crawl.value("label", Json(nullptr))));
  if (shown < rows) line += "; add --limit 0 for all, or --format csv";
  to << line << '\n';
  const std::string counts = what == "findings" ? counts_line(s.crawl) : "";
  if (!counts.empty()) to << counts << '\n';
  if (what == "tickets") say_unbuilt(s.crawl, to);
}

// A table of every row (--limit 0), read twice from the crawl's database
// and never held: once to fit the columns, once to write the rows.
void stream_table(const std::string& what, const Args& a, std::ostream& to, int width) {
  RowSource src = row_source(what, a);
  try {
    Selection s = listing_of(src);
    TableFit fit(s.cols, width);
    const long long rows = each_row(src, a, 0, [&](Json&& row) { fit.measure(row); });
    fit.head(to);
    each_row(src, a, 0, [&](Json&& row) { fit.write(row, to); });
    say_shown(what, s, rows, rows, to);
  } catch (const WriteFailed&) {
    throw;
  } catch (const Error& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  } catch (const Json::exception& e) {
    die("the " + what + " of " + src.run + " cannot be read (" + e.what() + ")");
  }
}

}  // namespace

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
  if (format != "table") {
    if (format == "csv" && dated(what)) {
      for (Json& row : part) row = csv_dates(std::move(row));
    }
    emit(part, s.cols, format, to);
    return;
  }
  table_at(s.cols, part, to, width);
  say_shown(what, s, shown, rows, to);
}

void cmd_read(const Args& a) {
  const std::string what = a["what"].get<std::string>();
  const std::string format = a.value("format", "table");
  if (streamed(what, a, format)) {
    RowSource src = row_source(what, a);
    stream_rows(src, a, format, out());
    return;
  }
  // Every row as a table: read twice rather than held.
  if (format == "table" && row_limit(a) <= 0 && !(what == "findings" && flag(a, "checks"))) {
    stream_table(what, a, out(), terminal_width());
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
