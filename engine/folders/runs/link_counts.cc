/*
 * Counts links per address by giving each address a dense number that indexes parallel vectors of
 * counts and ownership. The counts come either from a tab-separated cache file or from a scan that
 * registers the crawl's own URLs and then streams the links one run of a source at a time. When a
 * source turns up in more than one run, a second scan redoes the distinct counts. Addresses must
 * enter through id_of, which keeps the vectors as long as the id table.
 */
#include "link_counts.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>

#include "core/errors.h"
#include "core/files.h"
#include "core/text_rows.h"

namespace zelto::runs {

namespace fs = std::filesystem;

bool navigation_position(std::string_view pos) {
  return pos == "menu" || pos == "footer" || pos == "header" || pos == "nav" || pos == "aside";
}

// A new address gets the next number, which equals own_.size(), so both vectors grow by one. The
// own flag counts only on that first call: an address added as own stays own when a link names it
// later with false. Growth can move counts_, so hold no reference into it across a call.
std::uint32_t LinkCounts::id_of(std::string_view url, bool own) {
  const std::uint32_t id = ids_.add(url);
  if (id == own_.size()) {
    own_.push_back(own);
    counts_.emplace_back();
  }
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
      // A missing file still leaves its mark, so a journal that appears or vanishes changes the
      // key.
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
  // Taken before counting: if the database changes meanwhile, the cache is stored under the old
  // key and won't match next time.
  std::string key = database_key(run_dir);
  if (!working && !cache.empty()) {
    if (read_cache(file, key)) return;
    // A damaged file may have given some counts before it failed.
    *this = LinkCounts();
  }
  count(db);
  if (!working && !cache.empty()) write_cache(file, key);
}

// True only when the first line equals the key and each later line parses. On false, counts read
// so far may remain, and the caller must clear them.
bool LinkCounts::read_cache(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line) || line != key) return false;
  // Line by line: the file holds a line for every linked address.
  while (std::getline(in, line)) {
    if (in.eof()) return false;  // a last line without its line break
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return false;
    LinkCount c;
    // The order must match the one write_cache writes.
    std::int64_t* fields[] = {&c.in, &c.unique_in, &c.in_body, &c.in_nav, &c.out, &c.out_external};
    std::string_view rest = std::string_view(line).substr(tab + 1);
    for (std::int64_t* field : fields) {
      auto [next, error] = std::from_chars(rest.data(), rest.data() + rest.size(), *field);
      // Fewer than six numbers also ends here, as parsing an empty rest is an error.
      if (error != std::errc()) return false;
      rest.remove_prefix(static_cast<std::size_t>(next - rest.data()));
      if (!rest.empty() && rest[0] == '\t') rest.remove_prefix(1);
    }
    counts_[id_of(std::string_view(line).substr(0, tab), true)] = c;
  }
  // The loop also stops on a read error; only reaching the end of the file counts as success.
  return in.eof();
}

void LinkCounts::write_cache(const fs::path& file, const std::string& key) const {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  try {
    write_atomic_stream(file, [&](std::ostream& out) {
      out << key << '\n';
      for (std::uint32_t id = 0; id < ids_.size() && out; ++id) {
        const std::string_view url = ids_.at(id);
        const LinkCount& c = counts_[id];
        if (!own_[id] || url.find_first_of("\t\n") != std::string::npos) continue;
        // These three tests cover all six counts, since unique_in, in_body and in_nav are zero
        // whenever in is. A URL left out reads back as zeros through of().
        if (c.in == 0 && c.out == 0 && c.out_external == 0) continue;
        out << url;
        for (std::int64_t v : {c.in, c.unique_in, c.in_body, c.in_nav, c.out, c.out_external}) {
          out << '\t' << v;
        }
        out << '\n';
      }
    });
  } catch (const Error&) {
    // Without a cache the counts are made again next time.
  }
}

