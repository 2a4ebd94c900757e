// Link counts of every URL of a crawl in one pass over its links: inlinks,
// unique inlinks, inlinks from the body and from navigation, and distinct
// outlinks to the crawl's own URLs and to other addresses. Grouping three
// million links by URL in SQL takes many seconds; here it is one scan, each
// source's targets made distinct as its run of rows ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.h"
#include "url_ids.h"

namespace zelto::runs {

struct LinkCount {
  std::int64_t in = 0, unique_in = 0, in_body = 0, in_nav = 0, out = 0, out_external = 0;
};

class LinkCounts {
 public:
  explicit LinkCounts(sql::Db& db);
  // The same, kept in `cache` (a folder of the data folder) for a finished
  // crawl: read back while the crawl database is the one they were counted
  // from (its size, time and file, and those of its journal), else counted
  // and written anew. A crawl with a job at work is counted every time.
  LinkCounts(sql::Db& db, const std::filesystem::path& run_dir, const std::filesystem::path& cache);
  // The counts of `url`; all zero for a URL without links.
  const LinkCount& of(std::string_view url) const;

 private:
  LinkCounts() = default;
  void count(sql::Db& db);
  // Calls row(dst, pos) for each stored link, and run_end(src, dsts) after
  // each run of consecutive rows of one source, with that run's targets.
  template <typename Row, typename RunEnd>
  void each_run(sql::Db& db, Row row, RunEnd run_end);
  // Counts src's distinct targets among dsts (sorted and made unique here).
  void add_distinct(std::uint32_t src, std::vector<std::uint32_t>& dsts);
  // Counts the distinct targets again, those of the split sources over all
  // their runs together.
  void count_split_sources(sql::Db& db, const std::vector<bool>& split);
  bool read_cache(const std::filesystem::path& file, const std::string& key);
  void write_cache(const std::filesystem::path& file, const std::string& key) const;
  std::uint32_t id_of(std::string_view url, bool own);
  UrlIds ids_;
  std::vector<bool> own_;
  std::vector<LinkCount> counts_;
  LinkCount none_;
};

// Link positions counted as navigation (menus, headers, footers, sidebars).
bool navigation_position(std::string_view pos);

}  // namespace zelto::runs
