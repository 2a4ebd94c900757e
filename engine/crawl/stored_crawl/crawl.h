// The crawl context: one stored crawl as the check groups see it.
//
//   Crawl c(run_folder);            // opens crawl.sqlite for writing
//   for (const auto& u : c.html()) ... c.doc(u) ... c.resp().at(u).status
//
// The responses and the page lists are held compactly (see responses.h and
// page_list.h): each address once, in one table in code-point order, the
// lists as positions in it, the records' texts in shared blocks.
//
// Everything is read lazily, on first use, and page data (bodies, parsed
// documents, scans) is held for one page at a time: a 100,000-page crawl
// keeps its response records and link counts in memory, never its pages.
// drop(u) releases what is held for u; the audit driver calls it after
// visiting each page.
//
// Choices where callers' descriptions differ:
//  - disallowed(u, agent = "Googlebot"); groups that mean the crawl's own
//    agent pass it.
//  - base_of(u, doc): URL first.
//  - sitemap_entries() is a call: URL -> the sitemaps that list it, as
//    SitemapEntries (URLs in ascending byte order, each sitemap named once
//    by index, in the order the crawl stored its rows).
//  - sitemap_files(): the `sitemaps` rows in stored order; none when the
//    crawl kept no such table.
//  - search_bots(): the search bots whose robots.txt verdicts count for
//    listed URLs, Googlebot and Bingbot, and a note (empty) for the basis.
//  - reached(): the start page and every page that followed links (rel
//    without nofollow) reach from it, a redirect leading on to its target.
//  - collect(fn, pages, always = false): without always, pages with no
//    parsed document are left out of the collection.
//  - The constructor creates `findings` and `checks_run` when missing and
//    adds the columns `grp` and `state` an older `checks_run` lacks.
//  - html_bodies(): URLs whose response was HTML (content type text/html or
//    application/xhtml+xml) with a stored body, error pages included; read
//    by the checks about error answers. html(): those the server answered
//    with success (2xx, or no status kept by an import), the pages every
//    check of a page's content judges: a 404 or 500 page's body is the
//    server's error page, not the page's content. indexable(): those
//    answered 200 without noindex (meta or X-Robots-Tag) whose canonical
//    is empty or the page itself.
//  - internal(u): same site as the start URL (www. counts as the same).
//  - x_robots(u) is read for every page in one pass over the stored headers
//    the first time it is asked (indexable() asks it of every page).
//  - link_headers(rel): every page's link_header(u, rel) entries, read in
//    one pass over the stored headers (pages without such entries absent).
//  - noindex(u): noindex or none in the stored meta robots, or in an X-Robots-Tag
//    value for all agents or for googlebot ("otherbot: noindex" is not).
//  - page_cache is emptied by drop() and whenever page data of another
//    page is read, so an entry lives while one page is judged by every
//    check and may hold handles into that page's documents.
//  - rendered(): URLs whose row in `rendered` has the state "rendered";
//    rendered_here(u) parses that row's body (the same document while the
//    page is judged), nullptr when the page was not rendered; audited():
//    rendered URLs with a stored audit record that holds no "error";
//    audit(u): that record, null when none; sent_elsewhere(u): the browser
//    ended on another URL (final_url in another normal form).
#pragma once

#include <algorithm>
#include <any>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "by_address.h"
#include "core/byte_units.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/name_hash.h"
#include "core/sqlite.h"
#include "crawl/crawler/crawler.h"
#include "history.h"
#include "link_counts.h"
#include "outcome.h"
#include "page_list.h"
#include "page_map.h"
#include "responses.h"
#include "scan.h"
#include "url_states.h"

namespace zelto::bodies {
class RawBodies;
}
namespace zelto::robots {
class Robots;
}

