// Link Score: how much internal link weight each URL of a crawl receives.
//
// The graph: every URL the crawl met on its own site (the `urls` table) is
// a node; an edge goes from an HTML page that answered 200 to each internal
// URL it links without rel="nofollow" (duplicate links count once, a link
// to the page itself is left out). Redirects, errors and files therefore
// have no out-links: they pass nothing on to any page of their own choice,
// and, as in PageRank's usual dangling rule, their rank is spread evenly
// over all URLs.
//
// The rank is networkx.pagerank's: damping 0.85, uniform teleport, the
// dangling rank spread uniformly, iterated to an L1 change below 1e-12.
// The score is 100 × ln(rank / lowest) / ln(highest / lowest), rounded.
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/json_parse.h"
#include "core/sqlite.h"
#include "core/text_rows.h"
#include "crawl_tools.h"
#include "link_graph.h"
#include "url_ids.h"

namespace zelto::crawltools {

namespace {

constexpr int kMaxRounds = 1000;

constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS link_score(url TEXT PRIMARY KEY, rank REAL, score INT)";
constexpr const char* kMadeKey = "link_score";
constexpr const char* kInsert =
    "INSERT OR REPLACE INTO link_score(url, rank, score) VALUES(?, ?, ?)";
constexpr const char* kStored = "SELECT url, rank, score FROM link_score ORDER BY rowid";

// Whether rel holds "nofollow" in any case.
bool nofollow(std::string_view rel) {
  constexpr std::string_view kWord = "nofollow";
  auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
  };
  return std::search(rel.begin(), rel.end(), kWord.begin(), kWord.end(), same) != rel.end();
}

UrlIds read_urls(sql::Db& db) {
  UrlIds ids;
  sql::each_text_row(db, "SELECT url FROM urls ORDER BY rowid",
                     [&](auto column) { ids.add(column(0)); });
  return ids;
}

// By URL number: whether the URL is an HTML page that answered 200.
std::vector<char> passing_pages(sql::Db& db, const UrlIds& ids) {
  std::vector<char> passes(ids.size(), 0);
  sql::each_text_row(db,
                     "SELECT url FROM responses WHERE status = 200 AND "
                     "lower(coalesce(content_type, '')) LIKE 'text/html%'",
                     [&](auto column) {
                       std::uint32_t id = ids.find(column(0));
                       if (id != UrlIds::npos) passes[id] = 1;
                     });
  return passes;
}

// Links waiting for their targets' numbers, looked up many at once.
class PendingLinks {
 public:
  static constexpr std::size_t kBatch = 256;
  PendingLinks(const UrlIds& ids, LinkGraph& graph) : ids_(ids), graph_(graph) {
    texts_.reserve(kBatch * 128);
  }
  void add(std::uint32_t from, std::string_view dst) {
    if (texts_.size() + dst.size() > texts_.capacity()) flush();
    from_.push_back(from);
    starts_.push_back(texts_.size());
    texts_.append(dst);
    if (from_.size() == kBatch) flush();
  }
  // Adds the waiting links to the graph, in the order given.
  void flush() {
    const std::size_t n = from_.size();
    std::string_view dst[kBatch];
    std::uint32_t to[kBatch];
    for (std::size_t i = 0; i < n; ++i) {
      std::size_t end = i + 1 < n ? starts_[i + 1] : texts_.size();
      dst[i] = std::string_view(texts_).substr(starts_[i], end - starts_[i]);
    }
    ids_.find_many(dst, n, to);
    for (std::size_t i = 0; i < n; ++i) {
      if (to[i] != UrlIds::npos && to[i] != from_[i]) graph_.add(from_[i], to[i]);
    }
    from_.clear();
    starts_.clear();
    texts_.clear();
  }

