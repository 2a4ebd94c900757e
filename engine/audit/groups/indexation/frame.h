// The run frame: one record per audit, built before the first check is
// wired, shared by every predicate and deferred function of that run.
#pragma once

#include <any>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>
#include "core/name_hash.h"

#include "audit/base/checks_base.h"
#include "facts.h"
#include "facts_table.h"

namespace zelto::checks::indexation {

// (scheme, host, port); the port is absent when the URL's is not valid.
using Origin = std::tuple<std::string, std::string, std::optional<int>>;

// The parts of a URL as the standard splitter gives them.
struct Parts {
  std::string scheme;
  std::string netloc;
  std::string path;
};
Parts split(std::string_view url);
Origin origin(std::string_view url);
// True when url holds what no well-formed absolute URL holds, or has a
// scheme and no host.
bool malformed(std::string_view h);

// A value of the page being judged, made once for every check of the page.
// It is kept under its name with the page's URL, so a value of another page
// (when checks run outside the page pass) is made afresh.
template <typename T, typename Fn>
const T& per_page(Crawl& c, const char* name, const std::string& u, Fn&& make) {
  using Kept = std::pair<std::string, T>;
  auto it = c.page_cache.find(name);
  if (it == c.page_cache.end()) {
    it = c.page_cache.emplace(name, Kept(u, make())).first;
  } else if (std::any_cast<const Kept&>(it->second).first != u) {
    it->second = Kept(u, make());
  }
  return std::any_cast<const Kept&>(it->second).second;
}

// What the analytics checks read of a page's raw HTML: the evidence of
// IN-016B and IN-017B ("" when the page passes) and whether an id stands in
// it at all.
struct TagIds {
  std::string ga, gtm;
  bool tagged = false;
};
TagIds tag_ids(std::string_view body);

// What the group reads of a page's elements, gathered in one walk of its
// tree instead of one XPath query each: the hrefs of rel=next and rel=prev
// link elements (rel exactly next or prev in any case), of every <a href>,
// the values of every id and a@name, the img src, script src and
// stylesheet link href values (RES order), the forms, the <base> elements
// and the first non-blank <base href> (trimmed; "" when none), the named
// metas, the hreflang links and the number of titles. Values as written.
struct Marks {
  std::vector<std::string> next, prev, hrefs, ids;  // next, prev: rel tokens, "previous" too
  std::array<std::vector<std::string>, 3> res;
  std::vector<Node> forms;
  std::vector<Node> bases;
  std::string base;
  // Every <meta name>: the name in lower case and the content, when any.
  std::vector<std::pair<std::string, std::optional<std::string>>> metas;
  // Every <link> with both hreflang and href: rel ("" when none), href, hreflang.
  struct Alternate {
    std::string rel, href, hreflang;
  };
  std::vector<Alternate> hreflangs;
  std::size_t titles = 0;  // <title> elements
  // Every <link> whose rel holds the token canonical (core/link_rel.h).
  std::vector<Node> canonicals;
  // The href ("" when none) of each of those links (canon_raw's reading).
  std::vector<std::string> canon_hrefs;
  // The <link>s whose rel is the one token canonical, white space and case
  // aside, as the crawl records a canonical ("canonical alternate" names
  // no canonical to a search engine).
  std::size_t canon_links = 0;
};
Marks marks_of(const Doc& d);

struct Frame;

// Pages marked while the page pass runs and read in the site stage: a bit
// an HTML page, any other address by itself.
class PageMarks {
 public:
  explicit PageMarks(const Frame& r) : r_(r) {}
  void insert(const std::string& u);
  bool count(const std::string& u) const;

 private:
  const Frame& r_;
  std::vector<bool> bits_;  // by position in allhtml, made on the first mark
  std::set<std::string> others_;
};

struct Frame {
  explicit Frame(Crawl& crawl);

  Crawl& c;
  const PageList& allhtml;  // HTML pages (the crawl context's own set)
  const PageList& idx;      // indexable pages (the crawl context's own set)
  const Responses& resp;
  bool meta_not_imported = false;
  Origin home;
  std::string me;  // the crawler's own robots token
  // The ledger's failed URLs, kept from the pass over the ledger for the
  // checks of broken URLs.
  UrlStates failed_states;
  PageMarks review111{*this};
  // The page facts of every HTML page by its position in allhtml (none
  // when its page failed), complete once the page pass ended.
  std::shared_ptr<FactsTable> F;
  // The facts of u with the asked parts (FactParts) filled; none when u is
  // no HTML page or its page failed.
  std::optional<Facts> facts_of(const std::string& u, unsigned parts = kAllParts) const;
  // Whether u's facts hold the id h.
  bool has_id(const std::string& u, std::uint32_t h) const;
  // The position of u in allhtml, when it is an HTML page (every HTML page
  // is in the crawl's address table, so its position there finds it).
  std::optional<std::size_t> html_index(const std::string& u) const;
  bool tree(const std::string& u) const;
  std::string lang_of(const std::string& u) const;
  // The outcome of rule over the pages with facts from a parsed document;
  // the other HTML pages are not checkable.
  Final with_tree(const std::function<std::string(const std::string&)>& rule,
                  const std::string& basis = "raw HTML") const;