namespace zelto::checks {

using crawl::Doc;
using crawl::Node;

// The audit's tables in the crawl database.
extern const std::string_view SCHEMA;

// How much of a page's body the checks parse: its first 2 MB, where
// Googlebot stops reading an HTML file. What lies past it is judged only by
// the checks that read the raw body (its size, what sits past the cut), so
// a page of tens of megabytes costs the audit what a 2 MB page costs.
inline constexpr std::size_t kPageLimit = 2 * MiB;

// The part of body the checks parse: all of it up to kPageLimit bytes,
// else its first kPageLimit bytes, less the start of a UTF-8 character cut
// in two (a UTF-16 text is cut between code units).
std::string_view page_head(std::string_view body, std::string_view encoding);

// One row of `sitemaps`: what was asked of one sitemap address.
struct SitemapFileRecord {
  std::string url;
  std::string kind;
  std::int64_t status = 0;
  std::int64_t size = 0;    // 0 when the file was not read
  std::int64_t n_urls = 0;  // 0 when the file was not read
  std::string error;
  std::string source;
};

// The listed URLs, each with the sitemaps that list it (indexes into
// `sitemaps`; never empty, the first the one evidence names).
struct SitemapEntries {
  struct Entry {
    std::string url;
    std::vector<std::uint32_t> in;
  };
  std::vector<std::string> sitemaps;
  std::vector<Entry> entries;  // ascending url
  // The entry of url, nullptr when no sitemap lists it.
  const Entry* find(std::string_view url) const;
  const std::string& first(const Entry& e) const { return sitemaps[e.in.front()]; }
  std::size_t size() const { return entries.size(); }
};

// What the render job recorded of one page: its state ("rendered" for a
// page the browser rendered) and the JavaScript errors its console logged.
struct RenderInfo {
  std::string state;
  std::int64_t console_errors = 0;
};

struct Probe {
  std::string url;
  std::optional<std::int64_t> status;
  std::string purpose;
  std::string redirect_to;
  std::optional<std::string> body;  // the raw answer; none when not stored
  std::string ctype;                // media type, lower case, no parameters; "" when none
};

// One <a href> of a page: the element, the href as written, the absolute
// target in the crawl's normal form ("" when none) and rel. The anchor
// text is the element's to read: a page that never closes its links holds
// every later link inside each one, and reading each one's text here cost
// the rest of the page again per link.
struct Anchor {
  Node element;
  std::string href;
  std::string target;
  std::string rel;
};

// Link header entry: the target and its parameters (lower-case names).
using LinkEntry = std::pair<std::string, std::map<std::string, std::string>>;

// A crawl that cannot be audited (no crawl database in the run folder).
// Which of a list of addresses (ascending, each once, held by the caller
// for as long as the marks are read) some stored link points at.
class LinkMarks {
 public:
  LinkMarks(const std::vector<std::string>& urls, std::vector<bool> marks)
      : urls_(urls), marks_(std::move(marks)) {}
  // false for an address the list does not hold.
  bool linked(std::string_view url) const {
    auto it = std::lower_bound(urls_.begin(), urls_.end(), url);
    return it != urls_.end() && *it == url && marks_[static_cast<std::size_t>(it - urls_.begin())];
  }

 private:
  const std::vector<std::string>& urls_;
  std::vector<bool> marks_;
};

class CrawlError : public Error {
 public:
  using Error::Error;
};

class Crawl {
 public:
  explicit Crawl(const std::filesystem::path& run);
  ~Crawl();
  Crawl(const Crawl&) = delete;
  Crawl& operator=(const Crawl&) = delete;

  const std::filesystem::path& run() const { return run_; }

  // Writable connection; writes stay in one transaction until commit().
  sql::Db db;
  const std::map<std::string, std::string>& settings() const { return settings_; }
  std::string setting(std::string_view key, std::string_view fallback = "") const;
  const std::string& start() const { return start_; }
  // A sample crawl (the crawl kept N pages per address group): its link
  // graph is partial.
  bool sample() const;
  bool has_table(std::string_view name);
  bool has_column(std::string_view table, std::string_view column);

  // Set by the audit driver.
  bool flat = false;
  bool deferred = false;
  std::optional<std::string> current;
  std::vector<std::shared_ptr<PageVisitor>> pending;
  // Per-page values a check wants to share with other checks of the page.
  std::map<std::string, std::any> page_cache;
  // Releases what the context holds for url (body, document, scan, cache).
  void drop(const std::string& url);

