// The export of one run to one destination, into a folder on this
// computer: the ticket builder's tracker files copied (Jira, Linear), the
// run's three tables (URLs, flags, tickets), the Basecamp to-do list, or a
// task-import file in the tool's own columns cut at its row limit; and the
// read-me file when the crawl ran without JavaScript rendering.
#include <functional>
#include <sstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/safe_name.h"
#include "core/text.h"
#include "export.h"
#include "outputs/pack/pack.h"
#include "outputs/rows/rows.h"

namespace zelto::xport {

namespace {

constexpr long NO_LIMIT = 1000000000;

std::string part_of(std::size_t n, std::size_t count) {
  return count > 1 ? "part " + std::to_string(n) : "";
}

bool matches(std::string_view name, std::string_view pattern) {
  std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return name == pattern;
  std::string_view head = pattern.substr(0, star), tail = pattern.substr(star + 1);
  return name.size() >= head.size() + tail.size() && name.starts_with(head) && name.ends_with(tail);
}

void copy_files(const fs::path& run, const Dest& d, const fs::path& out, const Naming& n,
                Json& files) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(run / "tickets", ec)) {
    if (e.is_regular_file() && matches(e.path().filename().string(), d.copy)) {
      found.push_back(e.path());
    }
  }
  if (found.empty()) throw StopError(std::string(NO_TICKETS));
  natural_sort(found);
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string name = n.file("Zelto tickets", part_of(i + 1, found.size()), ".csv");
    long rows = ticket_csv(found[i], out / name);
    files.push_back(file_record(out, name, rows));
  }
}

// Adds (or replaces) `to` with the table word of each row's `from`, in place.
void with_type(Json& rows, const char* from, const char* to) {
  if (!rows.is_array()) {
    rows = Json::array();
    return;
  }
  for (Json& r : rows) {
    auto sev = r.find(from);
    if (sev == r.end()) continue;
    Json word = *sev;
    if (sev->is_string()) {
      auto w = rows::SEV.find(sev->get<std::string>());
      if (w != rows::SEV.end()) word = w->second;
    }
    r[to] = std::move(word);
  }
}

// Every text cell of a row on one line.
void flatten_row(Json& row) {
  for (auto& [k, v] : row.items()) {
    if (v.is_string()) v = collapse_whitespace(v.get<std::string>());
  }
}

void flatten(Json& rows) {
  for (Json& r : rows) flatten_row(r);
}

// Writes a table to path row by row, moved into place once whole, so a
// reader never meets half a table. fill writes the rows to the stream and
// gives how many it wrote.
long write_streamed(const fs::path& path, const std::function<long(std::ostream&)>& fill) {
  long rows = 0;
  write_atomic_stream(path, [&](std::ostream& out) { rows = fill(out); });
  return rows;
}

// One table of held rows (the tickets), written row by row.
long held_table(Json& rows, const char* kind, const Dest& dest, std::ostream& out) {
  if (dest.flat) flatten(rows);
  if (dest.bom) out << "\xEF\xBB\xBF";
  rows::CsvStream csv(rows::cols_of(kind), out);
  for (const Json& row : rows) csv.add(row);
  csv.finish();
  return csv.rows();
}

// The URLs table, each page's columns read from the store one row at a
// time as it is written: the record was taken without them.
long pages_table(const Json& d, const fs::path& run, const Dest& dest, std::ostream& out) {
  if (dest.bom) out << "\xEF\xBB\xBF";
  rows::CsvStream csv(rows::cols_of("pages"), out);
  pack::each_page(d, run, true, [&](const Json& page) {
    if (!dest.flat) return csv.add(page);
    Json row = page;
    flatten_row(row);
    csv.add(row);
  });
  csv.finish();
  return csv.rows();
}

// The findings table, read from the store one row at a time as it is
// written: the record was taken without them.
long findings_table(const Json& d, const fs::path& run, const Dest& dest, std::ostream& out) {
  if (dest.bom) out << "\xEF\xBB\xBF";
  rows::CsvStream csv(rows::cols_of("findings"), out);
  Json row = Json::array({Json::object()});
  pack::each_finding(d, run, true, [&](const pack::FindingRow& f) {
    row[0] = Json{{"check_id", f.check_id},
                  {"url", f.url},
                  {"evidence", f.evidence},
                  {"severity", f.severity}};
    with_type(row, "severity", "type");
    if (dest.flat) flatten(row);
    csv.add(row[0]);
  });
  csv.finish();
  return csv.rows();
}

