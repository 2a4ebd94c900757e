// Paginated series: pagination targets that fail or are disallowed, page 2
// onwards canonicalised to page 1, rel=next chains that loop, rel=next and
// rel=prev links their targets do not answer, next pages reachable only
// through markup, and paginated URLs no internal link points to.
//
// Only the first two read a page; the other four are worked out in the
// site stage from the page facts, so no page is parsed twice.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/name_hash.h"
#include "core/text.h"
#include "frame.h"
#include "tables.h"

namespace zelto::checks::indexation {

namespace {

const Regex SERIES(R"(/page/\d+/?$)");

std::string without_trailing_slashes(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool paginated(std::string_view u) {
  return PAGINATED.test(u) && page_number(u) >= 2;
}

// Which of urls (sorted, distinct) an internal page links, in one pass
// over the site's links (a page not read linking as a crawl last read it)
// that keeps nothing of the URLs outside urls.
std::vector<bool> linked_from_inside(Crawl& c, const std::vector<std::string>& urls) {
  std::vector<bool> out(urls.size(), false);
  if (urls.empty() || !c.has_links()) return out;
  // A page's links are stored together: its test is made once per run of rows.
  std::optional<std::string> src;
  bool inside = false;
  c.each_site_link([&](std::string_view s, std::string_view dst, std::string_view) {
    if (!src || s != *src) {
      inside = c.internal(std::string(s));
      src = std::string(s);
    }
    if (!inside) return;
    auto at = std::lower_bound(urls.begin(), urls.end(), dst);
    if (at != urls.end() && *at == dst) out[static_cast<std::size_t>(at - urls.begin())] = true;
  });
  return out;
}

// Adds to known the internal paginated URLs a sitemap lists, read row by
// row rather than as the whole list of sitemap entries.
void add_listed(Crawl& c, std::set<std::string>& known) {
  if (!c.has_table("sitemap_entries")) return;
  c.db.each("SELECT url FROM sitemap_entries", {}, [&](const sql::Row& row) {
    std::string u = row[0].as_text();
    if (c.internal(u) && paginated(u)) known.insert(std::move(u));
    return true;
  });
}

// The rel=next and rel=prev targets of each page's Link header, resolved
// against the page's address: a series may name its pages there alone.
using HeaderLinks = NameMap<std::vector<std::string>>;
struct HeaderSeries {
  HeaderLinks next, prev;
};

HeaderSeries header_series(Crawl& c) {
  HeaderSeries out;
  for (const auto& [rel, side] : {std::pair{"next", &out.next}, std::pair{"prev", &out.prev}}) {
    for (const auto& [url, entries] : c.link_headers(rel)) {
      auto& targets = (*side)[url];
      for (const auto& [target, params] : entries) {
        std::string t = normalize(strip(target), url);
        if (!t.empty()) targets.push_back(std::move(t));
      }
    }
  }
  return out;
}

// The page's rel targets on one side: its link elements' (the page
// facts) and then its Link header's.
std::vector<std::optional<std::string>> series_links(
    const Frame& r, const std::string& u, std::vector<std::optional<std::string>> Facts::*list,
    const HeaderLinks& header) {
  std::vector<std::optional<std::string>> out = (*r.facts_of(u, kLinks)).*list;
  if (auto it = header.find(u); it != header.end())
    out.insert(out.end(), it->second.begin(), it->second.end());
  return out;
}

}  // namespace

// IN-098: the page's pagination targets that answer other than 200, or
// that robots.txt disallows for Googlebot; a page none of whose targets
// does, while the fetch of one failed, is not judged.
Answer pag_links(Frame& r, const std::string& u, const Doc& d, const NameMap<std::string>& failed) {
  Crawl& c = r.c;
  const Resolver& resolve = r.resolver(u, d);
  std::vector<std::string> targets;
  const Marks& m = r.marks(u, d);
  for (const auto* list : {&m.next, &m.prev}) {
    for (const auto& h : *list) targets.push_back(resolve(h));
  }
  for (const auto& t : r.link_targets(u, d)) {
    if (t.empty() || (t.find("page") == std::string::npos && t.find("pg=") == std::string::npos)) {
      continue;
    }
    if (c.internal(t) && page_number(t) >= 2) targets.push_back(t);
  }
  std::set<std::string> seen;
  std::vector<std::string> bad;
  bool unanswered = false;
  for (const auto& t : targets) {
    if (t.empty() || !seen.insert(t).second) continue;
    unanswered = unanswered || failed.count(t) > 0;
    auto s = r.status(t);
    if (s && *s != 0 && *s != 200) {
      bad.push_back(t + " returns " + std::to_string(*s));
    } else if (c.internal(t) && !r.blocked(t).empty()) {
      bad.push_back(t + " is disallowed");
    }
    if (bad.size() == 3) break;
  }
  if (bad.empty() && unanswered) return Answer::cant();
  std::string out;
  for (const auto& b : bad) out += (out.empty() ? "" : "; ") + b;
  return out;
}

// IN-099: a paginated page whose canonical is the first page of its series.
std::string pag_noindex(const Frame& r, const std::string& u) {
  std::string cu = r.canon_of(u);
  if (cu.empty() || cu == u) return "";
  auto n = page_number(cu);
  if (n != 0 && n != 1) return "";
  std::string series = without_trailing_slashes(SERIES.sub("", path_of(u), 1));
  if (without_trailing_slashes(path_of(cu)) != series) return "";
  return "page " + std::to_string(page_number(u)) + " canonicalizes to page 1 (" + cu + ")";
}

// The walk follows indices, not texts: each page with a first rel=next
// link is numbered, its target looked up once, and a walk marks the pages
// it passes with its own start number.
Final in103(const Frame& r) {
  std::vector<const std::string*> order;
  NameViewMap<int> number;
  for (const auto& u : r.allhtml) {
    auto f = r.facts_of(u, kLinks);
    if (!f || !f->tree || f->next.empty() || !f->next.front()) continue;
    number.emplace(u, static_cast<int>(order.size()));
    order.push_back(&u);
  }
  const int n = static_cast<int>(order.size());
  std::vector<int> next(n, -1);  // the numbered page a page's first rel=next names
  for (int i = 0; i < n; ++i) {
    auto it = number.find(*r.facts_of(*order[i], kLinks)->next.front());
    if (it != number.end()) next[i] = it->second;
  }
  Final out{{}, n, 0, "raw HTML"};
  std::vector<int> passed_by(n, -1);
  for (int s = 0; s < n; ++s) {
    passed_by[s] = s;
    std::size_t length = 1;  // URLs on the path
    for (int at = s; length < 200; ++length) {
      int to = next[at];
      if (to < 0) break;  // the path ends on a URL with no first rel=next of its own
      if (passed_by[to] == s) {
        out.findings.push_back({*order[s],
                                "rel=next chain returns to " + *order[to] + " after " +
                                    std::to_string(length) + " steps",
                                {}});
        break;
      }
      passed_by[to] = s;
      at = to;
    }
  }
  return out;
}

std::string recip(const Frame& r, const std::string& u, const HeaderSeries& headers) {
  std::vector<std::string> parts;
  using List = std::vector<std::optional<std::string>> Facts::*;
  const std::tuple<const char*, List, const HeaderLinks*> sides[] = {
      {"next", &Facts::next, &headers.next}, {"prev", &Facts::prev, &headers.prev}};
  for (int i = 0; i < 2; ++i) {
    const auto& [rel, list, header] = sides[i];
    const auto& [back, back_list, back_header] = sides[1 - i];
    for (const auto& t : series_links(r, u, list, *header)) {
      if (!t || !r.c.html().count(*t) || !r.tree(*t)) continue;
      const auto theirs = series_links(r, *t, back_list, *back_header);
      if (std::find(theirs.begin(), theirs.end(), std::optional<std::string>(u)) != theirs.end()) {
        continue;
      }
      parts.push_back(std::string("rel=") + rel + " " + *t + " has no rel=" + back + " back");
      if (parts.size() == 2) break;
    }
    if (parts.size() == 2) break;
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

Final in104(const Frame& r) {
  Final out;
  out.needs = "raw HTML (pages with rel=next only; a series without rel=next markup is not judged)";
  std::int64_t with_tree = 0;
  for (const auto& u : r.allhtml) {
    auto f = r.facts_of(u, kLinks);
    if (!f || !f->tree) continue;
    ++with_tree;
    if (f->next.empty() || !f->next.front()) continue;
    ++out.judged;
    if (!f->next_linked) {
      out.findings.push_back({u, "rel=next " + *f->next.front() + " with no <a href> to it", {}});
    }
  }
  out.not_checkable = static_cast<std::int64_t>(r.allhtml.size()) - with_tree;
  return out;
}

Final in107(Frame& r) {
  Crawl& c = r.c;
  std::set<std::string> known;
  for (const auto& u : r.allhtml) {
    if (paginated(u)) known.insert(u);
  }
  for (const auto& u : r.allhtml) {
    auto f = r.facts_of(u, kLinks);
    if (!f || !f->tree) continue;
    for (const auto* list : {&f->next, &f->prev}) {
      for (const auto& t : *list) {
        if (t && c.internal(*t) && paginated(*t)) known.insert(*t);
      }
    }
  }
  add_listed(c, known);
  std::vector<std::string> urls;
  urls.reserve(known.size());
  while (!known.empty()) urls.push_back(std::move(known.extract(known.begin()).value()));
  const std::vector<bool> linked = linked_from_inside(c, urls);
  Final out{{}, static_cast<std::int64_t>(urls.size()), 0, "links + raw HTML + sitemaps"};
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (linked[i]) continue;
    const std::string& u = urls[i];
    std::string e = "paginated URL with 0 internal <a href> inlinks";
    if (!r.resp.count(u)) {
      e += "; known only from rel=next/prev or the sitemap, so the crawl never fetched it";
    }
    out.findings.push_back({u, e, {}});
  }
  // A page not read links as a crawl last read it: a finding stands on its
  // own page.
  out.named = true;
  return out;
}

void pagination_checks(const Run& r, Results& R) {
  Crawl& c = r->c;
  std::vector<std::string> pag;
  for (const auto& u : r->allhtml) {
    if (page_number(u) >= 2) pag.push_back(u);
  }
  // A finding reads its targets' answers, which the crawl got: it stands
  // on its own page.
  auto failed = std::make_shared<const NameMap<std::string>>(c.failed_urls());
  store(R, "IN-098",
        after(c,
              check_pages(
                  c, r->allhtml,
                  [r, failed](const std::string& u, const Doc* d) -> Answer {
                    return pag_links(*r, u, *d, *failed);
                  },
                  "raw HTML + responses"),
              [](Final f) {
                f.named = true;
                return f;
              }));
  store(R, "IN-099",
        check_items(
            pag,
            [&](const std::string& u) -> std::optional<Finding> {
              std::string e = pag_noindex(*r, u);
              if (e.empty()) return std::nullopt;
              return Finding{u, e, std::nullopt};
            },
            "responses"));
  store(R, "IN-103", c.later([r]() -> Outcome { return in103(*r); }));
  store(R, "IN-105", c.later([r]() -> Outcome {
    const HeaderSeries headers = header_series(r->c);
    Final f = r->with_tree([&](const std::string& u) { return recip(*r, u, headers); });
    // A finding stands on its page and the pages of the series it names.
    name_basis(r->c, f, [&](const std::string& u) {
      std::vector<std::string> out;
      for (const auto& [list, header] :
           {std::pair{&Facts::next, &headers.next}, std::pair{&Facts::prev, &headers.prev}}) {
        for (const auto& t : series_links(*r, u, list, *header))
          if (t) out.push_back(*t);
      }
      return out;
    });
    return f;
  }));
  store(R, "IN-104", c.later([r]() -> Outcome { return in104(*r); }));
  if (auto graph = partial_graph(c)) {
    store(R, "IN-107", c.later([r, why = *graph]() -> Outcome {
      Final f = in107(*r);
      return Final{{}, 0, f.judged + f.not_checkable, f.needs + " (" + why + ")"};
    }));
  } else {
    store(R, "IN-107", c.later([r]() -> Outcome { return needs_links(r->c, in107(*r)); }));
  }
}

}  // namespace zelto::checks::indexation