 private:
  const UrlIds& ids_;
  LinkGraph& graph_;
  std::vector<std::uint32_t> from_;
  std::vector<std::size_t> starts_;
  std::string texts_;
};

// The followed links between the crawl's own URLs, read in the order
// stored; a page's links come together, so its own URL is looked up once.
LinkGraph read_links(sql::Db& db, const UrlIds& ids) {
  std::vector<char> passes = passing_pages(db, ids);
  sql::Value most = db.scalar("SELECT max(rowid) FROM links");
  LinkGraph graph(ids.size(), most.is_null() ? 0 : static_cast<std::size_t>(most.as_int()));
  PendingLinks pending(ids, graph);
  std::string last_src;
  std::uint32_t from = UrlIds::npos;
  bool first = true;
  sql::each_text_row(db, "SELECT src, dst, coalesce(rel, '') FROM links ORDER BY rowid",
                     [&](auto column) {
                       if (first || column(0) != last_src) {
                         last_src.assign(column(0));
                         from = ids.find(last_src);
                         first = false;
                       }
                       if (from == UrlIds::npos || !passes[from] || nofollow(column(2))) return;
                       pending.add(from, column(1));
                     });
  pending.flush();
  graph.finish();
  return graph;
}

std::vector<double> rank_graph(const LinkGraph& graph, double damping, double tol) {
  const std::size_t nodes = graph.nodes();
  if (nodes == 0) return {};
  const double n = static_cast<double>(nodes);
  std::vector<double> rank(nodes, 1.0 / n), next(nodes);
  for (int round = 0; round < kMaxRounds; ++round) {
    double dangling = 0;
    for (std::uint32_t i = 0; i < nodes; ++i)
      if (graph.targets(i).empty()) dangling += rank[i];
    const double base = (1.0 - damping) / n + damping * dangling / n;
    std::fill(next.begin(), next.end(), base);
    for (std::uint32_t from = 0; from < nodes; ++from) {
      auto targets = graph.targets(from);
      if (targets.empty()) continue;
      const double share = damping * rank[from] / static_cast<double>(targets.size());
      for (std::uint32_t to : targets) next[to] += share;
    }
    double change = 0;
    for (std::size_t i = 0; i < nodes; ++i) change += std::fabs(next[i] - rank[i]);
    rank.swap(next);
    if (change < tol) break;
  }
  return rank;
}

}  // namespace

std::vector<double> pagerank(std::size_t nodes,
                             std::vector<std::pair<std::uint32_t, std::uint32_t>> edges,
                             double damping, double tol) {
  if (nodes == 0) return {};
  LinkGraph graph(nodes, edges.size());
  for (const auto& [from, to] : edges) graph.add(from, to);
  graph.finish();
  return rank_graph(graph, damping, tol);
}

std::vector<int> log_scores(const std::vector<double>& ranks) {
  std::vector<int> out(ranks.size(), 100);
  if (ranks.empty()) return out;
  auto [lo, hi] = std::minmax_element(ranks.begin(), ranks.end());
  if (!(*lo > 0) || *hi <= *lo) return out;
  const double span = std::log(*hi / *lo);
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    out[i] = static_cast<int>(std::lround(100.0 * std::log(ranks[i] / *lo) / span));
  }
  return out;
}

