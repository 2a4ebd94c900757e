// The tools the window runs on a stored crawl, answered from its run folder
// alone; no request goes to the site.
//
//   link score     internal PageRank over the followed internal links,
//                  log-scaled 0 to 100 (`linkscore get|make`)
//   source search  contains, does-not-contain and extraction (XPath 1.0,
//                  CSS selectors, regular expressions) over the stored HTML
//                  (`source-search`), and the saved extractions of a site
//                  (`extract get|put|run`)
//   graph          the URLs nearest the start URL with the page that first
//                  linked each (`graph get|make`)
//
// Every function throws zelto::Error with a full sentence for bad input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::crawltools {

namespace fs = std::filesystem;

// ---- Link score --------------------------------------------------------------------

inline constexpr double kDamping = 0.85;

// PageRank of a directed graph of `nodes` nodes, as networkx.pagerank
// computes it: damping `damping`, a uniform teleport, and the rank of a
// node without out-links (a dangling node) spread evenly over every node.
// `edges` are (from, to) pairs; duplicates count once, as in a DiGraph.
// Iterates until the L1 change is below `tol` (at most 1000 rounds).
std::vector<double> pagerank(std::size_t nodes,
                             std::vector<std::pair<std::uint32_t, std::uint32_t>> edges,
                             double damping = kDamping, double tol = 1e-12);

// The 0-100 score of each rank: 100 × ln(r / min) / ln(max / min), rounded
// to a whole number; every rank equal gives 100 each.
std::vector<int> log_scores(const std::vector<double>& ranks);

// Computes the link score of a run and stores it in the table `link_score`
// of its crawl database; answers as link_score_get does.
Json link_score_make(const fs::path& run_dir);
// The stored link score: {"made": true, "scores": {url: score}, "ranks":
// {url: rank}, "pages", "links", "damping"}; {"made": false, "why"} when
// the crawl has none yet.
Json link_score_get(const fs::path& run_dir);

}  // namespace zelto::crawltools
