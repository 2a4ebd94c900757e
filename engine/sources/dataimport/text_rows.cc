// Delimited report text: decoded by the encodings report tools save in, the
// separator chosen from the first three sample lines, and the records read
// with the lenient spreadsheet quoting that the crawl import reads too.
#include <algorithm>
#include <limits>

#include "budget.h"
#include "core/text.h"
#include "crawl/import/import.h"
#include "dataimport.h"

namespace zelto::dataimport {

namespace {

constexpr std::size_t kSampleLines = 3;
constexpr char kSeparators[] = {',', '\t', ';'};

bool starts_character(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

bool sample_line(const std::string& line) {
  std::string kept = lstrip(line);
  return !kept.empty() && kept[0] != '#';
}

// The first sample lines, looking at no more of the text than they need.
std::vector<std::string> sample(std::string_view text) {
  for (std::size_t window = 1 << 16;; window *= 2) {
    bool whole = window >= text.size();
    std::size_t cut = whole ? text.size() : window;
    while (cut > 0 && cut < text.size() && !starts_character(text[cut])) --cut;
    std::vector<std::string> lines;
    std::vector<std::string> all = splitlines(text.substr(0, cut));
    // The last line of a window may go on past it: count it only when whole.
    std::size_t usable = whole ? all.size() : (all.empty() ? 0 : all.size() - 1);
    for (std::size_t i = 0; i < usable && lines.size() < kSampleLines; ++i) {
      if (sample_line(all[i])) lines.push_back(all[i]);
    }
    if (whole || lines.size() == kSampleLines) return lines;
  }
}

char separator(std::string_view text) {
  std::vector<std::string> lines = sample(text);
  char best = kSeparators[0];
  std::size_t best_score = 0;
  for (char c : kSeparators) {
    std::size_t score = 0;
    for (const std::string& line : lines) score += std::count(line.begin(), line.end(), c);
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

std::vector<std::vector<std::string>> csv_rows_within(std::string raw, const std::string& name,
                                                      std::uint64_t max_cells) {
  std::string text = import::table_text("", std::move(raw));
  char sep = separator(text);
  // Every cell ends at a separator or a line end: their count bounds the
  // cells before any is made.
  std::uint64_t bound =
      1 + static_cast<std::uint64_t>(std::count_if(text.begin(), text.end(), [&](char c) {
        return c == sep || c == '\n' || c == '\r';
      }));
  if (bound > max_cells) refuse_cells(name, max_cells);
  std::vector<std::vector<std::string>> rows = import::csv_records(text, sep);
  std::erase_if(rows, [](const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(),
                       [](const std::string& c) { return strip(c).empty(); });
  });
  return rows;
}

}  // namespace zelto::dataimport