  // Pages and responses.
  const PageList& html();
  const PageList& html_bodies();
  const PageList& indexable();
  // indexable() without the crawl's own entry points that no page links to:
  // a section's folder the crawl was asked to start from (discovered_from
  // "section"), which no stored internal link points at. Such a seed is
  // often the same page as the section's index page (/docs/ and
  // /docs/index.html), a copy no reader or search engine meets; the checks
  // that compare pages with each other or with the link graph use this set.
  // The start address is always kept.
  const PageList& linked_indexable();
  const Responses& resp();
  const Response* response(std::string_view url);
  // The title, description and H1 stored with url's response (all "" when
  // none is stored), read from the database: the last page asked is kept,
  // so the checks of one page read them once.
  const PageTexts& page_texts(std::string_view url);
  // The stored body of url, held once while its page is judged (every
  // caller shares it); nullptr when none is stored.
  std::shared_ptr<const std::string> raw(const std::string& url);
  std::string encoding(const std::string& url, std::string_view body = {});
  // The parsed raw HTML, or nullptr when no body is stored or none parses.
  // doc(), scan() and rendered_here() read at most the first kPageLimit
  // bytes of a body (see page_head).
  std::shared_ptr<const Doc> doc(const std::string& url);
  std::shared_ptr<const Scan> scan(const std::string& url);
  const PageList& rendered();
  std::shared_ptr<const Doc> rendered_here(const std::string& url);
  const PageList& audited();
  Json audit(const std::string& url);
  bool sent_elsewhere(const std::string& url);
  // URL -> render record, one per row the render job stored.
  const ByAddress<RenderInfo>& render_info();
  // True when rendering ran for this crawl: some page has a render record
  // and the crawl's render setting does not say it was skipped ("skipped:
  // why"). A step the user skipped part way ("skipped by the user: 3 of 12
  // HTML pages rendered") ran: its pages rendered are judged.
  bool rendering_ran();
  // Why no page of the crawl was rendered, for the reason of a check that
  // reads rendered HTML: why the step did not run ("skipped: why"), how a
  // step asked for ended before its first page ("rendering in Chrome,
  // asked for, was skipped by the user before its first page", "… was
  // ended as stuck …", "… was stopped …"), else "rendering was off for
  // this crawl".
  std::string rendering_off_words();
  std::vector<std::string> chain(const std::string& url);

  // Headers.
  bool has_headers();
  std::vector<std::pair<std::string, std::string>> headers(const std::string& url);
  std::vector<std::string> header(const std::string& url, std::string_view name);
  std::vector<std::string> x_robots(const std::string& url);
  std::vector<LinkEntry> link_header(const std::string& url, std::string_view rel);
  NameMap<std::vector<LinkEntry>> link_headers(std::string_view rel);
  std::optional<std::string> html_attr(const std::string& url, std::string_view name);

  // Links.
  bool has_links();
  const LinkCounts& inlinks();
  std::int64_t inlinks_of(std::string_view url);
  std::vector<std::pair<std::string, std::string>> inlink_sources(const std::string& url);
  // Calls fn(src, dst, rel) with every stored link, in stored order (a
  // page's links together), the texts valid for the call only ("" for a
  // NULL): one pass with no copy of a row.
  void each_link(
      const std::function<void(std::string_view, std::string_view, std::string_view)>& fn);
  // The internal pages and stylesheets that load each of urls as a
  // resource (an image, a stylesheet, an @import, a script…): a page's use
  // of a resource is an inlink of it. Each user once, in stored order; one
  // pass over the stored resources. Empty for a crawl that keeps none.
  std::map<std::string, std::vector<std::string>> resource_users(const std::set<std::string>& urls);
  // Calls fn with each distinct link target, holding none of them.
  void each_link_target(const std::function<void(const std::string&)>& fn);
  // The same over the site's links as a crawl last read them: the stored
  // links, then the links of the pages this crawl did not read as
  // last_links() gives them (a redirect there as a link with rel ""), so a
  // page not read leaves no page it linked to unlinked. A target of both
  // comes twice.
  void each_site_link(
      const std::function<void(std::string_view, std::string_view, std::string_view)>& fn);
  void each_site_link_target(const std::function<void(const std::string&)>& fn);
  // Which of urls (ascending, each once) some stored link points at: the
  // site's link targets are streamed by, never held.
  LinkMarks linked_among(const std::vector<std::string>& urls);
  // The URLs on the site reached from the start page by followed links
  // (rel without nofollow) or recorded redirects, the start page included:
  // one breadth-first walk over the stored links, made once.
  const PageList& reached();
  // The links of the pages this crawl did not read, as a crawl of the site
  // last read them (history.h); reached() walks them too, so a page not
  // read makes no orphans of the pages it linked to.
  const history::LastLinks& last_links();
  std::vector<Anchor> anchors(const std::string& url, const Doc& d);
  std::string base_of(const std::string& url, const Doc& d);

