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
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/errors.h"
#include "core/sqlite.h"
#include "zelto_crawltools.h"

namespace zelto::crawltools {

namespace {

constexpr int kMaxRounds = 1000;

constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS link_score(url TEXT PRIMARY KEY, rank REAL, score INT)";
constexpr const char* kMadeKey = "link_score";

bool nofollow(std::string_view rel) {
  std::string lower(rel);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("nofollow") != std::string::npos;
}

struct Graph {
  std::vector<std::string> urls;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edges;
};

Graph read_graph(sql::Db& db) {
  Graph g;
  std::unordered_map<std::string, std::uint32_t> id;
  db.each("SELECT url FROM urls ORDER BY rowid", {}, [&](const sql::Row& row) {
    std::string url = row[0].as_text();
    if (id.emplace(url, static_cast<std::uint32_t>(g.urls.size())).second) g.urls.push_back(url);
    return true;
  });
  std::vector<char> passes(g.urls.size(), 0);
  db.each(
      "SELECT url FROM responses WHERE status = 200 AND lower(coalesce(content_type, '')) LIKE "
      "'text/html%'",
      {}, [&](const sql::Row& row) {
        auto it = id.find(row[0].as_text());
        if (it != id.end()) passes[it->second] = 1;
        return true;
      });
  db.each("SELECT src, dst, coalesce(rel, '') FROM links", {}, [&](const sql::Row& row) {
    auto from = id.find(row[0].as_text());
    auto to = id.find(row[1].as_text());
    if (from == id.end() || to == id.end() || from->second == to->second) return true;
    if (!passes[from->second] || nofollow(row[2].as_text())) return true;
    g.edges.emplace_back(from->second, to->second);
    return true;
  });
  return g;
}

}  // namespace

std::vector<double> pagerank(std::size_t nodes,
                             std::vector<std::pair<std::uint32_t, std::uint32_t>> edges,
                             double damping, double tol) {
  if (nodes == 0) return {};
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::vector<std::uint32_t> out_degree(nodes, 0);
  for (const auto& [from, to] : edges) {
    if (from >= nodes || to >= nodes) throw Error("A link of the graph names a page it lacks.");
    ++out_degree[from];
  }
  const double n = static_cast<double>(nodes);
  std::vector<double> rank(nodes, 1.0 / n), next(nodes);
  for (int round = 0; round < kMaxRounds; ++round) {
    double dangling = 0;
    for (std::size_t i = 0; i < nodes; ++i)
      if (!out_degree[i]) dangling += rank[i];
    const double base = (1.0 - damping) / n + damping * dangling / n;
    std::fill(next.begin(), next.end(), base);
    for (const auto& [from, to] : edges) next[to] += damping * rank[from] / out_degree[from];
    double change = 0;
    for (std::size_t i = 0; i < nodes; ++i) change += std::fabs(next[i] - rank[i]);
    rank.swap(next);
    if (change < tol) break;
  }
  return rank;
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

Json answer_of(sql::Db& db) {
  Json scores = Json::object(), ranks = Json::object();
  db.each("SELECT url, rank, score FROM link_score ORDER BY rowid", {}, [&](const sql::Row& row) {
    scores[row[0].as_text()] = row[2].as_int();
    ranks[row[0].as_text()] = row[1].as_real();
    return true;
  });
  Json made = Json::object();
  auto kept = db.query_one("SELECT value FROM settings WHERE key = ?", {kMadeKey});
  if (kept) {
    Json parsed = Json::parse(kept->at(0).as_text(), nullptr, false);
    if (parsed.is_object()) made = parsed;
  }
  return Json{{"made", true},
              {"scores", scores},
              {"ranks", ranks},
              {"pages", made.value("pages", scores.size())},
              {"links", made.value("links", 0)},
              {"damping", kDamping}};
}

}  // namespace

Json link_score_make(const fs::path& run_dir) {
  sql::Db db(database_of(run_dir), {.create = false});
  Graph g = read_graph(db);
  std::sort(g.edges.begin(), g.edges.end());
  g.edges.erase(std::unique(g.edges.begin(), g.edges.end()), g.edges.end());
  std::size_t links = g.edges.size();
  std::vector<double> ranks = pagerank(g.urls.size(), std::move(g.edges));
  std::vector<int> scores = log_scores(ranks);
  db.script(kTable);
  db.execute("DELETE FROM link_score");
  std::vector<sql::Params> rows;
  rows.reserve(ranks.size());
  for (std::size_t i = 0; i < ranks.size(); ++i) rows.push_back({g.urls[i], ranks[i], scores[i]});
  db.execute_many("INSERT OR REPLACE INTO link_score(url, rank, score) VALUES(?, ?, ?)", rows);
  db.execute("INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)",
             {kMadeKey, dumps(Json{{"pages", ranks.size()}, {"links", links}})});
  db.commit();
  return answer_of(db);
}

Json link_score_get(const fs::path& run_dir) {
  sql::Db db(database_of(run_dir), {.read_only = true, .create = false});
  if (!db.has_table("link_score")) {
    return Json{{"made", false},
                {"why",
                 "Link Score is not made for this crawl yet; it is made from its stored "
                 "links when the crawl is opened."}};
  }
  return answer_of(db);
}

}  // namespace zelto::crawltools
