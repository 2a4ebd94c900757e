// The files an export writes and what names them: the CSV writer, the site
// name of a run, the day stamp in this computer's zone, the rendering note, the
// natural order of the tracker files, the Basecamp to-do list and the copy
// of the ticket builder's tracker files without retired checks.
#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/clock.h"
#include "core/csv.h"
#include "core/files.h"
#include "core/sqlite.h"
#include "core/text.h"
#include "export.h"
#include "folders/check_library/check_library.h"
#include "outputs/pack/pack.h"

namespace zelto::xport {

namespace {

// The three bytes of the UTF-8 byte order mark: write puts them first when asked, ticket_csv skips
// them before parsing so they don't stick to the first header name.
constexpr std::string_view BOM = "\xEF\xBB\xBF";

// Replaces the file in place. Binary mode keeps the CR LF row ends and copied bytes exactly as
// given.
void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw FileError("Zelto could not write " + path.string() + ": " + std::strerror(errno));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what the stream still buffers, so a full disk may show only here; the state is
  // tested after it, not before.
  f.close();
  if (!f) throw FileError("Zelto could not write " + path.string() + "; check the free space.");
}

std::string row_text(const std::vector<std::string>& cells) {
  // A lone empty cell would otherwise come out as a blank line, which a reader can take for no row
  // at all.
  if (cells.size() == 1 && cells[0].empty()) return "\"\"\r\n";
  return csv_row(cells, true);
}

}  // namespace

std::string cell_text(const Json& v) {
  if (v.is_null()) return "";
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_float()) return float_repr(v.get<double>());
  return dumps(v);
}

// Builds the whole text in memory and writes it in one go. Cells are placed by position, so each
// row must follow the header's column order; nothing here compares their counts.
void write(const fs::path& path, const std::vector<std::string>& header,
           const std::vector<Row>& rows, bool bom) {
  std::string text = bom ? std::string(BOM) : std::string();
  text += row_text(header);
  std::vector<std::string> cells;
  for (const Row& r : rows) {
    cells.clear();
    for (const Json& v : r) cells.push_back(cell_text(v));
    text += row_text(cells);
  }
  write_bytes(path, text);
}

std::string site_of(const fs::path& run) {
  sql::Db db(run / "crawl.sqlite", {.read_only = true});
  std::string start;
  for (const sql::Row& r : db.query("SELECT key, value FROM settings")) {
    if (r[0].as_text() == "start") start = r[1].as_text();
  }
  db.close();
  // The scheme's case does not matter to a browser, and a ":" must never
  // reach a file name, so "HTTPS://" goes like "https://".
  std::string lowered = ascii_lower(start.substr(0, 8));
  if (lowered.starts_with("https://")) {
    start.erase(0, 8);
  } else if (lowered.starts_with("http://")) {
    start.erase(0, 7);
  }
  start = start.substr(0, start.find('/'));
  if (start.starts_with("www.")) start.erase(0, 4);
  return start;
}

std::string stamp_of(double unix_seconds) {
  return export_day(unix_seconds);
}

std::string stamp() {
  return stamp_of(now());
}

// Only a "rendering" object whose "on" is the boolean true silences the note; a missing or
// differently typed value counts as not rendered, and a missing count reads as 0.
std::string render_note_of(const Json& d) {
  auto r = d.find("rendering");
  if (r != d.end() && r->is_object()) {
    auto on = r->find("on");
    if (on != r->end() && on->is_boolean() && on->get<bool>()) return "";
  }
  std::int64_t n = 0;
  auto b = d.find("blocked_by_rendering");
  if (b != d.end() && b->is_number()) n = b->get<std::int64_t>();
  std::string note(RENDER_NOTE);
  // The 3 is the length of "{n}". RENDER_NOTE must keep that mark, since replace throws when find
  // comes back with npos.
  note.replace(note.find("{n}"), 3, std::to_string(n));
  return note;
}

std::string render_note(const fs::path& run) {
  // The note reads the record's rendering and checks: its findings and page
  // columns stay in the store.
  return render_note_of(pack::record(
      run, {.evidence = false, .page_details = false, .findings = false, .page_columns = false}));
}