  // Outside sources (source_rows, and the status text the source stored
  // under the setting "source_<kind>"). source_status: ok when the crawl
  // holds rows of that source and its status does not begin with "not
  // connected"; why is the status text, or a sentence that no such data was
  // stored. source: row key -> the row's JSON, in stored order.
  std::pair<bool, std::string> source_status(const std::string& kind);
  std::vector<std::pair<std::string, Json>> source(const std::string& kind,
                                                   const std::string& row_kind);

  // Site records.
  const robots::Robots& robots();
  bool disallowed(const std::string& url, std::string_view agent = "Googlebot");
  UrlStates urls_state();
  // Calls fn(url, state, reason) with each URL of the ledger once, in
  // code-point order (a URL stored twice with its later row), the texts
  // valid for the call only: a crawl that found millions of addresses it
  // never fetched is read by, never held.
  void each_url_state(
      const std::function<void(std::string_view, std::string_view, std::string_view)>& fn);
  // The ledger's row of url (its later row when stored twice); none when
  // the ledger does not hold url.
  std::optional<UrlState> url_state(std::string_view url);
  // The URLs of the ledger the crawl could not fetch (state "failed"), each
  // with the reason it stored: the ledger without the fetched and skipped.
  NameMap<std::string> failed_urls();
  std::vector<Probe> probes();
  SitemapEntries sitemap_entries();
  // Calls fn with each URL sitemap_entries() lists, in its order, holding
  // none of them.
  void each_sitemap_url(const std::function<void(const std::string&)>& fn);
  std::vector<SitemapFileRecord> sitemap_files();
  std::pair<std::vector<std::string>, std::string> search_bots() const;
  bool internal(const std::string& url);
  bool noindex(const std::string& url);

  // A collection filled in the page pass with fn(url, doc) for each page of
  // pages (doc nullptr when the page has none; such pages are left out
  // unless always), kept by position in the pages' shared table. Filled at
  // once when the context does not defer.
  template <typename T>
  std::shared_ptr<PageMap<T>> collect(std::function<T(const std::string&, const Doc*)> fn,
                                      const std::vector<std::string>& pages, bool always = false) {
    return collect_over<T>(std::move(fn), page_set(pages), always);
  }
  template <typename T>
  std::shared_ptr<PageMap<T>> collect(std::function<T(const std::string&, const Doc*)> fn,
                                      const PageList& pages, bool always = false) {
    return collect_over<T>(std::move(fn), page_set(pages), always);
  }
  Outcome later(std::function<Outcome()> fn, std::string basis = "") {
    return checks::later(std::move(fn), std::move(basis));
  }

  // The pages as a list shared with the visitors lately registered over the
  // same pages, so many checks over one page list hold it once; a list of
  // the HTML, HTML-body or indexable pages shares the context's own list.
  std::shared_ptr<const PageList> page_set(const std::vector<std::string>& pages);
  std::shared_ptr<const PageList> page_set(const PageList& pages);
  // The list of pages as positions in the crawl's address table (any order,
  // repeats allowed), not shared.
  template <typename It>
  PageList page_list(It first, It last) {
    return PageList::of(resp().table(), first, last);
  }
  // The positions of a shared page list's pages, one table per list for
  // every collection over it.
  std::shared_ptr<const PageTable> page_table(const std::shared_ptr<const PageList>& pages);

  // Runs visitor over its pages at once (used when not deferring).
  void visit_now(PageVisitor& visitor);
  // Defers visitor to the page pass, or runs it now; true when deferred.
  bool defer_or_run(const std::shared_ptr<PageVisitor>& visitor);

