// Pages a search engine reaches only through a canonical, a redirect,
// nofollow links, noindex pages or other such pages.
//
// The link graph is read in passes over the stored links, never per page
// and never whole: a large crawl keeps millions of links.
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/name_hash.h"
#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "frame.h"
#include "tokens.h"

namespace zelto::checks::indexation {

namespace {

using Views = NameViewSet;

// What the internal links to one URL add up to.
struct Inlinks {
  std::uint32_t followed = 0;
  std::uint32_t nofollowed = 0;
  bool from_noindex_only = true;
  std::int64_t pairs() const { return std::int64_t{followed} + nofollowed; }
};

// URLs held by their position in the crawl's address table, any other
// address by itself: a bit or a value a page.
template <typename T>
class ByPosition {
 public:
  explicit ByPosition(const AddressTable& table) : table_(table), pages_(table.size()) {}
  // The value of u, made when absent.
  T& operator[](std::string_view u) {
    const std::size_t i = table_.find(u);
    if (i == AddressTable::npos) return others_.try_emplace(std::string(u)).first->second;
    return pages_[i];
  }
  // The value of the table's page at position i.
  T& at(std::size_t i) { return pages_[i]; }
  // The value of an address the table does not hold, made when absent.
  T& other(std::string_view u) { return others_.try_emplace(std::string(u)).first->second; }
  // The value of u, nullptr when u is not a page of the table and absent.
  const T* find(std::string_view u) const {
    const std::size_t i = table_.find(u);
    if (i != AddressTable::npos) return &pages_[i];
    auto it = others_.find(u);
    return it == others_.end() ? nullptr : &it->second;
  }
  const std::map<std::string, T, std::less<>>& others() const { return others_; }

 private:
  const AddressTable& table_;
  std::vector<T> pages_;
  std::map<std::string, T, std::less<>> others_;
};

// The URLs of a set: a bit a page of the table, any other address by itself.
class UrlSet {
 public:
  explicit UrlSet(const AddressTable& table) : marks_(table) {}
  void insert(std::string_view u) { marks_[u] = 1; }
  bool count(std::string_view u) const {
    const char* at = marks_.find(u);
    return at && *at;
  }

 private:
  ByPosition<char> marks_;
};

// Calls fn(source, target, rel) for every link whose source is internal, a
// page not read linking as a crawl last read it.
template <typename Fn>
void each_internal_link(Crawl& c, Fn&& fn) {
  std::optional<std::string> last;
  bool last_internal = false;
  c.each_site_link([&](std::string_view src, std::string_view dst, std::string_view rel) {
    if (!last || src != *last) {  // links come grouped by their source page
      last = std::string(src);
      last_internal = c.internal(*last);
    }
    if (last_internal) fn(*last, dst, rel);
  });
}

// The internal pages linking to each of targets.
std::map<std::string, std::set<std::string>, std::less<>> sources_of(
    Crawl& c, const std::set<std::string>& targets) {
  std::map<std::string, std::set<std::string>, std::less<>> out;
  if (targets.empty()) return out;
  const Views wanted(targets.begin(), targets.end());
  each_internal_link(c, [&](const std::string& s, std::string_view t, std::string_view) {
    if (wanted.count(t)) out[std::string(t)].insert(s);
  });
  return out;
}

std::string joined(const std::set<std::string>& s) {
  std::string out;
  for (const auto& x : s) out += (out.empty() ? "" : ", ") + x;
  return out;
}

}  // namespace

void reach_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  const AddressTable& table = *r->resp.table();
  // The internal link targets: the crawl's pages as bits, any other
  // address by itself. A page not read links as a crawl last read it, so
  // a finding here stands on its own page and the pages it names.
  UrlSet linked(table);
  c.each_site_link_target([&](const std::string& t) {
    if (c.internal(t)) linked.insert(t);
  });
  // Canonical target -> the pages canonicalized to it.
  std::map<std::string, std::vector<std::string>> canon_targets;
  for (const auto& u : r->allhtml) {
    std::string t = r->canon_of(u);
    if (!t.empty() && t != u && c.internal(t)) canon_targets[t].push_back(u);
  }
  std::set<std::string> canon_only;
  for (const auto& [t, from] : canon_targets) {
    if (!linked.count(t)) canon_only.insert(t);
  }
  Final in043{{}, static_cast<std::int64_t>(canon_targets.size()), 0, "links + responses"};
  for (const auto& t : canon_only) {
    in043.findings.push_back(
        {t, "reached only through a canonical: no internal <a href> links to it", {}});
  }
  name_basis(c, in043, [&](const std::string& t) { return canon_targets.at(t); });
  store(R, "IN-043", needs_links(c, in043));

  // First pass: how the indexable pages, and the linked URLs the crawl did
  // not fetch (the internal targets outside the address table), are linked.
  auto is_idx = [&](std::string_view u) {
    const std::size_t i = table.find(u);
    return i != AddressTable::npos && r->idx.holds(i);
  };
  ByPosition<Inlinks> counts(table);
  std::optional<std::string> last_source;
  bool last_noindex = false;
  each_internal_link(c, [&](const std::string& s, std::string_view t, std::string_view rel) {
    const std::size_t i = table.find(t);
    if (i == AddressTable::npos ? !linked.count(t) : !r->idx.holds(i)) return;
    if (!last_source || s != *last_source) {
      last_source = s;
      last_noindex = c.html().count(s) && r->resp.count(s) && r->noindex(s);
    }
    Inlinks& k = i == AddressTable::npos ? counts.other(t) : counts.at(i);
    (rel == "nofollow" ? k.nofollowed : k.followed) += 1;
    k.from_noindex_only = k.from_noindex_only && last_noindex;
  });
  auto count_of = [&](const std::string& u) -> const Inlinks* {
    const Inlinks* k = counts.find(u);
    return k && k->pairs() > 0 ? k : nullptr;
  };

