// One ticket build of a run folder, in its order of steps: page templates,
// the findings check by check, tickets kept in the crawl database, files, self-check.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "check_findings.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/numbers.h"
#include "core/py_literal.h"
#include "core/site.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "folders/paths/paths.h"
#include "page_templates.h"
#include "tickets.h"

namespace zelto::tickets {

namespace {

namespace fs = std::filesystem;

// Builds a run's tickets in a staging folder inside the tickets folder and moves them out only
// when every file is written, so a build that throws before that leaves the earlier files in
// place. The crawl database is both source and record: findings are read from it, and each
// ticket's row is added, refreshed or closed there. Those rows are committed before the ticket
// texts are written, and publishing comes last. The self-check record is stored with the files,
// returned to the caller and repeated at the top of the printout.
constexpr std::string_view OUTPUT_SUFFIXES[] = {".md", ".urls.txt", ".csv", ".json"};
constexpr std::size_t PRINT_SUMMARY_CHARS = 120;

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// publish() deletes what this accepts, so each kind of file a build writes needs its suffix in the
// list; otherwise a ticket that is gone would keep its old file.
bool is_output(const std::string& name) {
  return std::any_of(std::begin(OUTPUT_SUFFIXES), std::end(OUTPUT_SUFFIXES),
                     [&](std::string_view s) { return ends_with(name, s); });
}

// A missing, malformed or unreadable start time gives NO_DATE instead of stopping the build. stod
// stops at the first character it can't use, hence the length test: "12abc" uses 2 of 5 characters
// and is refused.
std::string crawl_date(sql::Db& db) {
  try {
    auto row = db.query_one("SELECT value FROM settings WHERE key='started_at'");
    if (!row) return std::string(NO_DATE);
    std::string text = strip((*row)[0].as_text());
    std::size_t used = 0;
    double t = std::stod(text, &used);
    if (used != text.size()) return std::string(NO_DATE);
    return paths::fmt_time(t, "%B %-d, %Y");
  } catch (const std::exception&) {
    return std::string(NO_DATE);
  }
}

// The site of the start address as a person reads it, its port kept
// ("127.0.0.1:41791"); nothing when the address names no site.
std::optional<std::string> start_site(const std::string& start) {
  const Site site = site_of(start);
  if (site.empty()) return std::nullopt;
  return site.address();
}

// Width is counted in code points, so accented text lines up. Text already at or over the width
// comes back whole, never cut.
std::string padded(const std::string& s, std::size_t width, bool right) {
  std::size_t n = code_points(s);
  if (n >= width) return s;
  std::string pad(width - n, ' ');
  return right ? pad + s : s + pad;
}

Json self_check(const std::vector<Ticket>& tickets, std::int64_t finds, const PageTemplates& p,
                std::size_t html_pages) {
  std::int64_t in_tickets = 0;
  std::size_t longest = 0;
  Json no_source = Json::array(), no_urls = Json::array();
  std::map<std::string, std::int64_t> kinds = {{"Fix", 0}, {"Review", 0}, {"Optional", 0}};
  for (const Ticket& t : tickets) {
    in_tickets += t.urls;
    longest = std::max(longest, code_points(t.description));
    if (t.source.empty()) no_source.push_back(t.key);
    if (t.urls == 0) no_urls.push_back(t.key);
    ++kinds[t.kind];
  }
  Json c = Json::object();
  c["tickets"] = tickets.size();
  c["findings"] = finds;
  c["findings_in_tickets"] = in_tickets;
  // Compares totals, not single findings: tickets with 3 and 4 URLs agree with 7 rows in the
  // findings table.
  c["every_finding_in_one_ticket"] = in_tickets == finds;
  c["tickets_without_source"] = no_source;
  c["tickets_with_zero_urls"] = no_urls;
  // Rounds up, and has to agree with the loop in write_ticket_files: one ticket more than
  // JIRA_ROWS gives 2, no tickets give 0.
  c["jira_files"] = (tickets.size() + JIRA_ROWS - 1) / JIRA_ROWS;
  c["max_cell_chars"] = longest;
  c["readable_under_80"] = tickets.size() < 80;
  c["by_kind"] =
      Json{{"Fix", kinds["Fix"]}, {"Review", kinds["Review"]}, {"Optional", kinds["Optional"]}};
  c["templates"] = p.templates.items.size();
  c["grouping"] = p.grouping;
  c["html_pages"] = html_pages;
  return c;
}

std::string printout(const std::string& checks_text, const std::vector<Ticket>& tickets,
                     const PageTemplates& p) {
  std::string out = checks_text + "\n";
  std::vector<std::pair<std::string, std::int64_t>> counts;
  for (const auto& [name, r] : p.templates.items) counts.emplace_back(name, r.pages);
  // Stable, so templates with equal page counts keep the order they had.
  std::stable_sort(counts.begin(), counts.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  out += "templates: {";
  for (std::size_t i = 0; i < counts.size(); ++i) {
    out += (i ? ", " : "") + py_repr(counts[i].first) + ": " + std::to_string(counts[i].second);
  }
  out += "}\n";
  for (const Ticket& t : tickets) {
    out += "  " + padded(t.kind, 6, false) + " " + padded(format_thousands(t.urls), 5, true) +
           "  " + cut_code_points(t.summary, PRINT_SUMMARY_CHARS) + "\n";
  }
  return out;
}

// Moves the staged files in place of the earlier build's outputs.
void publish(const fs::path& stage, const fs::path& out) {
  // Directories are passed over, the staging folder among them, since it lies inside out.
  for (const auto& e : fs::directory_iterator(out)) {
    if (!e.is_directory() && is_output(e.path().filename().string())) fs::remove(e.path());
  }
  for (const auto& e : fs::directory_iterator(stage)) {
    // Staging inside out keeps both ends on one file system, where a rename moves the file without
    // copying it.
    fs::rename(e.path(), out / e.path().filename());
  }
  // Removes an empty folder only, so it would throw if a file had stayed behind.
  fs::remove(stage);
}

// The staging folder, removed again unless the build published it.
struct Stage {
  fs::path dir;
  // The process id keeps two builds of one run apart. A killed process can leave a folder whose id
  // comes round again, so it is emptied first; its files would otherwise be published with the new
  // ones.
  explicit Stage(const fs::path& out) : dir(out / (".build-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Stage() {
    // The error code form doesn't throw, which matters when this runs while another exception is
    // passing. After publish() the folder is gone and nothing is left to remove.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

Build build_tickets(const fs::path& run) {
  fs::path out = run / "tickets";
  fs::create_directories(out);
  Stage stage(out);
  checks::Crawl crawl(run);
  RunValues values;
  values.crawled = crawl_date(crawl.db);
  crawl.db.script(TABLES_SQL);
  auto start = crawl.db.query_one("SELECT value FROM settings WHERE key='start'");
  if (!start) {
    throw Error("The crawl in " + run.string() +
                " records no start address, so its tickets cannot be made; crawl the site again.");
  }
  std::optional<std::string> site = start_site((*start)[0].as_text());
  values.site = site.value_or("");
  values.code = property_code(site, paths::data_dir());
  PageTemplates pages = page_templates(crawl);
  if (!crawl.db.has_table("checks_run") || !crawl.db.has_table("findings")) {
    throw Error("The checks have not run on the crawl in " + run.string() +
                ", so it has no findings to make tickets of; run the checks first.");
  }
  TicketRun made;
  made.values = std::move(values);
  made.visitors.load(crawl.db);
  made.values.rendered = !crawl.rendered().empty();
  made.stage = stage.dir;
  // Needs made.values, made.visitors and made.stage set, because it writes each ticket's URL list
  // as it goes. It also groups further URLs into pages, so the templates are written and counted
  // after it.
  finding_tickets(crawl, pages, made);
  write_templates(pages, stage.dir);

  // Read once, so every row this build touches carries the same time.
  double now_s = now();
  std::vector<Ticket> tickets;
  tickets.reserve(made.made.size());
  std::vector<sql::Params> keys;
  for (auto& [t, severity] : made.made) {
    // A key known from an earlier build keeps its first_seen; its URL count and last_seen are
    // renewed, and a closed ticket opens again.
    crawl.db.execute(
        "INSERT INTO tickets(key, check_id, template, severity, urls, state, first_seen, "
        "last_seen) VALUES(?,?,?,?,?,?,?,?) ON CONFLICT(key) DO UPDATE SET urls=excluded.urls, "
        "last_seen=excluded.last_seen, state='open'",
        {t.key, t.check, t.tpl, severity, t.urls, "open", now_s, now_s});
    // The key is copied before the next line moves the ticket away.
    keys.push_back({t.key});
    tickets.push_back(std::move(t));
  }
  // The swap gives the memory back; clear() would keep the capacity.
  std::vector<Made>().swap(made.made);
  crawl.db.execute("CREATE TEMP TABLE seen_keys(key TEXT PRIMARY KEY)");
  if (!keys.empty()) crawl.db.execute_many("INSERT INTO seen_keys VALUES(?)", keys);
  // Closes open tickets this build did not make, except ALERT- keys. With no tickets made,
  // seen_keys is empty and every other open ticket closes.
  crawl.db.execute(
      // clang-format off
      "UPDATE tickets SET state='closed' WHERE state='open' AND key NOT LIKE 'ALERT-%' AND key NOT IN (SELECT key FROM seen_keys)");
  // clang-format on
  crawl.db.commit();

  const std::string& code = made.values.code;
  write_ticket_files(stage.dir, tickets, code);
  std::int64_t finds = crawl.db.scalar("SELECT count(*) FROM findings").as_int();
  Build b;
  b.checks = self_check(tickets, finds, pages, crawl.html().size());
  std::string text = dumps(b.checks, {.indent = 1});
  write_atomic(stage.dir / "t8.json", text);
  publish(stage.dir, out);
  b.printout = printout(text, tickets, pages);
  return b;
}

}  // namespace zelto::tickets