 private:
  struct PageSlot {
    std::string url;
    std::optional<std::shared_ptr<const std::string>> raw;
    std::optional<std::string> raw_encoding;  // that of raw, once sniffed
    std::optional<std::shared_ptr<const Doc>> doc;
    std::optional<std::shared_ptr<const Scan>> scan;
    std::optional<std::shared_ptr<const Doc>> rendered;
    std::optional<std::vector<std::pair<std::string, std::string>>> headers;
  };
  template <typename T>
  std::shared_ptr<PageMap<T>> collect_over(std::function<T(const std::string&, const Doc*)> fn,
                                           std::shared_ptr<const PageList> set, bool always);
  std::optional<sql::Row> rendered_row(const std::string& url, std::string_view columns);
  PageSlot& slot(const std::string& url);
  // encoding(url, body) of the stored body, sniffed once per page.
  const std::string& raw_encoding(const std::string& url, std::string_view body);
  void read_headers(const std::string& url, std::vector<std::pair<std::string, std::string>>& out);
  bodies::RawBodies& body_store();
  void load_resp();

  std::filesystem::path run_;
  std::map<std::string, std::string> settings_;
  std::string start_;
  std::string start_host_;
  std::unique_ptr<bodies::RawBodies> bodies_;
  std::optional<std::string> bodies_error_;
  std::optional<Responses> resp_;
  std::string texts_url_;
  std::optional<PageTexts> texts_;
  // Shared with the visitors over the same pages (see page_set).
  std::shared_ptr<const PageList> html_;
  std::shared_ptr<const PageList> indexable_;
  std::shared_ptr<const PageList> html_bodies_;
  std::optional<PageList> rendered_;
  std::optional<PageList> audited_;
  std::optional<ByAddress<RenderInfo>> render_info_;
  std::optional<LinkCounts> inlinks_;
  std::optional<PageList> reached_;
  std::optional<history::LastLinks> last_links_;
  std::optional<PageList> linked_indexable_;
  PageList walk_links();
  std::optional<bool> has_links_;
  std::optional<bool> has_headers_;
  // URL -> its X-Robots-Tag values, read in one pass over the stored headers:
  // the pages named as the address table names them, each distinct value
  // kept once.
  struct XRobots {
    explicit XRobots(std::shared_ptr<const AddressTable> table) : pages(std::move(table)) {}
    ByAddress<std::vector<StoredText>> pages;
    TextBlocks values;
  };
  void read_x_robots();
  std::optional<XRobots> x_robots_;
  std::unique_ptr<robots::Robots> robots_;
  NameMap<bool> tables_;
  PageSlot slot_;
  // The page lists visitors were last registered over (a few at most).
  static constexpr std::size_t kPageSets = 4;
  std::vector<std::shared_ptr<const PageList>> page_sets_;
  std::vector<std::shared_ptr<const PageTable>> page_tables_;
};

template <typename T>
class Collector : public PageVisitor {
 public:
  Collector(std::function<T(const std::string&, const Doc*)> fn, bool always,
            std::shared_ptr<PageMap<T>> out)
      : fn_(std::move(fn)), always_(always), out_(std::move(out)) {}
  // A page whose function fails is left out of the collection; the audit
  // goes on.
  void page(Crawl& c, const std::string& url) override {
    try {
      auto d = c.doc(url);
      if (!d && !always_) return;
      (*out_)[url] = fn_(url, d.get());
    } catch (const std::exception&) {
      out_->erase(url);
    }
  }

 private:
  std::function<T(const std::string&, const Doc*)> fn_;
  bool always_;
  std::shared_ptr<PageMap<T>> out_;
};

template <typename T>
std::shared_ptr<PageMap<T>> Crawl::collect_over(std::function<T(const std::string&, const Doc*)> fn,
                                                std::shared_ptr<const PageList> set, bool always) {
  auto out = std::make_shared<PageMap<T>>(page_table(set));
  auto visitor = std::make_shared<Collector<T>>(std::move(fn), always, out);
  visitor->set.share(std::move(set));
  defer_or_run(visitor);
  return out;
}

}  // namespace zelto::checks
