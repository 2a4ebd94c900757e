/*
 * Generates robots.txt texts of a chosen size and holds a table of crawl cases over two origins.
 * One table row uses the generator for many agents, so the text it builds and the addresses
 * expected to be skipped have to agree. The placeholders for the origins are left in the table as
 * they are, and whoever serves a case must replace them.
 */
#include "hostile_robots.h"

namespace zelto::testkit::hostile {

// All agent lines come before the first rule with no blank line between, so they form one group.
// For 2 agents and 1 rule the text names bot0, bot1 and last_agent, then disallows /blocked0.
std::string robots_many_agents(int agents, int rules, const std::string& last_agent) {
  std::string text;
  for (int i = 0; i < agents; ++i) text += "User-agent: bot" + std::to_string(i) + "\n";
  text += "User-agent: " + last_agent + "\n";
  for (int i = 0; i < rules; ++i) text += "Disallow: /blocked" + std::to_string(i) + "\n";
  return text;
}

// The remainder makes the names repeat: 5 lines with 2 distinct give sitemap-0, 1, 0, 1, 0.
// distinct must not be 0 when there are lines to write.
std::string robots_sitemap_lines(const std::string& origin, int lines, int distinct) {
  std::string text = "User-agent: *\nAllow: /\n";
  for (int i = 0; i < lines; ++i)
    text += "Sitemap: " + origin + "/sitemap-" + std::to_string(i % distinct) + ".xml\n";
  return text;
}

const std::vector<TwoOriginSite>& robots_origin_sites() {
  // Rows are filled by position, so an empty {} holds the place of an unused field. The last row
  // links /blocked0 and /blocked299, the first and last of its 300 rules, so losing rules at
  // either end shows.
  static const std::vector<TwoOriginSite> kSites = {
      {"an escaped star is no wildcard",
       "User-agent: *\nDisallow: /%2A\n",
       "",
       {{"/", "<a href='/page'>p</a>"}, {"/page", "<p>p</p>"}},
       {},
       {},
       {"a/", "a/page"},
       {}},
      {"a form feed does not end a line",
       "User-agent: *\fDisallow: /\n",
       "",
       {{"/", "<a href='/page'>p</a>"}, {"/page", "<p>p</p>"}},
       {},
       {},
       {"a/", "a/page"},
       {}},
      {"a byte order mark cut short does not hide the first line",
       "\xEF\xBBUser-agent: *\nDisallow: /private\n",
       "",
       {{"/", "<a href='/private'>x</a><a href='/page'>p</a>"}, {"/page", "<p>p</p>"}},
       {},
       {},
       {"a/", "a/page"},
       {"a/private"}},
      {"a page on another port obeys that port's robots.txt",
       "User-agent: *\nDisallow: /open\n",
       "User-agent: *\nDisallow: /shut\n",
       {{"/", "<a href='{{b}}/shut'>s</a><a href='{{b}}/open'>o</a>"}},
       {{"/shut", "<p>s</p>"}, {"/open", "<p>o</p>"}},
       {},
       {"a/", "b/open"},
       {"b/shut"}},
      {"a redirect to another port obeys that port's robots.txt",
       "User-agent: *\nAllow: /\n",
       "User-agent: *\nDisallow: /target\n",
       {{"/", "<a href='/go'>go</a>"}},
       {{"/target", "<p>t</p>"}},
       {{"/go", "{{b}}/target"}},
       {"a/", "a/go"},
       {"b/target"}},
      {"many agents sharing rules keep every rule",
       robots_many_agents(300, 300),
       "",
       {{"/", "<a href='/blocked299'>x</a><a href='/blocked0'>y</a><a href='/page'>p</a>"},
        {"/page", "<p>p</p>"}},
       {},
       {},
       {"a/", "a/page"},
       {"a/blocked299", "a/blocked0"}},
  };
  return kSites;
}

}  // namespace zelto::testkit::hostile
