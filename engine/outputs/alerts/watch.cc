// The watch list: a file of addresses, or the pages of the earlier crawl
// whose changes matter most (its start, its best-linked indexable pages and
// every page that already had a failing finding).
#include <algorithm>
#include <unordered_set>

#include "alerts.h"
#include "core/files.h"
#include "core/name_hash.h"
#include "core/text.h"

namespace zelto::alerts {

namespace {

// Lines end at LF, CR LF or CR.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      out.push_back(std::move(line));
      line.clear();
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += ch;
    }
  }
  if (!line.empty()) out.push_back(std::move(line));
  return out;
}

}  // namespace

std::vector<std::string> read_watch_file(const std::filesystem::path& file) {
  std::string text;
  try {
    text = read_file(file);
  } catch (const FileError&) {
    throw Error("The watch list " + file.string() +
                " cannot be read; give a text file with one address per line.");
  }
  if (!is_valid_utf8(text)) {
    throw Error("The watch list " + file.string() +
                " is not UTF-8 text; save it as UTF-8 with one address per line.");
  }
  std::vector<std::string> out;
  for (const auto& line : split_lines(text)) {
    std::string t = strip(line);
    if (!t.empty()) out.push_back(std::move(t));
  }
  return out;
}

std::vector<std::string> default_watch(checks::Crawl& P) {
  auto start = P.db.query_one("SELECT value FROM settings WHERE key='start'");
  if (!start) {
    throw Error("The earlier crawl " + P.run().string() +
                " has no start address, so no watch list can be made from it; give one with "
                "--watch.");
  }
  std::vector<std::pair<std::string, std::int64_t>> pairs = P.inlinks().pairs();
  // The counts' map has no order of its own: ties fall by address.
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::vector<std::string> all{(*start)[0].as_text()};
  const auto& indexable = P.indexable();
  std::size_t top = 0;
  for (const auto& [u, n] : pairs) {
    if (top == TOP_PAGES) break;
    if (indexable.count(u)) {
      all.push_back(u);
      ++top;
    }
  }
  std::set<std::string> failing;
  P.db.each("SELECT url FROM findings WHERE severity='fail'", {}, [&](const sql::Row& r) {
    failing.insert(r[0].as_text());
    return true;
  });
  all.insert(all.end(), failing.begin(), failing.end());
  std::vector<std::string> out;
  NameSet seen;
  for (auto& u : all) {
    if (seen.insert(u).second) out.push_back(std::move(u));
  }
  return out;
}

}  // namespace zelto::alerts