  // Crawl::noindex, asked once per URL.
  bool noindex(const std::string& u);

  std::optional<std::int64_t> status(const std::string& u) const;
  std::string canon_of(const std::string& u) const;
  // The basis of a finding that reads the page's canonical target (for
  // name_basis): that target.
  auto canonical_target() const {
    return [this](const std::string& u) { return std::vector<std::string>{canon_of(u)}; };
  }
  std::vector<std::string> header_canon(const std::string& u);
  std::vector<LinkEntry> header_canon_raw(const std::string& u);
  // basis, with a note when the crawl kept no response headers.
  std::string hdr(const std::string& basis);

 private:
  std::vector<LinkEntry> read_header_canon_raw(const std::string& u);
  // The noindex answers: of the HTML pages by position in allhtml (-1 not
  // yet asked), of other URLs by URL.
  std::vector<signed char> noindex_html_;
  NameMap<bool> noindex_;

 public:
  bool robots_applies(const std::string& x);
  std::vector<std::string> blocked(const std::string& x,
                                   const std::vector<std::string>& agents = {"Googlebot"});
  // The crawl kept neither the robots.txt text nor its status.
  bool robots_not_kept() const;
  // The robots metas and canonical hrefs of the page being judged, read
  // once for all the checks of the page.
  const std::vector<std::string>& metas(const std::string& u, const Doc& d);
  const std::vector<std::string>& canon_hrefs(const std::string& u, const Doc& d);
  // The page's marks, gathered once per page.
  const Marks& marks(const std::string& u, const Doc& d);
  // The href of every <a href> of the page, as written, in document order.
  const std::vector<std::string>& link_hrefs(const std::string& u, const Doc& d);
  // The i-th of those hrefs resolved against the page's base URL, in the
  // crawl's normal form ("" when it leads nowhere).
  const std::vector<std::string>& link_targets(const std::string& u, const Doc& d);
  // Whether the i-th of those hrefs resolves (against the page URL) to one
  // of the site's own URLs; worked out once, when first asked.
  bool href_inside(const std::string& u, const Doc& d, std::size_t i);
  // The page's <base> elements, its base URL and its canonical link elements.
  const std::vector<Node>& bases(const std::string& u, const Doc& d);
  const std::string& base_url(const std::string& u, const Doc& d);
  // normalize(href, base_url(u, d)) for the page's references, the base
  // split once per page.
  const Resolver& resolver(const std::string& u, const Doc& d);
  const std::vector<Node>& canon_elements(const std::string& u, const Doc& d);
  // shown_text(d) of the page, made once for the checks that read it.
  const std::string& shown(const std::string& u, const Doc& d);
  // The analytics ids of the page's raw HTML, worked out once per page.
  const TagIds& tags(const std::string& u);
  // Drops what only the checks decided during run() read (the ledger, the
  // noindex answers); what the page pass and the site stage read (the HTML
  // and indexable pages, the page facts) stays.
  void release();
  // "meta robots (not in this import)": every page of pages not checkable.
  Final not_imported(std::size_t pages) const;
};

using Run = std::shared_ptr<Frame>;

// The page facts of every HTML page, filled in the page pass (at once when
// the context does not defer).
std::shared_ptr<FactsTable> collect_facts(const Run& r);

// The text a reader sees: every text of the document in order without
// separators, leaving out script, style, code-like, template and noscript
// elements (and with prose, headings, paragraphs, list items, links and
// the other prose elements too); the text after a left-out element counts.
std::string shown_text(const Doc& d, bool prose = false);

// What a page's body holds past the first 2 MB a search engine reads
// (links, the canonical, structured data, more than 200 characters of
// text), as "past the first 2MB: …"; "" when nothing there counts.
std::string beyond_cut(std::string_view body);

inline constexpr std::string_view NO_ROBOTS = "meta robots (not in this import)";

// A deferred outcome: res once final, passed through fn.
Outcome after(Crawl& c, Outcome res, std::function<Final(Final)> fn);

// The group's entry: every check id it answers, to its outcome.
Results run(Crawl& c);

// Where each check family stores its outcomes.
void directive_checks(const Run& r, Results& R);
void robots_file_checks(const Run& r, Results& R);
void canonical_checks(const Run& r, Results& R);
void target_checks(const Run& r, Results& R);
void reach_checks(const Run& r, Results& R);
void base_checks(const Run& r, Results& R);
void url_checks(const Run& r, Results& R);
void href_checks(const Run& r, Results& R);
void content_checks(const Run& r, Results& R);
void size_checks(const Run& r, Results& R);
void staging_checks(const Run& r, Results& R);
void head_checks(const Run& r, Results& R);
void declaration_checks(const Run& r, Results& R);
void language_checks(const Run& r, Results& R);
void bookmark_checks(const Run& r, Results& R);
void canonical_target_checks(const Run& r, Results& R);
void resource_checks(const Run& r, Results& R);
void pagination_checks(const Run& r, Results& R);
void analytics_checks(const Run& r, Results& R);
void form_checks(const Run& r, Results& R);

}  // namespace zelto::checks::indexation
