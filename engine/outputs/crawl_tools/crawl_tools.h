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
//   link ops       mentions of one page's topic in another's main text
//                  without a link between them (`linkops get`)
//   markets        the hreflang versions and the countries of their clicks
//                  and sessions (`international get`)
//   sitemap        the XML sitemap of the crawl's indexable HTML pages
//                  (`sitemap get|make`)
//
// Every function throws zelto::Error with a full sentence for bad input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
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
// of its crawl database.
void link_score_store(const fs::path& run_dir);
// The same, answering as link_score_get does.
std::string link_score_make(const fs::path& run_dir);
// The stored link score as JSON text: {"made": true, "scores": {url:
// score}, "ranks": {url: rank}, "pages", "links", "damping"}; {"made":
// false, "why"} when the crawl has none yet.
std::string link_score_get(const fs::path& run_dir);

// ---- CSS selectors ------------------------------------------------------------------

// The XPath 1.0 expression selecting what a CSS selector (level 3, with the
// :contains() extension left out) selects, as cssselect's HTML translator
// writes it for the common forms: type, universal, #id, .class, attribute
// tests ([a], =, ~=, |=, ^=, $=, *=), descendant, child (>), adjacent (+)
// and general sibling (~) combinators, :first-child, :last-child,
// :only-child, :first-of-type, :last-of-type, :nth-child(an+b), :not(simple),
// :empty, :checked, :link, :disabled, :enabled and selector lists (a, b).
// Throws zelto::Error naming the selector for anything else.
std::string css_to_xpath(std::string_view selector);

// ---- Source search and extraction --------------------------------------------------

// Limits per page for the user's expressions: a page whose search runs out
// of either counts as not matched and never ends the search.
inline constexpr std::uint32_t kRegexMatchLimit = 2'000'000;
inline constexpr unsigned long kXPathOpLimit = 5'000'000;
inline constexpr std::size_t kValuesKept = 5;

// What to search or extract, read from the page's spec (mode, q, regex,
// case, kind, expr, out, attr). Throws zelto::Error for a bad spec or an
// expression that does not compile.
struct Spec {
  std::string mode;  // contains, absent, extract
  std::string q;
  bool regex = false;
  bool match_case = false;
  std::string kind;  // xpath, css, regex (extract)
  std::string expr;
  std::string out = "text";  // text, inner, html, attr, count
  std::string attr;
};
Spec spec_of(const Json& spec);

// One page's result: the count and, in extract mode, its first values.
struct PageHit {
  std::size_t count = 0;
  std::vector<std::string> values;
  bool failed = false;  // a limit was reached, or the page could not be read
};

// A compiled search or extraction, used on one thread at a time.
class Matcher {
 public:
  explicit Matcher(const Spec& spec);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;
  // content_type: the page's Content-Type, which names its encoding before
  // its markup does.
  PageHit run(std::string_view html, std::size_t keep = kValuesKept,
              std::string_view content_type = {}) const;

 private:
  struct Impl;
  Impl* impl_;
};

// Searches the HTML pages with status 200 of the run on `threads` threads
// (0: every core): {"mode", "hits": [{url, count, values?}], "found",
// "scanned", "failed", "seconds"}.
Json source_search(const fs::path& run_dir, const Json& spec, unsigned threads = 0);

// The saved extractions of the run's site (the data folder's extractions/),
// and the values a run holds of them.
Json extract_get(const fs::path& data, const fs::path& run_dir);
// Saves the list (each {name, kind, expr, out, attr}) for the run's site,
// runs it on the run and stores the values; answers as extract_get.
Json extract_put(const fs::path& data, const fs::path& run_dir, const std::string& input);
// Runs the saved list on the run again.
Json extract_run(const fs::path& data, const fs::path& run_dir);
// The stored values of a run: {"names": [...], "values": {name: {url: value}}},
// or null when none were stored.
Json stored_extractions(const fs::path& run_dir);

