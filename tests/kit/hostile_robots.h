// robots.txt files and two-origin sites of the hostile kind: many agents
// sharing rules, endless Sitemap lines, escapes and line breaks that once
// matched wrongly, and a second port of the same host with its own file.
// Used by the crawl tests and by the robots benchmark.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zelto::testkit::hostile {

// `agents` user-agent lines (bot0, bot1, …, then `last_agent`) sharing
// `rules` Disallow lines /blocked0, /blocked1, ….
std::string robots_many_agents(int agents, int rules, const std::string& last_agent = "ZeltoBot");

// `lines` Sitemap lines naming `distinct` different addresses under origin.
std::string robots_sitemap_lines(const std::string& origin, int lines, int distinct);

// One crawl case over two origins of one host: robots.txt and pages of the
// start origin (a) and of a second port (b). In page bodies, "{{a}}" and
// "{{b}}" stand for the two origins.
struct TwoOriginSite {
  std::string name;
  std::string robots_a, robots_b;
  std::map<std::string, std::string> pages_a, pages_b;  // path -> HTML
  std::map<std::string, std::string> redirects_a;       // path -> target
  std::vector<std::string> fetched;         // "a/path" or "b/path": pages that must be fetched
  std::vector<std::string> robots_skipped;  // pages stored as skipped for robots.txt
};

// The robots.txt cases a hostile site once got wrong.
const std::vector<TwoOriginSite>& robots_origin_sites();

}  // namespace zelto::testkit::hostile