  std::set<std::string> noindex_only, nofollowed_only;
  for (const auto& u : r->idx) {
    const Inlinks* k = count_of(u);
    if (k && k->from_noindex_only) noindex_only.insert(u);
    if (k && k->nofollowed > 0 && k->followed == 0) nofollowed_only.insert(u);
  }
  // A linked URL the crawl did not fetch is judged only when it may be a
  // page: a file the crawler tells from a page by its extension (a Sphinx
  // site's nofollowed "Show Source" links to _sources/*.rst.txt) is no page
  // to index, so a nofollow link to it is no finding.
  std::set<std::string> nofollow_only;
  for (const auto& [u, k] : counts.others()) {
    if (k.pairs() > 0 && k.followed == 0 && !crawl::resource_ext_pattern().search(u)) {
      nofollow_only.insert(u);
    }
  }
  // A page flagged for the pages linking to it stands on them.
  std::set<std::string> judged_by_sources = noindex_only;
  judged_by_sources.insert(nofollowed_only.begin(), nofollowed_only.end());
  judged_by_sources.insert(nofollow_only.begin(), nofollow_only.end());
  const auto sources = sources_of(c, judged_by_sources);
  auto sources_to = [&](const std::string& u) {
    auto it = sources.find(u);
    return it == sources.end() ? std::vector<std::string>()
                               : std::vector<std::string>(it->second.begin(), it->second.end());
  };
  if (r->meta_not_imported) {
    store(R, "IN-044B",
          needs_links(
              c, Final{{}, 0, static_cast<std::int64_t>(r->idx.size()), std::string(NO_ROBOTS)}));
  } else {
    Final f{{}, static_cast<std::int64_t>(r->idx.size()), 0, "links + responses"};
    for (const auto& u : noindex_only) {
      f.findings.push_back({u,
                            "every internal link to it is on a noindex page (" +
                                std::to_string(count_of(u)->pairs()) + " links)",
                            {}});
    }
    name_basis(c, f, sources_to);
    store(R, "IN-044B", needs_links(c, f));
  }

  // Redirect target -> the URLs that redirect to it, the first (in text
  // order) named.
  std::map<std::string, std::set<std::string>> redirected_from;
  for (const auto& [u, rec] : r->resp) {
    auto s = rec.status.value_or(0);
    if (rec.redirect_to.empty() || s < 300 || s >= 400) continue;
    redirected_from[rec.redirect_to].insert(u);
  }
  std::string start = normalize(c.start());
  std::set<std::string> redirect_only;
  for (const auto& u : r->allhtml) {
    if (!linked.count(u) && redirected_from.count(u) && u != start) redirect_only.insert(u);
  }
  Final in045{{}, static_cast<std::int64_t>(r->allhtml.size()), 0, "links + responses"};
  for (const auto& u : redirect_only) {
    in045.findings.push_back(
        {u,
         "no internal link, reached through the redirect from " + *redirected_from[u].begin(),
         {}});
  }
  name_basis(c, in045, [&](const std::string& u) {
    const std::set<std::string>& from = redirected_from.at(u);
    return std::vector<std::string>(from.begin(), from.end());
  });
  store(R, "IN-045B", needs_links(c, in045));

  std::set<std::string> iso = canon_only;
  iso.insert(noindex_only.begin(), noindex_only.end());
  iso.insert(redirect_only.begin(), redirect_only.end());

  Final in073{{}, static_cast<std::int64_t>(r->idx.size() + nofollow_only.size()), 0, "links"};
  for (const auto& u : nofollowed_only) {
    in073.findings.push_back(
        {u,
         std::to_string(count_of(u)->nofollowed) + " nofollow internal inlinks and no followed one",
         {}});
  }
  for (const auto& u : nofollow_only) {
    in073.findings.push_back({u,
                              std::to_string(count_of(u)->pairs()) +
                                  " nofollow internal inlinks and no followed one; not crawled "
                                  "(the crawl follows no nofollow link), so whether it is "
                                  "indexable is unknown",
                              {}});
  }
  name_basis(c, in073, sources_to);
  store(R, "IN-073B", needs_links(c, in073));

  // Second pass, only when some URL is isolated: the indexable pages every
  // link to which comes from an isolated URL, with those sources.
  std::map<std::string, std::set<std::string>> only_isolated;
  if (!iso.empty()) {
    Views isolated(iso.begin(), iso.end());
    UrlSet mixed(table);
    each_internal_link(c, [&](const std::string& s, std::string_view t, std::string_view) {
      if (!is_idx(t) || isolated.count(t) || mixed.count(t)) return;
      if (!isolated.count(s)) {
        mixed.insert(t);
        only_isolated.erase(std::string(t));
        return;
      }
      only_isolated[std::string(t)].insert(s);
    });
  }
  Final in046{{}, static_cast<std::int64_t>(r->idx.size()), 0, "links + responses"};
  for (const auto& [u, from] : only_isolated) {
    in046.findings.push_back({u, "linked only from isolated URLs: " + cut(joined(from), 120), {}});
  }
  store(R, "IN-046B", needs_links(c, in046));

  if (auto p = partial_graph(c)) {
    for (const char* id : {"IN-043", "IN-044B", "IN-045B", "IN-046B", "IN-073B"}) {
      Final f = std::get<Final>(*find(R, id));
      store(R, id, Final{{}, 0, f.judged + f.not_checkable, f.needs + " (" + *p + ")"});
    }
  }
}

}  // namespace zelto::checks::indexation
