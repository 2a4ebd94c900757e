// The listed URLs against what the crawl learnt of them: canonicalised
// (XM-001), disallowed for a search bot (XM-002), noindex (XM-005), timed
// out (XM-009), orphaned (XM-007), and the indexable pages no sitemap lists
// (XM-013).
#include <algorithm>

#include "core/name_hash.h"
#include "core/text.h"
#include "sitemaps.h"

namespace zelto::checks::sitemaps_group {

namespace {

constexpr std::size_t kReasonCut = 80;

// Counts code points, not bytes, so a cut never splits a character: "é" is two bytes in UTF-8 but
// counts as one. The text is repaired before it is decoded, and nothing marks where it was cut.
std::string cut(std::string_view text, std::size_t n) {
  std::u32string u = to_u32(repair_utf8(text));
  if (u.size() > n) u.resize(n);
  return from_u32(u);
}

// The separator goes before each item but the first: "a" and "b" with ", " give "a, b", and an
// empty list gives "".
std::string joined(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? std::string(sep) : "") + items[i];
  return out;
}

}  // namespace

Final canonicalised(const Frame& f) {
  if (!f.kept) return f.no_table();
  Final out{{}, static_cast<std::int64_t>(f.fetched.size()), f.nc, GOT_WHY};
  for (const auto* e : f.fetched) {
    // at() finds its key here, since run puts an entry in fetched only when resp holds its URL.
    const Response& r = f.resp->at(e->url);
    // The comparison is of exact strings, so a stored canonical that differs from the listed URL
    // by a trailing slash alone is reported.
    if (r.status.value_or(0) != 200 || r.canonical.empty() || r.canonical == e->url) continue;
    out.findings.push_back({e->url, "in " + f.first(*e) + ", canonical to " + r.canonical});
  }
  return out;
}

// Gives one finding per URL, naming all the bots that may not fetch it. robots.txt answers this
// without a response, so no URL is counted as not checkable.
Final disallowed(Crawl& c, const Frame& f) {
  const auto [bots, bots_note] = c.search_bots();
  if (!f.kept) return f.no_table();
  Final out{{}, f.listed(), 0, "sitemaps + robots.txt" + bots_note};
  for (const auto* e : f.internal) {
    std::vector<std::string> blocked;
    for (const std::string& b : bots)
      if (c.disallowed(e->url, b)) blocked.push_back(b);
    if (blocked.empty()) continue;
    out.findings.push_back(
        {e->url, "in " + f.first(*e) + ", disallowed for " + joined(blocked, ", ")});
  }
  return out;
}

Final noindex(Crawl& c, const Frame& f) {
  if (!f.kept) return f.no_table();
  std::string basis = GOT_WHY;
  // 9 is the length of "responses", so the basis starts "sitemaps + responses + headers". Were the
  // word gone from GOT_WHY, find would give npos and replace would throw std::out_of_range.
  basis.replace(basis.find("responses"), 9, "responses + headers");
  Final out{{}, static_cast<std::int64_t>(f.fetched.size()), f.nc, basis};
  for (const auto* e : f.fetched) {
    if (f.status(e->url) == 200 && c.noindex(e->url)) {
      out.findings.push_back({e->url, "in " + f.first(*e) + ", noindex"});
    }
  }
  return out;
}

// Walks all the entries instead of fetched, because the evidence is in the ledger of failed URLs
// and not in the responses. A URL absent from the ledger counts as judged and not timed out.
Final timed_out(const Frame& f, const NameMap<std::string>& failed) {
  if (!f.kept) return f.no_table();
  Final out{{}, f.listed(), 0, "sitemaps + crawl ledger"};
  for (const auto& e : f.entries.entries) {
    auto it = failed.find(e.url);
    if (it == failed.end()) continue;
    // The reason is put in lower case first, so "Read Timeout" matches as well as "timeout".
    if (lower(it->second).find("timeout") == std::string::npos) continue;
    out.findings.push_back({e.url, "in " + f.first(e) + ", " + cut(it->second, kReasonCut)});
  }
  return out;
}

Final not_listed(Crawl& c, const Frame& f) {
  // One urlset, feed or text file read without error is enough. With none, every indexable page
  // would be reported as missing from the sitemaps.
  const bool has_sitemap =
      std::any_of(f.files.begin(), f.files.end(), [](const SitemapFileRecord& r) {
        return (r.kind == "urlset" || r.kind == "feed" || r.kind == "text") && r.error.empty();
      });
  const auto& indexable = c.indexable();  // ascending already
  const auto n = static_cast<std::int64_t>(indexable.size());
  // Tested before the sitemaps are, so a partial crawl gives this reason even when it also found
  // no sitemap. All n pages then count as not checkable.
  if (partial_crawl(c)) {
    return {{}, 0, n, "not checkable on a sample, a watch or a sections crawl"};
  }
  if (!f.kept || !has_sitemap) return {{}, 0, n, "sitemaps (none found)"};
  // Each finding stands on its own page and the sitemaps, which are no page.
  Final out{{}, n, 0, "sitemaps + responses"};
  out.named = true;
  for (const std::string& u : indexable) {
    if (!f.entries.find(u))
      out.findings.push_back({u, "indexable, canonical, 200 and in no sitemap"});
  }
  return out;
}

// A URL is reported when it is on the site, has a response, is indexable and is not among the
// pages reached from the start page. Listed URLs on other hosts enter neither count.
Final orphans(Crawl& c, const Frame& f) {
  const std::vector<const SitemapEntries::Entry*>& mine = f.internal;
  const std::optional<std::string> why = partial_graph(c);
  const auto n_mine = static_cast<std::int64_t>(mine.size());
  if (!f.kept) return f.no_table();
  // Three cases: no value means the graph is whole, a text is the reason it is not, and an empty
  // text passes on to the test for links below.
  if (why && !why->empty()) return {{}, 0, n_mine, *why};
  if (!c.has_links()) return {{}, 0, n_mine, "sitemap + links (none in this crawl)"};
  std::int64_t got = 0;
  const PageList& reached = c.reached();
  const auto& indexable = c.indexable();
  // Each finding stands on its own page: a page not read is walked with
  // the links a crawl last read on it.
  Final out;
  out.named = true;
  for (const auto* e : mine) {
    if (!f.resp->count(e->url)) continue;
    ++got;
    if (indexable.count(e->url) && !reached.count(e->url)) {
      out.findings.push_back(
          {e->url, "in " + f.first(*e) +
                       ", answers 200, indexable, and no followed internal link from the pages "
                       "the start page leads to reaches it (directly or through a redirect)"});
    }
  }
  // With 10 listed URLs on the site and 7 of them fetched, 7 are judged and 3 are not checkable.
  out.judged = got;
  out.not_checkable = n_mine - got;
  out.needs = "sitemaps + links (listed URLs the crawl did not fetch: not checkable)";
  return out;
}

}  // namespace zelto::checks::sitemaps_group
