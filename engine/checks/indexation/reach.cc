// Pages a search engine reaches only through a canonical, a redirect,
// nofollow links, noindex pages or other such pages.
#include <algorithm>

#include "core/text.h"
#include "frame.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// Finds URLs with weak internal links in three steps. Canonical-only, noindex-only and
// redirect-only URLs are collected first, their union then serves to find pages linked only from
// such URLs, and the last block withdraws all five rows when the link graph is partial. The order
// matters, as each step reads the sets or rows of the one before.
void reach_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  std::map<std::string, Pairs> cache;
  // Caches the (source, rel) pairs per URL. The returned reference stays valid while other URLs
  // are added, because a std::map does not move its entries.
  auto ins = [&](const std::string& u) -> const Pairs& {
    auto it = cache.find(u);
    if (it == cache.end()) it = cache.emplace(u, c.inlink_sources(u)).first;
    return it->second;
  };
  std::set<std::string> linked;
  if (c.has_links()) {
    for (const auto& t : c.link_targets()) {
      if (c.internal(t)) linked.insert(t);
    }
  }
  std::set<std::string> canon_targets;
  for (const auto& u : r->allhtml) {
    std::string t = r->canon_of(u);
    // A page naming itself as canonical says nothing about how it is reached, so it is left out.
    if (!t.empty() && t != u && c.internal(t)) canon_targets.insert(t);
  }
  std::set<std::string> canon_only;
  for (const auto& t : canon_targets) {
    if (!linked.count(t)) canon_only.insert(t);
  }
  Final in043{{}, static_cast<std::int64_t>(canon_targets.size()), 0, "links + responses"};
  for (const auto& t : canon_only) {
    in043.findings.push_back(
        {t, "reached only through a canonical: no internal <a href> links to it", {}});
  }
  store(R, "IN-043", needs_links(c, in043));

  auto only_from = [&](const std::function<bool(const std::string&)>& pred) {
    std::set<std::string> out;
    for (const auto& u : r->idx) {
      const auto& p = ins(u);
      // all_of is true for an empty range; without the first test, pages with no inlinks would
      // pass as linked only from such sources.
      if (!p.empty() &&
          std::all_of(p.begin(), p.end(), [&](const auto& x) { return pred(x.first); })) {
        out.insert(u);
      }
    }
    return out;
  };
  // A source counts only when it is an HTML page with a stored response and is noindex; one link
  // from any other source clears the page.
  auto noindex_only = only_from(
      [&](const std::string& s) { return c.html().count(s) && r->resp.count(s) && c.noindex(s); });
  if (r->meta_not_imported) {
    // Without the robots data no page can be judged, so all indexable pages are entered as not
    // checkable and none as judged.
    store(R, "IN-044B",
          needs_links(
              c, Final{{}, 0, static_cast<std::int64_t>(r->idx.size()), std::string(NO_ROBOTS)}));
  } else {
    Final f{{}, static_cast<std::int64_t>(r->idx.size()), 0, "links + responses"};
    for (const auto& u : noindex_only) {
      f.findings.push_back({u,
                            "every internal link to it is on a noindex page (" +
                                std::to_string(ins(u).size()) + " links)",
                            {}});
    }
    store(R, "IN-044B", needs_links(c, f));
  }

  std::map<std::string, std::vector<std::string>> redirect_into;
  std::vector<std::string> sources;
  for (const auto& [u, rec] : r->resp) sources.push_back(u);
  // Sorted so that front() in the finding text below is the first source by name, the same on
  // every run.
  std::sort(sources.begin(), sources.end());
  for (const auto& u : sources) {
    const auto& rec = r->resp.at(u);
    // A missing status becomes 0 and falls outside 300 to 399, so that record is not taken as a
    // redirect.
    auto s = rec.status.value_or(0);
    if (!rec.redirect_to.empty() && s >= 300 && s < 400)
      redirect_into[rec.redirect_to].push_back(u);
  }
  std::string start = normalize(c.start());
  std::set<std::string> redirect_only;
  for (const auto& u : r->allhtml) {
    // The start page is exempt: the crawl enters there, so it needs no inlink.
    if (!linked.count(u) && redirect_into.count(u) && u != start) redirect_only.insert(u);
  }
  Final in045{{}, static_cast<std::int64_t>(r->allhtml.size()), 0, "links + responses"};
  for (const auto& u : redirect_only) {
    in045.findings.push_back(
        {u, "no internal link, reached through the redirect from " + redirect_into[u].front(), {}});
  }
  store(R, "IN-045B", needs_links(c, in045));

  std::set<std::string> iso = canon_only;
  iso.insert(noindex_only.begin(), noindex_only.end());
  iso.insert(redirect_only.begin(), redirect_only.end());
  std::set<std::string> nofollow_only;
  if (c.has_links()) {
    for (const auto& u : linked) {
      // URLs with a response are left to the loop over idx below; here only those never fetched
      // are of interest.
      if (r->resp.count(u)) continue;
      const auto& p = ins(u);
      if (!p.empty() &&
          std::all_of(p.begin(), p.end(), [](const auto& x) { return x.second == "nofollow"; })) {
        nofollow_only.insert(u);
      }
    }
  }
  Final in073{{}, static_cast<std::int64_t>(r->idx.size() + nofollow_only.size()), 0, "links"};
  for (const auto& u : r->idx) {
    std::int64_t followed = 0, nofollowed = 0;
    // Adds one to whichever counter the rel selects. Three nofollow links and no other make a
    // finding; three and one followed do not, nor does a page without inlinks.
    for (const auto& [s, rel] : ins(u)) (rel == "nofollow" ? nofollowed : followed) += 1;
    if (nofollowed > 0 && followed == 0) {
      in073.findings.push_back(
          {u, std::to_string(nofollowed) + " nofollow internal inlinks and no followed one", {}});
    }
  }
  for (const auto& u : nofollow_only) {
    in073.findings.push_back({u,
                              std::to_string(ins(u).size()) +
                                  " nofollow internal inlinks and no followed one; not crawled "
                                  "(the crawl follows no nofollow link), so whether it is "
                                  "indexable is unknown",
                              {}});
  }
  store(R, "IN-073B", needs_links(c, in073));

  Final in046{{}, static_cast<std::int64_t>(r->idx.size()), 0, "links + responses"};
  for (const auto& u : r->idx) {
    // Pages in iso are skipped here, and the loop adds none to it, so the test reaches one level:
    // a page linked only from pages found here is not itself found.
    if (iso.count(u)) continue;
    const auto& p = ins(u);
    if (p.empty() ||
        !std::all_of(p.begin(), p.end(), [&](const auto& x) { return iso.count(x.first) > 0; })) {
      continue;
    }
    // The set names each source once, in sorted order, even if it links several times; the text is
    // then cut to 120.
    std::set<std::string> from;
    for (const auto& [s, rel] : p) from.insert(s);
    std::string joined;
    for (const auto& s : from) joined += (joined.empty() ? "" : ", ") + s;
    in046.findings.push_back({u, "linked only from isolated URLs: " + cut(joined, 120), {}});
  }
  store(R, "IN-046B", needs_links(c, in046));

  // A partial link graph can hide the very link that would clear a URL, so the findings are
  // dropped. A row with 40 judged and 2 not checkable becomes 0 and 42. All five rows must be
  // stored by now, each as a Final, since std::get throws for another kind.
  if (auto p = partial_graph(c)) {
    for (const char* id : {"IN-043", "IN-044B", "IN-045B", "IN-046B", "IN-073B"}) {
      Final f = std::get<Final>(*find(R, id));
      store(R, id, Final{{}, 0, f.judged + f.not_checkable, f.needs + " (" + *p + ")"});
    }
  }
}

}  // namespace zelto::checks::indexation
