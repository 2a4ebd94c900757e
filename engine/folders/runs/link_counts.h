// Link counts of every URL of a crawl in one pass over its links: inlinks,
// unique inlinks, inlinks from the body and from navigation, and distinct
// outlinks to the crawl's own URLs and to other addresses. Grouping three
// million links by URL in SQL takes many seconds; here it is one scan and
// one sort of 64-bit pairs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/sqlite.h"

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
  void count(sql::Db& db);
  bool read_cache(const std::filesystem::path& file, const std::string& key);
  void write_cache(const std::filesystem::path& file, const std::string& key) const;
  std::uint32_t id_of(std::string_view url, bool own);
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>> ids_;
  std::vector<bool> own_;
  std::vector<LinkCount> counts_;
  LinkCount none_;
};

// Link positions counted as navigation (menus, headers, footers, sidebars).
bool navigation_position(std::string_view pos);

}  // namespace zelto::runs
