#include "link_counts.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "core/errors.h"
#include "core/files.h"
#include "core/text_rows.h"

namespace zelto::runs {

namespace fs = std::filesystem;

bool navigation_position(std::string_view pos) {
  return pos == "menu" || pos == "footer" || pos == "header" || pos == "nav" || pos == "aside";
}

std::uint32_t LinkCounts::id_of(std::string_view url, bool own) {
  auto it = ids_.find(url);
  if (it != ids_.end()) return it->second;
  auto id = static_cast<std::uint32_t>(own_.size());
  ids_.emplace(std::string(url), id);
  own_.push_back(own);
  counts_.emplace_back();
  return id;
}

LinkCounts::LinkCounts(sql::Db& db) {
  count(db);
}

namespace {

constexpr const char* CACHE_MARK = "zelto-link-counts 1";

// What identifies the database's content: size, change time and file of
// crawl.sqlite and of its write-ahead journal.
std::string database_key(const fs::path& run_dir) {
  std::string key = CACHE_MARK;
  for (const char* name : {"crawl.sqlite", "crawl.sqlite-wal"}) {
    struct stat st {};
    if (::stat((run_dir / name).c_str(), &st) != 0) {
      key += " -";
      continue;
    }
    key += " " + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ino);
  }
  return key;
}

}  // namespace

LinkCounts::LinkCounts(sql::Db& db, const fs::path& run_dir, const fs::path& cache) {
  std::error_code ec;
  bool working = fs::exists(run_dir / "job.json", ec);
  fs::path file = cache / (run_dir.filename().string() + ".tsv");
  std::string key = database_key(run_dir);
  if (!working && !cache.empty() && read_cache(file, key)) return;
  count(db);
  if (!working && !cache.empty()) write_cache(file, key);
}

bool LinkCounts::read_cache(const fs::path& file, const std::string& key) {
  std::string text;
  if (!try_read_file(file, text)) return false;
  std::size_t at = text.find('\n');
  if (at == std::string::npos || std::string_view(text).substr(0, at) != key) return false;
  ++at;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    LinkCount c;
    std::int64_t* fields[] = {&c.in, &c.unique_in, &c.in_body, &c.in_nav, &c.out, &c.out_external};
    std::string_view rest = line.substr(tab + 1);
    for (std::int64_t* field : fields) {
      auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), *field);
      if (error != std::errc()) return false;
      rest.remove_prefix(static_cast<std::size_t>(next - rest.data()));
      if (!rest.empty() && rest[0] == '\t') rest.remove_prefix(1);
    }
    counts_[id_of(line.substr(0, tab), true)] = c;
  }
  return true;
}

void LinkCounts::write_cache(const fs::path& file, const std::string& key) const {
  std::string text = key + "\n";
  for (const auto& [url, id] : ids_) {
    const LinkCount& c = counts_[id];
    if (!own_[id] || url.find_first_of("\t\n") != std::string::npos) continue;
    if (c.in == 0 && c.out == 0 && c.out_external == 0) continue;
    text += url;
    for (std::int64_t v : {c.in, c.unique_in, c.in_body, c.in_nav, c.out, c.out_external}) {
      text += "\t" + std::to_string(v);
    }
    text += "\n";
  }
  try {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    write_atomic(file, text);
  } catch (const Error&) {
    // Without a cache the counts are made again next time.
  }
}

void LinkCounts::count(sql::Db& db) {
  ids_.reserve(static_cast<std::size_t>(db.scalar("SELECT count(*) FROM urls").as_int()) * 2);
  sql::each_text_row(db, "SELECT url FROM urls", [&](auto column) { id_of(column(0), true); });
  std::vector<std::uint64_t> pairs;
  // A page's links are stored together: its own id is looked up once.
  std::string last_src;
  std::uint32_t src = 0;
  sql::each_text_row(db, "SELECT src, dst, pos FROM links", [&](auto column) {
    if (column(0) != last_src || pairs.empty()) {
      last_src = column(0);
      src = id_of(last_src, false);
    }
    std::uint32_t dst = id_of(column(1), false);
    LinkCount& c = counts_[dst];
    ++c.in;
    std::string_view pos = column(2);
    if (pos == "body") ++c.in_body;
    if (navigation_position(pos)) ++c.in_nav;
    pairs.push_back(static_cast<std::uint64_t>(src) << 32 | dst);
  });
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  for (std::uint64_t pair : pairs) {
    auto src = static_cast<std::uint32_t>(pair >> 32);
    auto dst = static_cast<std::uint32_t>(pair & 0xffffffffu);
    ++counts_[dst].unique_in;
    if (own_[dst]) {
      ++counts_[src].out;
    } else {
      ++counts_[src].out_external;
    }
  }
}

const LinkCount& LinkCounts::of(std::string_view url) const {
  auto it = ids_.find(url);
  return it == ids_.end() ? none_ : counts_[it->second];
}

}  // namespace zelto::runs
