// The page runners: how a check judges pages and items and gets its
// outcome, deferred to the audit's page pass when the context defers.
//
// A predicate answers an Answer:
//   {}                      pass
//   "evidence"              one finding
//   review("evidence")      one finding at the level "review"
//   Answer::cant()          the page is not checkable for this check
// A predicate that throws makes its page not checkable for that check;
// the audit goes on.
//
// Defined here where the callers leave it open:
//  - the default basis of check_pages is "raw HTML" (kind doc) and
//    "raw HTML" (kind scan); of needs_headers "response headers";
//  - a page with no stored or parsable HTML is not checkable (unless
//    `fields`, where fn gets a null document and reads c.resp());
//  - needs_headers on a crawl that kept no headers answers every page not
//    checkable with the basis + " (this crawl kept no response headers)";
//    with body true a page without a stored body is not checkable too;
//  - needs_links on a crawl that kept no links answers no findings, 0
//    judged, all pages (at least 1) not checkable and the basis + " (this
//    crawl kept no links)", so the check shows as not run;
//  - partial_graph(c): why the link graph is incomplete — "this crawl kept
//    no links", "an imported crawl carries no full link graph", "the crawl
//    was stopped before it ended", "the crawl did not fetch N queued URLs
//    (page limit)", "the crawl was a sample: it left N HTML pages out" or
//    unread_links(c); nullopt when it is complete;
//  - robots_not_checkable(c, results): when robots.txt let the crawl fetch
//    nothing (unavailable, or everything disallowed for the crawl's agent),
//    a check that judged no page and found nothing becomes not checkable,
//    its basis followed by " (robots.txt kept the crawler out, so no page
//    was fetched)"; every other outcome passes unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks {

struct Answer {
  enum class Kind { pass, flag, cant };
  Kind kind = Kind::pass;
  std::string evidence;
  std::optional<std::string> severity;

  Answer() = default;
  Answer(std::string e) : kind(e.empty() ? Kind::pass : Kind::flag), evidence(std::move(e)) {}
  Answer(const char* e) : Answer(std::string(e)) {}
  static Answer review(std::string e) {
    Answer a(std::move(e));
    if (a.kind == Kind::flag) a.severity = "review";
    return a;
  }
  static Answer cant() {
    Answer a;
    a.kind = Kind::cant;
    return a;
  }
};

using DocPredicate = std::function<Answer(const std::string& url, const Doc* d)>;
using ScanPredicate = std::function<Answer(const std::string& url, const Scan& s)>;
using UrlPredicate = std::function<Answer(const std::string& url)>;

struct PageOptions {
  std::string basis;    // "" gives the default basis
  bool fields = false;  // call fn with a null document when the page has none
};

Outcome check_pages(Crawl& c, const std::vector<std::string>& pages, DocPredicate fn,
                    PageOptions options = {});
Outcome check_pages(Crawl& c, const std::vector<std::string>& pages, DocPredicate fn,
                    std::string basis);
// kind "scan": fn gets the page's scan record.
Outcome check_scan(Crawl& c, const std::vector<std::string>& pages, ScanPredicate fn,
                   std::string basis = "");
Outcome needs_headers(Crawl& c, const std::vector<std::string>& pages, UrlPredicate fn,
                      std::string basis, bool body = true);
// The same over a page list already made (the crawl's own lists are shared,
// not copied).
Outcome check_pages(Crawl& c, const PageList& pages, DocPredicate fn, PageOptions options = {});
Outcome check_pages(Crawl& c, const PageList& pages, DocPredicate fn, std::string basis);
Outcome check_scan(Crawl& c, const PageList& pages, ScanPredicate fn, std::string basis = "");
Outcome needs_headers(Crawl& c, const PageList& pages, UrlPredicate fn, std::string basis,
                      bool body = true);

// Immediate: fn(item) gives a finding (std::optional<Finding>) or nothing;
// every item is judged.
template <typename Item, typename Fn>
Final check_items(const std::vector<Item>& items, Fn&& fn, std::string basis) {
  Final f;
  f.needs = std::move(basis);
  for (const auto& item : items) {
    ++f.judged;
    std::optional<Finding> finding = fn(item);
    if (finding) f.findings.push_back(std::move(*finding));
  }
  return f;
}

// Whether the crawl read url as a page: it answered, below 400. A page
// whose fetch failed, that answered an error or that was never fetched
// gives a verdict nothing of its own (the checks skip it, read the links
// a crawl last read on it, or judge its answer alone).
bool read_as_page(Crawl& c, std::string_view url);

// Names what each finding of f stands on (Final::named): its own page and
// those of the pages basis(url) gives for it that the crawl read.
template <typename Basis>
void name_basis(Crawl& c, Final& f, Basis&& basis) {
  f.named = true;
  for (const Finding& found : f.findings) {
    std::vector<std::string>& group = f.groups.emplace_back(1, found.url);
    for (const std::string& page : basis(found.url))
      if (page != found.url && read_as_page(c, page)) group.push_back(page);
  }
}

Final needs_links(Crawl& c, Final outcome);
std::optional<std::string> partial_graph(Crawl& c);
// Why the link graph misses links that no crawl read: a page whose fetch
// failed and that no earlier crawl of the site read (a page not read is
// otherwise walked with the links a crawl last read on it); nothing when
// none. partial_graph gives it last.
std::optional<std::string> unread_links(Crawl& c);
Results robots_not_checkable(Crawl& c, Results results);
// Its two halves, for one outcome at a time: whether robots.txt let the
// crawl fetch nothing, and the change it makes to an outcome then.
bool robots_shut_out(Crawl& c);
void robots_shut(Final& f);

}  // namespace zelto::checks
