// Delimited report text: decoded by the encodings report tools save in, the
// separator chosen from the first three sample lines, and the records read
// with the lenient spreadsheet quoting that the crawl import reads too.
#include <algorithm>
#include <limits>

#include "budget.h"
#include "core/line_views.h"
#include "core/numbers.h"
#include "core/text.h"
#include "crawl/import/import.h"
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

constexpr std::size_t kSampleLines = 3;
// The sample is looked for in at most this much text: a file of one huge
// line is sampled from its start.
constexpr std::size_t kSampleWindow = 16 << 20;
constexpr std::size_t kCountStep = 1 << 20;
constexpr char kSeparators[] = {',', '\t', ';'};

bool starts_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// A cell of white space only, looked at without copying it: a visible
// ASCII character is never white space.
bool blank_cell(const std::string& cell) {
  bool visible = std::any_of(cell.begin(), cell.end(), [](char c) { return c > 0x20 && c < 0x7F; });
  return !visible && strip(cell).empty();
}

// A line that is neither blank nor a comment, told from its start: only
// the white space before its first visible ASCII character is stripped.
bool sample_line(std::string_view line) {
  std::size_t visible = 0;
  while (visible < line.size() && !(line[visible] > 0x20 && line[visible] < 0x7F)) ++visible;
  std::string kept = lstrip(line.substr(0, visible + 1));
  return !kept.empty() && kept[0] != '#';
}

// The first sample lines, looking at no more of the text than they need
// and copying none of it.
std::vector<std::string_view> sample(std::string_view text) {
  for (std::size_t window = 1 << 16;; window *= 2) {
    bool whole = window >= text.size();
    // The last line of a window may go on past it: count it only when the
    // window is whole, or when no window is larger.
    bool last = whole || window >= kSampleWindow;
    std::size_t cut = whole ? text.size() : window;
    while (cut > 0 && cut < text.size() && !starts_character(text[cut])) --cut;
    std::vector<std::string_view> lines;
    std::vector<std::string_view> all = splitline_views(text.substr(0, cut));
    std::size_t usable = last ? all.size() : (all.empty() ? 0 : all.size() - 1);
    for (std::size_t i = 0; i < usable && lines.size() < kSampleLines; ++i) {
      if (sample_line(all[i])) lines.push_back(all[i]);
    }
    if (last || lines.size() == kSampleLines) return lines;
  }
}

char separator(std::string_view text) {
  std::vector<std::string_view> lines = sample(text);
  char best = kSeparators[0];
  std::size_t best_score = 0;
  for (char c : kSeparators) {
    std::size_t score = 0;
    for (std::string_view line : lines) score += std::count(line.begin(), line.end(), c);
    if (score > best_score) {
      best = c;
      best_score = score;
    }
  }
  return best;
}

}  // namespace

std::string text_of(std::string_view raw) {
  return import::table_text("", std::string(raw));
}

std::vector<std::vector<std::string>> csv_rows(std::string_view raw) {
  return csv_rows_within(std::string(raw), "", std::numeric_limits<std::uint64_t>::max());
}

// Every cell ends at a separator or a line end (CR LF is one), and the
// line end closing the last line opens no cell: their count bounds the
// cells before any is made.
std::uint64_t cell_bound(std::string_view text, char sep,
                         const std::function<void(std::size_t)>& release) {
  std::uint64_t ends = 0;
  for (std::size_t at = 0; at < text.size(); at += kCountStep) {
    std::string_view step = text.substr(at, kCountStep);
    for (std::size_t i = 0; i < step.size(); ++i) {
      char c = step[i];
      if (c == sep || c == '\n') {
        ++ends;
      } else if (c == '\r') {
        std::size_t next = at + i + 1;
        if (next >= text.size() || text[next] != '\n') ++ends;
      }
    }
    if (release) release(at + step.size());
  }
  if (!text.empty() && (text.back() == '\n' || text.back() == '\r')) --ends;
  return 1 + ends;
}

void csv_each_within(std::string_view text, const std::string& name, std::uint64_t max_cells,
                     const std::function<void(std::vector<std::string>&&)>& each,
                     const std::function<void(std::size_t)>& release, std::size_t max_columns) {
  char sep = separator(text);
  if (cell_bound(text, sep, release) > max_cells) refuse_cells(name, max_cells);
  try {
    import::csv_each_record(
        text, sep,
        [&](std::vector<std::string>&& row) {
          if (std::all_of(row.begin(), row.end(), blank_cell)) return;
    each(std::move(row));
  },
        release, max_columns, import::kMaxCellChars);
}
catch (const import::LongField& e) {
  throw ReportError(e.sentence(name));
}
catch (const import::WideRecord& e) {
  throw ReportError(
      name + " has a line of " + format_thousands(static_cast<std::int64_t>(e.fields())) +
      " cells, more than the " + format_thousands(static_cast<std::int64_t>(max_columns)) +
      " columns a spreadsheet holds, so it is no report Zelto reads: check that "
      "it is the file you meant, or export the report again.");
}
}  // namespace zelto::dataimport

std::vector<std::vector<std::string>> csv_rows_within(std::string raw, const std::string& name,
                                                      std::uint64_t max_cells) {
  std::string text = import::table_text("", std::move(raw));
  std::vector<std::vector<std::string>> rows;
  csv_each_within(text, name, max_cells,
                  [&](std::vector<std::string>&& row) { rows.push_back(std::move(row)); });
  return rows;
}

}  // namespace zelto::dataimport