// ---- robots.txt tester --------------------------------------------------------------

// The record of the tester: {"live" (the robots.txt the crawl read, or
// "unavailable: …"), "draft", "saved", "agents" (the last test, per
// crawler), "urls" (URLs tested)}.
Json robots_get(const fs::path& data, const fs::path& run_dir);
// Saves the draft for the run's site and tests it against every URL the
// crawl found, for seven crawlers, beside the live file.
Json robots_put(const fs::path& data, const fs::path& run_dir, const std::string& draft);
Json robots_delete(const fs::path& data, const fs::path& run_dir);
// The draft saved for a site (its host key), for a crawl that obeys it;
// nullopt when none is saved or the saved one is blank.
std::optional<std::string> saved_robots_draft(const fs::path& data, const std::string& site);
// What zelto_robots decides for one address: {"allowed", "line"} (the
// deciding rule's line, or null).
Json robots_decide(const std::string& text, const std::string& url, const std::string& agent);

// ---- Two crawls compared -------------------------------------------------------------

// Staging (run) against production (input "other"): {"mode": "diff", "rows":
// [{path, what, a, b}], "counts", "total", "paired"}.
Json compare_diff(const fs::path& runs, const std::string& run, const Json& input);
// The old site (run) mapped onto the new one (input "other"), with the live
// redirects of a URL-list crawl (input "verify") checked against the map.
Json compare_redirects(const fs::path& runs, const std::string& run, const Json& input);

// ---- Link opportunities --------------------------------------------------------------

// Places in the main text of the run's HTML pages that mention another
// page's topic without linking to it: {"rows": [{target, phrase, source,
// context, target_inlinks}], "phrases", "targets", "pages", "by"}. Read on
// `threads` threads (0: every core).
Json link_opportunities(const fs::path& run_dir, unsigned threads = 0);

// ---- External links ------------------------------------------------------------------

// The links of a crawl's HTML pages to other sites, with each external URL's
// result when the crawl checked them (see external_links.cc); {"csv": 1}
// writes them to the downloads folder and answers {"file"}.
Json external_links(const fs::path& run_dir, const Json& input);

// ---- History ------------------------------------------------------------------------

// A site's robots.txt versions, sitemap results and the changes of six page
// fields between consecutive stored crawls (see history.cc).
Json history(const fs::path& runs, const std::string& host);

// ---- Graph ---------------------------------------------------------------------------

inline constexpr std::int64_t kGraphMaxNodes = 6000;

// The map of a run: input {limit, resources}; {"nodes": [[url, depth,
// status, kind, inlinks, parent, via]], "total", "shown", "with_resources",
// "resources", "unfetched"}.
Json graph(const fs::path& run_dir, const Json& input);

// ---- Markets -------------------------------------------------------------------------

// The hreflang annotations of each page: (language code, target URL) as the
// page gives them, in its HTML or its Link header.
using HreflangOf = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

// The hreflang versions of the run with their Search Console clicks and GA4
// sessions by country (see markets.cc): {"versions", "gsc", "ga4", "days",
// "accept_language"}.
Json markets(const fs::path& run_dir, const HreflangOf& hreflang);

// ---- XML sitemap -------------------------------------------------------------------

// The HTML pages with status code 200 that go in the sitemap (no noindex,
// self-canonical, within `max_depth` of the input when it is above 0):
// {"urls", "html200", "left_out": {reason: count}}.
Json sitemap_count(const fs::path& run, const Json& in);
// The sitemap files written into `folder` ("sitemap.xml", or above 50,000
// addresses "sitemap-N.xml" files under the index "sitemap.xml"), with
// <lastmod> from Last-Modified when the input's "lastmod" is true:
// {"urls", "left_out", "files": [{"path", "name"}], "folder"}.
Json sitemap_make(const fs::path& run, const Json& in, const fs::path& folder);

}  // namespace zelto::crawltools
