// The template pair of a crawled URL, from the crawl context:
// ("not-fetched", "") without a response, ("no-body", "") without a stored
// body, else the pair of its parsed raw HTML (see zelto_templates).
//
// The audit's page pass keeps the pair of every HTML page it judges in the
// table page_templates, with the body hash it was worked out from, so the
// ticket builder takes it from there instead of parsing every page again:
//
//   TemplateRows rows(crawl);
//   rows.add(url); ... rows.flush();    // the first flush empties the table
//   each_html_template(crawl, fn);      // fn(url, pair) for crawl.html()
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/sqlite.h"

namespace zelto::checks {

class Crawl;

using TemplatePair = std::pair<std::string, std::string>;

TemplatePair template_of(Crawl& crawl, const std::string& url);

// The stored pairs of one audit, written in batches.
class TemplateRows {
 public:
  explicit TemplateRows(Crawl& crawl);
  // The pair of url, worked out now (from its parsed page, when the page
  // pass has parsed it), written with the next flush.
  void add(const std::string& url);
  // Writes the pairs added since the last flush (the first flush empties
  // the table, so a writer chooses the transaction it happens in).
  void flush();

 private:
  Crawl& crawl_;
  bool emptied_ = false;
  std::vector<sql::Params> rows_;
};

// Calls fn with each URL of crawl.html(), in order, and its template pair:
// the stored one while its body hash is the page's own, else worked out
// from the page (a crawl audited before pairs were stored, a page fetched
// again since).
void each_html_template(Crawl& crawl,
                        const std::function<void(const std::string&, const TemplatePair&)>& fn);

}  // namespace zelto::checks