void natural_sort(std::vector<fs::path>& paths) {
  // Cuts a path into runs of digits and non-digits: "jira-10.csv" gives "jira-", "10", ".csv".
  auto pieces = [](const std::string& s) {
    std::vector<std::pair<bool, std::string>> out;  // (digits, text)
    for (std::size_t i = 0; i < s.size();) {
      bool digit = std::isdigit(static_cast<unsigned char>(s[i]));
      std::size_t j = i;
      while (j < s.size() && bool(std::isdigit(static_cast<unsigned char>(s[j]))) == digit) ++j;
      out.emplace_back(digit, s.substr(i, j - i));
      i = j;
    }
    return out;
  };
  // Compares digit runs as text, so no length can overflow: without leading zeros the shorter is
  // smaller (2 before 10), and equal lengths compare digit by digit.
  auto number_less = [](std::string a, std::string b) {
    a.erase(0, std::min(a.find_first_not_of('0'), a.size()));
    b.erase(0, std::min(b.find_first_not_of('0'), b.size()));
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  };
  std::stable_sort(paths.begin(), paths.end(), [&](const fs::path& x, const fs::path& y) {
    auto a = pieces(x.string()), b = pieces(y.string());
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      if (a[i].first && b[i].first) {
        // Runs of equal value, such as "02" and "2", decide nothing, and the next piece is
        // compared.
        if (number_less(a[i].second, b[i].second)) return true;
        if (number_less(b[i].second, a[i].second)) return false;
      } else if (a[i].second != b[i].second) {
        return a[i].second < b[i].second;
      }
    }
    return a.size() < b.size();
  });
}

std::string todo_text(const Json& tickets) {
  std::string out;
  // Two passes put the fixes ahead of the reviews and keep ticket order within each; a group
  // without tickets gets no heading.
  for (bool want_fix : {true, false}) {
    std::string items;
    for (const Json& t : tickets) {
      if (fix(t) != want_fix) continue;
      const Json& s = t.at("summary");
      // A line break inside a summary would split the list item, so whitespace is collapsed.
      items += "- " + collapse_whitespace(s.is_string() ? s.get<std::string>() : "") + "\n";
    }
    if (!items.empty())
      out += std::string("# ") + (want_fix ? "Must Fix" : "Review") + "\n\n" + items + "\n";
  }
  return out;
}

long ticket_csv(const fs::path& src, const fs::path& dst, const library::Library& lib) {
  std::string text = read_file(src);
  if (!is_valid_utf8(text)) throw Error("The tracker file " + src.string() + " is not UTF-8 text.");
  std::string_view body = text;
  if (body.starts_with(BOM)) body.remove_prefix(BOM.size());
  std::vector<std::vector<std::string>> rows = csv_parse(body);
  // A final CR LF is no row of its own.
  if (!rows.empty() && rows.back().empty()) rows.pop_back();
  if (rows.empty()) {
    write_bytes(dst, text);
    return 0;
  }
  // The header may repeat "Labels", so every such column is collected and searched.
  std::vector<std::size_t> labels;
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    if (rows[0][i] == "Labels") labels.push_back(i);
  }
  std::vector<Row> kept;
  bool dropped = false;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    bool retired = false;
    for (std::size_t i : labels) {
      // A row can be shorter than the header.
      if (i >= rows[r].size()) continue;
      std::string_view cell = rows[r][i];
      // Walks the labels split at ", ": in "a, b" the first pass tests "a", the second starts at 3
      // and tests "b". One retired label drops the row.
      for (std::size_t at = 0;;) {
        std::size_t next = cell.find(", ", at);
        if (lib.retired(cell.substr(at, next == std::string_view::npos ? next : next - at))) {
          retired = true;
        }
        if (next == std::string_view::npos) break;
        at = next + 2;
      }
    }
    if (retired) {
      dropped = true;
      continue;
    }
    kept.emplace_back(rows[r].begin(), rows[r].end());
  }
  // With nothing dropped the source bytes go out untouched, byte order mark and quoting included;
  // otherwise the kept rows are written anew, without the mark.
  if (!dropped) {
    write_bytes(dst, text);
  } else {
    write(dst, rows[0], kept, false);
  }
  // The header is not counted.
  return static_cast<long>(kept.size());
}

}  // namespace zelto::xport