namespace {

fs::path database_of(const fs::path& run_dir) {
  fs::path file = run_dir / "crawl.sqlite";
  if (!fs::is_regular_file(file)) {
    throw Error("There is no crawl \"" + run_dir.filename().string() +
                "\" on this computer; open a stored crawl.");
  }
  return file;
}

void store_scores(sql::Db& db, const UrlIds& ids, const std::vector<double>& ranks,
                  const std::vector<int>& scores) {
  db.script(kTable);
  db.execute("DELETE FROM link_score");  // opens the transaction the rows go in
  sqlite3_stmt* insert = db.kept_statement(kInsert);
  for (std::uint32_t i = 0; i < ranks.size(); ++i) {
    std::string_view url = ids.at(i);
    sqlite3_bind_text64(insert, 1, url.data(), url.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_double(insert, 2, ranks[i]);
    sqlite3_bind_int64(insert, 3, scores[i]);
    int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    if (rc != SQLITE_DONE) {
      throw sql::DbError(std::string("Link Score could not be stored: ") + sqlite3_errstr(rc) +
                             "; free some disk space and make it again.",
                         rc);
    }
  }
}

std::string integer_text(std::int64_t value) {
  char buffer[24];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Calls fn(key, score, rank) with each stored row's URL as a JSON string
// and its score and rank as JSON numbers, in the order stored.
template <class Fn>
void each_stored(sql::Db& db, Fn fn) {
  sqlite3_stmt* stored = db.kept_statement(kStored);
  int rc;
  while ((rc = sqlite3_step(stored)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stored, 0));
    fn(dumps_string(text ? std::string_view(text, sqlite3_column_bytes(stored, 0)) : ""),
       integer_text(sqlite3_column_int64(stored, 2)),
       dumps(Json(sqlite3_column_double(stored, 1))));
  }
  sqlite3_reset(stored);
  if (rc != SQLITE_DONE) throw sql::DbError("The stored Link Score could not be read.", rc);
}

// Copies pieces into a buffer sized for them beforehand, up to `end`.
struct Filler {
  char* at;
  const char* end;
  void put(std::string_view piece) {
    if (piece.size() > static_cast<std::size_t>(end - at)) {
      throw Error("The stored Link Score changed while it was read; ask for it again.");
    }
    std::memcpy(at, piece.data(), piece.size());
    at += piece.size();
  }
};

// The answer's text as dumps writes the object {"made", "scores", "ranks",
// "pages", "links", "damping"}, without building it: one pass measures the
// rows, a second writes each row's score and rank into their places in a
// buffer of the exact size (a map of a million URLs is never held).
std::string answer_of(sql::Db& db) {
  db.script("BEGIN");  // both passes read the same rows
  std::size_t count = 0, scores_size = 0, ranks_size = 0;
  each_stored(db, [&](const std::string& key, const std::string& score, const std::string& rank) {
    scores_size += key.size() + 2 + score.size();
    ranks_size += key.size() + 2 + rank.size();
    ++count;
  });
  if (count > 1) {
    scores_size += 2 * (count - 1);
    ranks_size += 2 * (count - 1);
  }
  Json made = Json::object();
  auto kept = db.query_one("SELECT value FROM settings WHERE key = ?", {kMadeKey});
  if (kept) {
    Json parsed = try_parse_json(kept->at(0).as_text());
    if (parsed.is_object()) made = parsed;
  }
  const std::string rest = dumps(Json{{"pages", made.value("pages", count)},
                                      {"links", made.value("links", 0)},
                                      {"damping", kDamping}});
  constexpr std::string_view kHead = "{\"made\": true, \"scores\": {";
  constexpr std::string_view kRanks = "}, \"ranks\": {";
  constexpr std::string_view kRest = "}, ";
  const std::size_t size =
      kHead.size() + scores_size + kRanks.size() + ranks_size + kRest.size() + rest.size() - 1;
  // One byte more is kept for the line end the caller adds.
  std::string answer(size + 1, '\0');
  answer.resize(size);
  char* ranks_begin = answer.data() + kHead.size() + scores_size;
  Filler scores{answer.data(), ranks_begin};
  scores.put(kHead);
  Filler ranks{ranks_begin, answer.data() + answer.size()};
  ranks.put(kRanks);
  bool first = true;
  each_stored(db, [&](const std::string& key, const std::string& score, const std::string& rank) {
    if (!first) {
      scores.put(", ");
      ranks.put(", ");
    }
    first = false;
    scores.put(key);
    scores.put(": ");
    scores.put(score);
    ranks.put(key);
    ranks.put(": ");
    ranks.put(rank);
  });
  db.commit();
  ranks.put(kRest);
  ranks.put(std::string_view(rest).substr(1));
  if (scores.at != ranks_begin || ranks.at != answer.data() + answer.size()) {
    throw Error("The stored Link Score changed while it was read; ask for it again.");
  }
  return answer;
}

}  // namespace

void link_score_store(const fs::path& run_dir) {
  sql::Db db(database_of(run_dir), {.create = false});
  UrlIds ids = read_urls(db);
  LinkGraph graph = read_links(db, ids);
  std::vector<double> ranks = rank_graph(graph, kDamping, 1e-12);
  std::size_t links = graph.links();
  graph = LinkGraph(0);
  std::vector<int> scores = log_scores(ranks);
  store_scores(db, ids, ranks, scores);
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)",
             {kMadeKey, dumps(Json{{"pages", ranks.size()}, {"links", links}})});
  db.commit();
}

std::string link_score_make(const fs::path& run_dir) {
  link_score_store(run_dir);
  return link_score_get(run_dir);
}

std::string link_score_get(const fs::path& run_dir) {
  sql::Db db(database_of(run_dir), {.read_only = true, .create = false});
  if (!db.has_table("link_score")) {
    return dumps(Json{{"made", false},
                      {"why",
                       "Link Score is not made for this crawl yet; it is made from its stored "
                       "links when the crawl is opened."}});
  }
  return answer_of(db);
}

}  // namespace zelto::crawltools
