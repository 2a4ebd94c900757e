// The URL account of one crawl run: every URL the crawl discovers, tallied
// by URL kind, subkind, discovery source and fetch outcome, reported as the
// "@ACCT" line. Held in memory only; a resumed run rebuilds it from its
// crawl database.
//
// The crawl is its only user and calls it from one thread: one account per
// run, rebuild() once when resuming, add() for every URL newly stored,
// fetched() for every settled fetch, report() about once a minute.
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
#include "counter.h"
#include "lru.h"

namespace zelto::sql {
class Db;
}

namespace zelto::acct {

// Source keys kept per kind.
constexpr std::size_t MAX_SOURCES = 200000;
// Distinct subkinds (and asset path tails) kept per kind: trap sites make
// them without end. Later ones still count in n.
constexpr std::size_t MAX_SUBKINDS = 10000;
// Results the source naming function keeps.
constexpr std::size_t GROUP_CACHE = 8192;

// The rows of shapes(): [shape, URLs, pages, example].
struct Shape {
  std::string shape;
  std::int64_t urls = 0;
  std::int64_t pages = 0;
  std::string example;
};
// Folds the discovery sources of one kind into path shapes, largest first.
std::vector<Shape> shapes(const Counter& src);

// What a few pages link to and load, per page and URL kind.
Json mix(const std::vector<std::string>& links, const std::vector<std::string>& resources,
         std::int64_t pages);

class Acct {
 public:
  explicit Acct(std::function<std::string(std::string_view)> group);

  // Records a discovered URL; gives its URL kind. now: the first-seen
  // time to record (0: the clock).
  std::string add(std::string_view u, std::string_view kind, long long depth, std::string_view src,
                  double now = 0);
  // The same for an address its caller has already split: path and query
  // as the standard split gives them.
  std::string add(std::string_view u, std::string_view path, std::string_view query,
                  std::string_view kind, long long depth, std::string_view src, double now = 0);
  // Records a settled fetch: status absent when no response came.
  void fetched(std::string_view u, std::string_view kind, long long depth,
               std::optional<long long> status = std::nullopt, std::string_view ctype = "");
  // Takes back a failed fetch of fetched() whose URL went back to the queue
  // (it waits for a resumed crawl, so it is not failed).
  void requeued(std::string_view u, std::string_view kind, long long depth);
  // Adds the tallies of a crawl database (read only) and starts a period.
  void rebuild(sql::Db& db);
  // The record of the "@ACCT" line; queued: URL kind to URLs queued now.
  Json report(const Counter& queued);
  // The display name of a discovery source.
  std::string group(std::string_view s);

  const Counter& n() const { return n_; }
  const Counter& got() const { return got_; }
  const Counter& was() const { return was_; }
  const Counter& sub(const std::string& kind) { return sub_[kind]; }
  const Counter& src(const std::string& kind) { return src_[kind]; }
  const Counter& out(const std::string& kind) { return out_[kind]; }
  const std::vector<std::string>& ex(const std::string& kind) { return ex_[kind]; }
  std::int64_t relc(const std::string& kind) const { return relc_.get(kind); }
  std::size_t relf(const std::string& kind) { return relf_[kind].size(); }
  std::optional<double> first(const std::string& kind) const;
  std::int64_t depth(const std::string& kind) const { return depth_.get(kind); }
  std::size_t group_calls() const { return group_.calls(); }

 private:
  LruCache group_;
  Counter n_, got_, was_;
  std::map<std::string, Counter> sub_;
  std::map<std::pair<std::string, std::string>, std::string> subex_;
  std::map<std::string, Counter> src_;
  std::map<std::string, std::vector<std::string>> ex_;
  std::map<std::string, Counter> out_;
  Counter depth_;
  std::map<std::string, double> first_;
  Counter relc_;
  std::map<std::string, std::set<std::string>> relf_;
};

}  // namespace zelto::acct
