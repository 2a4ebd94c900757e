// The URL account of one crawl run: every URL the crawl discovers, tallied
// by account bucket ("pages", "params", "images", "files", "docs", "media",
// "other"), subkind, discovery source and fetch outcome, for the "@ACCT"
// line. Held in memory only; a resumed run rebuilds it from its database.
//
// This is the crawl's own small account: its bucket rules (classify) are a
// plain reading of the address until the page templates module brings the
// full ones under the same names.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::sql {
class Db;
}

namespace zelto::crawl {

// A counter that keeps its keys in the order they were first counted.
class Tally {
 public:
  void add(const std::string& key, std::int64_t n = 1);
  void raise(const std::string& key, std::int64_t v);  // keeps the larger
  std::int64_t get(const std::string& key) const;
  bool has(const std::string& key) const { return index_.count(key) > 0; }
  std::int64_t total() const;
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  // Most common first; ties in the order first counted.
  std::vector<std::pair<std::string, std::int64_t>> most_common() const;
  const std::vector<std::pair<std::string, std::int64_t>>& items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::int64_t>> items_;
  std::map<std::string, std::size_t> index_;
};

// The account bucket and subkind of one URL.
std::pair<std::string, std::string> classify(std::string_view u, std::string_view kind,
                                             long long depth);

class Acct {
 public:
  // The buckets in report order.
  static const std::vector<std::string> ORDER;
  static constexpr std::size_t MAX_SOURCES = 200000;

  explicit Acct(std::function<std::string(std::string_view)> group);

  std::string add(std::string_view u, std::string_view kind, long long depth, std::string_view src,
                  double at = 0);
  void fetched(std::string_view u, std::string_view kind, long long depth,
               std::optional<long long> status = std::nullopt, std::string_view ctype = "");
  void rebuild(sql::Db& db);
  // The report for the "@ACCT" line; queued: bucket to URLs queued now.
  Json report(const Tally& queued);
  // The display name of a discovery source.
  std::string group(std::string_view s) const;

  const Tally& n() const { return n_; }
  const Tally& got() const { return got_; }

 private:
  std::function<std::string(std::string_view)> group_;
  Tally n_, got_, was_, depth_;
  std::map<std::string, Tally> sub_, src_, out_;
  std::map<std::pair<std::string, std::string>, std::string> subex_;
  std::map<std::string, std::vector<std::string>> ex_;
  std::map<std::string, double> first_;
};

}  // namespace zelto::crawl
