// Search queries: each page's top Search Console queries, from an index of
// the query-page rows made once per audit (page URL -> its queries in the
// rows' order), not by walking every row for every page.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "core/text.h"
#include "pick.h"

namespace zelto::checks::reading {

namespace {

// When ok is false the source could not be used and by_page is empty; p_queries then picks no
// page.
struct QueryIndex {
  bool ok = false;
  std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> by_page;
};

// A record without a numeric count gives 0, so its query stays in the index and sorts last.
// Fractions are cut off: 12.7 becomes 12.
std::int64_t impressions_of(const Json& rec) {
  if (!rec.is_object() || !rec.contains("impressions")) return 0;
  const Json& v = rec["impressions"];
  if (v.is_number_integer() || v.is_number_unsigned()) return v.get<std::int64_t>();
  if (v.is_number_float()) return static_cast<std::int64_t>(v.get<double>());
  return 0;
}

std::shared_ptr<const QueryIndex> build(Crawl& c) {
  auto idx = std::make_shared<QueryIndex>();
  idx->ok = c.source_status("gsc").first;
  if (!idx->ok) return idx;
  for (const auto& [key, rec] : c.source("gsc", "query_page")) {
    // The page is what follows the last bar and the query what precedes the first. Keys without a
    // bar are skipped.
    const std::size_t bar = key.rfind('|');
    if (bar == std::string::npos) continue;
    // Normalized so that lookups by crawled URL hit. Rows whose addresses normalize alike share
    // one entry, and their counts are not added up.
    const std::string page = normalize(key.substr(bar + 1));
    if (page.empty()) continue;
    idx->by_page[page].emplace_back(key.substr(0, key.find('|')), impressions_of(rec));
  }
  return idx;
}

// One index per crawl context and run folder, made on first use.
std::mutex lock;
// Guarded by lock. The key holds an object's address, which a later Crawl may reuse, so an entry
// should be dropped through forget_queries when its crawl ends.
std::map<std::pair<const Crawl*, std::string>, std::shared_ptr<const QueryIndex>> indexes;

std::shared_ptr<const QueryIndex> index_of(Crawl& c) {
  const auto key = std::make_pair(static_cast<const Crawl*>(&c), c.run().string());
  {
    // The inner block frees the lock before build() runs, so other threads are not held up while
    // the rows are read.
    std::lock_guard<std::mutex> g(lock);
    if (auto it = indexes.find(key); it != indexes.end()) return it->second;
  }
  auto idx = build(c);
  std::lock_guard<std::mutex> g(lock);
  // Two threads may both have built an index; emplace keeps the one stored first, and both callers
  // get that one.
  return indexes.emplace(key, idx).first->second;
}

}  // namespace

void forget_queries(Crawl& c) {
  // Callers that still hold the shared pointer keep a valid index; the next call to index_of
  // builds a new one.
  std::lock_guard<std::mutex> g(lock);
  indexes.erase(std::make_pair(static_cast<const Crawl*>(&c), c.run().string()));
}

Picked p_queries(Crawl& c, const std::string& u, const Doc& d) {
  auto idx = index_of(c);
  if (!idx->ok) return std::nullopt;
  auto it = idx->by_page.find(u);
  if (it == idx->by_page.end()) return std::nullopt;
  // A copy, because the index is shared and const and must keep its row order.
  auto pairs = it->second;
  // Highest impressions first. The stable sort leaves ties in row order, so the choice of five is
  // the same on each run.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (pairs.size() > 5) pairs.resize(5);
  std::string why = "its top Search Console queries: ", list = "[";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    why += (i ? ", " : "") + pairs[i].first;
    list += std::string(i ? ", " : "") + "(" + quote(pairs[i].first) + ", " +
            std::to_string(pairs[i].second) + ")";
  }
  const std::string title = c.response(u) ? c.page_texts(u).title : "None";
  // The page text is limited on its own and placed last, after the queries and the title.
  return std::make_pair(
      why, clip("QUERIES: " + list + "]\nTITLE: " + title + "\nTEXT: " + head(page_text(d), 1500)));
}

}  // namespace zelto::checks::reading
