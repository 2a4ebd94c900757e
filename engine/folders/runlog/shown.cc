// Which standard-output lines the run log keeps.
//
// The crawl prints a few lines per fetched URL; the log keeps only a short
// form of the per-URL line and leaves the queue, change, growth, check,
// account, comparison and external-link progress lines out. Four prefixes
// end in a separator and four do not, so "@GROWTH" or "@CHKS" are dropped
// too while "@Q2" and "@EXT done" stay.
#include <array>

#include "runlog.h"

namespace zelto::runlog {
namespace {

constexpr std::array<std::string_view, 8> SKIP = {"@Q\t", "@Q ",   "@CHG\t", "@GROW",
                                                  "@CHK", "@ACCT", "@DIFF",  "@EXT\t"};

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (true) {
    std::size_t tab = line.find('\t', at);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(at));
      return fields;
    }
    fields.push_back(line.substr(at, tab - at));
    at = tab + 1;
  }
}

// "@URL\t200\ttext/html\t35\t…\t…\thttps://x/" -> "URL 200 35 ms https://x/"
std::string short_url_line(std::string_view line) {
  std::vector<std::string_view> f = split_tabs(line);
  std::vector<std::string> pieces;
  if (f.size() >= 2 && !f[1].empty()) pieces.emplace_back(f[1]);
  if (f.size() >= 4 && !f[3].empty()) pieces.push_back(std::string(f[3]) + " ms");
  if (f.size() >= 7 && !f[6].empty()) pieces.emplace_back(f[6]);
  std::string out = "URL ";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += ' ';
    out += pieces[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> shown(std::string_view line) {
  if (line.starts_with("@URL\t")) return short_url_line(line);
  for (std::string_view prefix : SKIP) {
    if (line.starts_with(prefix)) return std::nullopt;
  }
  return std::string(line);
}

}  // namespace zelto::runlog
