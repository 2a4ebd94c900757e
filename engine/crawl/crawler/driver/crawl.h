// The crawl: one run over a site from its start address, on one event
// loop, in three phases — links (the pages reachable from the start, or the
// watched list), sitemaps (pages only the XML sitemaps list) and resources
// (the images, stylesheets, scripts and documents the pages use) — in
// batches of at most 16 URLs with at most 4 requests in flight, obeying
// robots.txt for the crawl's agent, and ending through finish (store,
// pack, ledger) however it stops, so a stopped run can be resumed.
//
// The rules it follows where a choice had to be made are written down in
// docs/crawler.md ("The crawl driver").
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json.h"

namespace zelto::crawl {

struct CrawlArgs {
  std::string start;
  std::filesystem::path out;
  double rps = 3;
  std::optional<long long> max_pages;  // pages fetched at most (none, or 0 or less: no cap)
  bool resume = false;
  // With resume, on a sample crawl: the URLs the sample left out are queued
  // again and the crawl goes on unsampled, as a crawl of the whole site.
  bool rest = false;
  std::optional<std::vector<std::string>> watch;  // fetch these only, no discovery
  std::optional<std::string> compare;
  long long sample = 0;
  std::optional<std::vector<std::string>> sections;
  bool external = false;
  std::string agent = "zeltobot";
  std::string custom_ua;
  bool chrome = false;
  // With chrome: each HTML page fetched is also rendered (libzelto_render.so).
  bool render_pages = false;
  bool from_sitemaps = false;
  std::optional<std::vector<std::string>> seeds;
  // Fetch what robots.txt disallows (a staging site of the user's own); the
  // live file is still read and stored for the checks. A resume of such a
  // crawl keeps ignoring it.
  bool ignore_robots = false;
  // A draft robots.txt obeyed in place of the start origin's live file; the
  // live file is still read and stored for the checks, the draft is stored
  // as robots_draft. A resume of such a crawl keeps obeying it.
  std::optional<std::string> robots_draft;
  // A re-fetch (with resume): these stored addresses only, each one's earlier
  // answer, headers, links and resources replaced; nothing new is queued, no
  // sitemap or resource phase runs, and the crawl's own end is kept.
  std::optional<std::vector<std::string>> refetch;

  // How the crawl is steered. With own_signals the crawl handles TERM and
  // INT (safe stop) and USR1 (next phase) itself; a host that handles the
  // signals passes its own tests instead.
  bool own_signals = true;
  std::function<bool()> stop_asked;
  // How many next-phase requests arrived so far (a growing count).
  std::function<int()> next_count;
  // The start of the `stopped` sentence of a stop asked from outside.
  std::function<std::string()> stop_words;
};

// How the crawl ended.
struct CrawlEnd {
  long long fetched = 0;  // pages fetched or failed in the whole run folder
  std::string stopped;    // the `stopped` sentence; empty when it ran to its end
};

// The site refused the crawl: the end was recorded and "@BLOCK" printed.
class CrawlBlocked : public Error {
 public:
  CrawlBlocked(std::string message, Json diagnosis)
      : Error(std::move(message)), diagnosis(std::move(diagnosis)) {}
  Json diagnosis;
};

CrawlEnd crawl(const CrawlArgs& args);

// The safe-stop and next-phase counters of the crawl's own signal handlers.
std::atomic<int>& crawl_terms();
std::atomic<int>& crawl_nexts();
void install_crawl_signals();

}  // namespace zelto::crawl