// The three tables from the pack record, which they change in place (the
// record is the export's own): the tickets it holds, the pages' columns
// and the findings it leaves in the store, so neither a crawl's pages nor
// its findings are ever all held.
void tables(Json& d, const fs::path& run, const Dest& dest, const fs::path& out, const Naming& n,
            Json& files) {
  if (!d.contains("pages")) throw Error("The run pack has no pages.");
  with_type(d["tickets"], "severity", "severity");
  const std::pair<const char*, const char*> kinds[] = {
      {"pages", "URLs"}, {"findings", "flags"}, {"tickets", "tickets"}};
  for (const auto& [kind, content] : kinds) {
    std::string name = n.file(content, "", ".csv");
    long rows = write_streamed(out / name, [&, kind = kind](std::ostream& file) {
      const std::string_view table = kind;
      if (table == "pages") return pages_table(d, run, dest, file);
      if (table == "findings") return findings_table(d, run, dest, file);
      return held_table(d[kind], kind, dest, file);
    });
    files.push_back(file_record(out, name, rows));
  }
}

void todos(const fs::path& run, const fs::path& out, const Naming& n, Json& files) {
  Json tickets = tickets_of(run);
  if (tickets.empty()) throw StopError(std::string(NO_TICKETS));
  std::string name = n.file("Zelto tickets", "", ".md");
  write_atomic(out / name, todo_text(tickets));
  files.push_back(file_record(out, name, static_cast<long>(tickets.size())));
}

void task_rows(const fs::path& run, const Dest& d, const fs::path& out, const Naming& n,
               Json& files) {
  Json tickets = tickets_of(run);
  std::vector<Row> rows;
  for (const Json& t : tickets) rows.push_back(d.row(t));
  if (rows.empty()) throw StopError(std::string(NO_TICKETS));
  std::size_t limit = static_cast<std::size_t>(d.limit > 0 ? d.limit : NO_LIMIT);
  std::size_t parts = (rows.size() + limit - 1) / limit;
  for (std::size_t p = 0; p < parts; ++p) {
    std::vector<Row> part(rows.begin() + static_cast<long>(p * limit),
                          rows.begin() + static_cast<long>(std::min(rows.size(), (p + 1) * limit)));
    std::string name = n.file("Zelto tickets", part_of(p + 1, parts), ".csv");
    write(out / name, d.cols, part, d.bom);
    files.push_back(file_record(out, name, static_cast<long>(part.size())));
  }
}

std::string known_ids() {
  std::string out;
  for (const Dest& d : DEST()) out += (out.empty() ? "" : ", ") + d.id;
  return out;
}

}  // namespace

std::string Naming::file(std::string_view content, std::string_view part,
                         std::string_view ext) const {
  std::string name = file_name_part(site) + " - " + std::string(content) + " for " + label;
  if (!part.empty()) name += " " + std::string(part);
  return name + " - " + day + std::string(ext);
}

Json file_record(const fs::path& out, const std::string& name, long rows) {
  return {{"name", name}, {"path", (out / name).string()}, {"rows", rows}};
}

Json export_run(const fs::path& run, std::string_view id, const fs::path& out) {
  const Dest* d = dest_of(id);
  if (!d) throw StopError("no export for " + std::string(id) + "; known: " + known_ids());
  if (!d->csv) throw StopError(d->name + " has no CSV import of its own: " + d->instead);
  if (run.empty()) throw StopError("Name the crawl's run folder to export.");
  fs::create_directories(out);
  Naming n{site_of(run), stamp(), d->name};
  Json files = Json::array();
  std::string note;
  if (!d->copy.empty()) {
    copy_files(run, *d, out, n, files);
    note = render_note(run);
  } else if (d->tables) {
    // One pack serves the tables and the rendering note.
    Json record = pack::record(run, {.findings = false, .page_columns = false});
    tables(record, run, *d, out, n, files);
    note = render_note_of(record);
  } else if (d->markdown_todos) {
    todos(run, out, n, files);
    note = render_note(run);
  } else {
    task_rows(run, *d, out, n, files);
    note = render_note(run);
  }
  if (!note.empty()) {
    std::string name =
        file_name_part(n.site) + " - read me, crawled without rendering - " + n.day + ".txt";
    write_atomic(out / name, note + "\n");
    files.push_back(file_record(out, name, 0));
  }
  long rows = 0;
  for (const Json& f : files) rows += f["rows"].get<long>();
  std::string said = d->note;
  if (!note.empty()) said += (said.empty() ? "" : " ") + note;
  return {{"dest", std::string(id)}, {"name", d->name}, {"files", files},           {"rows", rows},
          {"doc", d->doc},           {"note", said},    {"rendering", note.empty()}};
}

}  // namespace zelto::xport
