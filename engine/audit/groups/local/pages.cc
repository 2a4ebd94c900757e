// The location pages as search engines meet them: indexable, and reached
// by a plain link.
#include <algorithm>

#include "stage.h"

namespace zelto::checks::local {

// Judges the location pages of the Stage in two ways: whether a search engine may index each one,
// and whether a crawled page links to it. Both checks read the same list and its description from
// s.locs, and both answer "not applicable" when they have no page to judge. The first covers every
// location URL, while the second keeps only those with stored HTML and gives up its verdict when
// the link graph is partial.
Final not_indexable(const Stage& s) {
  const auto& [locs, how, folders] = s.locs;
  if (locs.empty()) return Stage::none("not applicable: no location page found (" + how + ")");
  const auto& resp = s.c.resp();
  // Gives the first reason that applies, so a disallowed URL that also redirects reports only
  // robots.txt. An empty text means nothing was found against the page.
  auto why_not = [&](const std::string& u) -> std::string {
    auto it = resp.find(u);
    const Response empty;
    const Response& r = it == resp.end() ? empty : it->second;
    // Code 0 stands for no recorded status and is not reported as an error.
    std::int64_t code = r.status.value_or(0);
    if (s.c.internal(u) && s.c.disallowed(u)) return "disallowed by robots.txt";
    if (code != 0 && code != 200) {
      std::string t = "returns " + std::to_string(code);
      if (code >= 300 && code < 400 && !r.redirect_to.empty()) {
        t += " (redirects to " + r.redirect_to + ")";
      }
      return t;
    }
    bool stored = s.c.html().count(u) > 0;
    if (stored && s.c.noindex(u)) return "noindex";
    if (stored && !r.canonical.empty() && r.canonical != u)
      return "canonicalized to " + r.canonical;
    return "";
  };
  Final out;
  out.judged = static_cast<std::int64_t>(locs.size());
  out.needs = "location pages: " + how;
  for (const auto& u : locs) {
    std::string page(u);
    if (std::string w = why_not(page); !w.empty()) {
      out.findings.push_back({page, "location page " + w});
    }
  }
  return out;
}

Final store_locator(const Stage& s) {
  const auto& [locs, how, folders] = s.locs;
  std::string home = s.c.start().empty() ? "" : normalize(s.c.start());
  std::vector<std::string> lp;
  for (const auto& u : locs) {
    if (s.c.html().count(std::string(u))) lp.emplace_back(u);
  }
  // With a partial graph an absent link proves nothing, so all pages go to the not-checkable count
  // and none is judged.
  if (auto part = partial_graph(s.c)) {
    return Final{{}, 0, static_cast<std::int64_t>(lp.size()), *part};
  }
  if (lp.empty()) return Stage::none("not applicable: no location page found (" + how + ")");
  // The link lookup gets a sorted list without repeats; lp itself keeps its order for the
  // findings.
  std::vector<std::string> sorted = lp;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const LinkMarks links = s.c.linked_among(sorted);
  SitemapEntries in_maps = s.c.sitemap_entries();
  std::set<std::string> sitemap_only;
  // Without this test the query would fail on a database that has no urls table.
  if (s.c.has_table("urls")) {
    s.c.db.each("SELECT url FROM urls WHERE discovered_from='sitemap'", {}, [&](const sql::Row& r) {
      sitemap_only.insert(r[0].as_text());
      return true;
    });
  }
  Final out;
  out.judged = static_cast<std::int64_t>(lp.size());
  out.needs =
      "the links of the crawled HTML (Google follows a link only when it is an <a> element with an "
      "href)";
  for (const auto& u : lp) {
    // The start page is exempt, as the crawl enters there without needing a link.
    if (u == home || links.linked(u)) continue;
    bool listed = in_maps.find(u) || sitemap_only.count(u);
    out.findings.push_back(
        {u, std::string("no <a href> on the crawled pages points to this location page") +
                (listed ? ": it was found in an XML sitemap"
                        : ": it was found only through a script, a form or the rendered page")});
  }
  return out;
}

}  // namespace zelto::checks::local
