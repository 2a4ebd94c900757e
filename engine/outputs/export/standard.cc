// The Standard format of the export sheet: every table of a stored crawl as
// one CSV file each (URLs with every stored column, flags, tickets,
// inlinks, redirects, resources and XML Sitemaps), written row by row as
// the store gives them, so the memory of an export stays flat in the size
// of the crawl. A table the crawl does not hold (an older store, a crawl
// whose checks did not run) is named in "skipped" rather than written empty.
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "core/csv.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "export.h"
#include "outputs/rows/rows.h"

namespace zelto::xport {

namespace {

struct Table {
  const char* content;  // the file's name part
  const char* needs;    // the store table it reads
  const char* sql;
  int time_column = -1;  // a column of Unix times, written as a date and time
};

// Every query reads one pass of the store, in a fixed order.
const Table TABLES[] = {
    {"URLs", "responses",
     "SELECT u.url, u.kind, u.depth, u.discovered_from, u.state, u.reason, u.tries, r.status, "
     "r.content_type, r.size, r.ms, r.redirect_to, r.title, r.description, r.canonical, r.robots, "
     "r.h1, r.fetched_at FROM urls u LEFT JOIN responses r ON r.url = u.url ORDER BY u.rowid",
     17},
    {"flags", "findings",
     "SELECT check_id, severity, url, evidence FROM findings ORDER BY check_id, url"},
    {"Inlinks", "links", "SELECT dst, src, anchor, rel FROM links ORDER BY dst, src"},
    {"redirects", "responses",
     "SELECT url, status, redirect_to FROM responses WHERE redirect_to IS NOT NULL AND "
     "redirect_to <> '' ORDER BY url"},
    {"resources", "resources",
     "SELECT s.page, s.url, r.status, r.content_type, r.size FROM resources s LEFT JOIN "
     "responses r ON r.url = s.url ORDER BY s.page, s.url"},
    {"XML Sitemaps", "sitemaps",
     "SELECT url, status, content_type, size, kind, n_urls, error, source FROM sitemaps "
     "ORDER BY url"},
};

// The header row of each table, as a person reads it.
const std::vector<std::vector<std::string>> HEADERS = {
    {"Address", "Kind", "Depth", "Found on", "State", "Reason", "Tries", "Status", "Content type",
     "Bytes", "Response ms", "Redirects to", "Title", "Description", "Canonical", "Robots", "H1",
     "Fetched at"},
    {"Check", "Severity", "Address", "Evidence"},
    {"Address", "Linked from", "Anchor text", "Rel"},
    {"Address", "Status", "Redirects to"},
    {"Page", "Resource", "Status", "Content type", "Bytes"},
    {"Sitemap", "Status", "Content type", "Bytes", "Kind", "URLs", "Error", "Found in"},
};

std::string cell_of(const sql::Value& v) {
  if (v.is_null()) return "";
  if (v.is_int()) return std::to_string(v.as_int());
  if (v.is_real()) return float_repr(v.as_real());
  return v.as_text();
}

// A Unix time as the exports write times: in this computer's zone, named.
std::string time_of(const sql::Value& v) {
  if (!v.is_int() && !v.is_real()) return cell_of(v);
  return format_local(v.is_int() ? static_cast<double>(v.as_int()) : v.as_real(),
                      "%Y-%m-%d %H:%M:%S %Z");
}

// Writes one table through a temporary file; returns its rows.
long write_table(sql::Db& db, const Table& t, const std::vector<std::string>& header,
                 const fs::path& path) {
  const fs::path part = path.string() + ".tmp";
  long rows = 0;
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out)
      throw Error("The file " + part.string() + " cannot be written; choose another folder.");
    out << csv_row(header);
    std::vector<std::string> cells;
    db.each(t.sql, {}, [&](const sql::Row& row) {
      cells.clear();
      for (int i = 0; i < static_cast<int>(row.size()); ++i)
        cells.push_back(i == t.time_column ? time_of(row[i]) : cell_of(row[i]));
      out << csv_row(cells);
      ++rows;
      return true;
    });
    out.flush();
    if (!out)
      throw Error("The file " + part.string() +
                  " could not be written whole; free some space and export again.");
  }
  fs::rename(part, path);
  return rows;
}

}  // namespace

Json standard_tables(const fs::path& run, const fs::path& out) {
  if (!fs::is_regular_file(run / "crawl.sqlite"))
    throw StopError("There is no stored crawl in " + run.string() + " to export.");
  fs::create_directories(out);
  sql::Db db(run / "crawl.sqlite", {.read_only = true, .create = false});
  const Naming n{site_of(run), stamp(), "Standard"};
  Json files = Json::array();
  Json skipped = Json::array();
  long rows = 0;
  for (std::size_t i = 0; i < std::size(TABLES); ++i) {
    const Table& t = TABLES[i];
    if (!db.has_table(t.needs)) {
      skipped.push_back(t.content);
      continue;
    }
    const std::string name = n.file(t.content, "", ".csv");
    const long count = write_table(db, t, HEADERS[i], out / name);
    rows += count;
    files.push_back(file_record(out, name, count));
  }
  // Tickets live beside the store, as the ticket writer keeps them.
  if (fs::is_regular_file(run / "tickets" / "tickets.json")) {
    const Json tickets = tickets_of(run);
    const std::string name = n.file("tickets", "", ".csv");
    std::ostringstream text;
    rows::csv(tickets, rows::cols_of("tickets"), text);
    write_atomic(out / name, text.str());
    rows += static_cast<long>(tickets.size());
    files.push_back(file_record(out, name, static_cast<long>(tickets.size())));
  } else {
    skipped.push_back("tickets");
  }
  return {{"folder", out.string()}, {"files", files}, {"rows", rows}, {"skipped", skipped}};
}

}  // namespace zelto::xport