// Rows a>b, a>c, b>a give run_end(a, {b, c}) and then run_end(b, {a}). Rows are taken in the order
// the query yields them, so one source may end several runs.
template <typename Row, typename RunEnd>
void LinkCounts::each_run(sql::Db& db, Row row, RunEnd run_end) {
  std::string last_src;
  std::uint32_t src = 0;
  bool any = false;
  std::vector<std::uint32_t> dsts;
  sql::each_text_row(db, "SELECT src, dst, pos FROM links", [&](auto column) {
    if (!any || column(0) != last_src) {
      if (any) run_end(src, dsts);
      dsts.clear();
      last_src = column(0);
      src = id_of(last_src, false);
      any = true;
    }
    const std::uint32_t dst = id_of(column(1), false);
    dsts.push_back(dst);
    row(dst, column(2));
  });
  // No further row follows to close the last run.
  if (any) run_end(src, dsts);
}

// Targets 5, 2, 5 become 2, 5: each gains one unique inlink and src gains two outlinks, split by
// ownership. A source whose targets are passed in twice is counted twice.
void LinkCounts::add_distinct(std::uint32_t src, std::vector<std::uint32_t>& dsts) {
  std::sort(dsts.begin(), dsts.end());
  dsts.erase(std::unique(dsts.begin(), dsts.end()), dsts.end());
  for (std::uint32_t dst : dsts) {
    ++counts_[dst].unique_in;
    if (own_[dst]) {
      ++counts_[src].out;
    } else {
      ++counts_[src].out_external;
    }
  }
}

void LinkCounts::count(sql::Db& db) {
  ids_.reserve(static_cast<std::size_t>(db.scalar("SELECT count(*) FROM urls").as_int()));
  // Must come before the links are read, or the crawl's own pages would first be numbered as other
  // addresses and counted in out_external.
  sql::each_text_row(db, "SELECT url FROM urls", [&](auto column) { id_of(column(0), true); });
  // The crawl stores a page's links together, so a source's distinct
  // targets are those of its run of rows: no pair of the whole link table
  // is held. A source whose links lie in more than one run (an imported
  // crawl's rows may come in any order) is marked, and counted again.
  std::vector<bool> seen, split;
  bool any_split = false;
  each_run(
      db,
      [&](std::uint32_t dst, std::string_view pos) {
        LinkCount& c = counts_[dst];
        ++c.in;
        if (pos == "body") ++c.in_body;
        if (navigation_position(pos)) ++c.in_nav;
      },
      [&](std::uint32_t src, std::vector<std::uint32_t>& dsts) {
        if (seen.size() <= src) seen.resize(counts_.size());
        if (seen[src]) {
          if (split.size() <= src) split.resize(counts_.size());
          // The totals are now too high for targets shared between runs; count_split_sources puts
          // them right after the scan.
          split[src] = any_split = true;
        }
        seen[src] = true;
        add_distinct(src, dsts);
      });
  if (any_split) count_split_sources(db, split);
}

void LinkCounts::count_split_sources(sql::Db& db, const std::vector<bool>& split) {
  // The other three fields count rows, not distinct pairs, so they are already right and stay.
  for (LinkCount& c : counts_) c.unique_in = c.out = c.out_external = 0;
  std::vector<std::uint64_t> pairs;
  each_run(
      db, [](std::uint32_t, std::string_view) {},
      [&](std::uint32_t src, std::vector<std::uint32_t>& dsts) {
        // split may be shorter than the id table; a source beyond its end was never marked.
        if (src >= split.size() || !split[src]) {
          add_distinct(src, dsts);
          return;
        }
        // Source 3 and target 7 pack into 3 * 2^32 + 7, so sorting groups the pairs by source and
        // brings duplicates together across runs.
        for (std::uint32_t dst : dsts) pairs.push_back(static_cast<std::uint64_t>(src) << 32 | dst);
      });
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<std::uint32_t> dsts;
  for (std::size_t i = 0; i < pairs.size();) {
    const auto src = static_cast<std::uint32_t>(pairs[i] >> 32);
    dsts.clear();
    for (; i < pairs.size() && pairs[i] >> 32 == src; ++i) {
      dsts.push_back(static_cast<std::uint32_t>(pairs[i] & 0xffffffffu));
    }
    add_distinct(src, dsts);
  }
}

// Looks up without adding, so an unknown address gets the shared zero record.
const LinkCount& LinkCounts::of(std::string_view url) const {
  const std::uint32_t id = ids_.find(url);
  return id == UrlIds::npos ? none_ : counts_[id];
}

}  // namespace zelto::runs
