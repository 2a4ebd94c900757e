// The group's tables and its run: one page-facts collector in the audit's
// page pass, and fourteen deferred outcomes answered by one site stage.
#include <algorithm>
#include <memory>

#include "stage.h"

namespace zelto::checks::local {

const Table EXPECT = {{"LO-900", "No LocalBusiness Markup"},
                      {"LO-901", "Lacks a Name or Address"},
                      {"LO-902", "Recommended Properties"},
                      {"LO-903", "Decimal Places"},
                      {"LO-904", "Does Not Work"},
                      {"LO-905", "Country Code"},
                      {"LO-906", "Opening Hours"},
                      {"LO-907", "Generic LocalBusiness"},
                      {"LO-908", "Not Shown on the Page"},
                      {"LO-909", "Not Indexable"},
                      {"LO-910", "Store Locator"},
                      {"LO-911", "Different From Its Markup"},
                      {"LO-912", "Across Pages"},
                      {"LO-913", "Google Business Profile"}};
const Table SEVERITY = {{"LO-900", "review"},   {"LO-901", "fail"},    {"LO-902", "review"},
                        {"LO-903", "fail"},     {"LO-904", "fail"},    {"LO-905", "review"},
                        {"LO-906", "review"},   {"LO-907", "review"},  {"LO-908", "review"},
                        {"LO-909", "review"},   {"LO-910", "review"},  {"LO-911", "optional"},
                        {"LO-912", "optional"}, {"LO-913", "optional"}};

namespace {

// Fills the group's facts in the page pass. A page whose facts cannot be
// read is left out (the checks count it as not checkable); the audit goes
// on.
class FactsVisitor : public PageVisitor {
 public:
  explicit FactsVisitor(std::shared_ptr<FactsMap> out) : out_(std::move(out)) {}
  void page(Crawl& c, const std::string& url) override {
    try {
      auto d = c.doc(url);
      if (d) out_->put(url, facts(c, url, *d));
    } catch (const std::exception&) {
    }
  }

 private:
  std::shared_ptr<FactsMap> out_;
};

}  // namespace

Results run(Crawl& c) {
  // Views of the crawl's own page texts (its set is sorted), not copies.
  auto pages = std::make_shared<Pages>(c.html().begin(), c.html().end());
  auto F = std::make_shared<FactsMap>(pages);
  auto visitor = std::make_shared<FactsVisitor>(F);
  visitor->set.share(c.page_set(c.html()));
  c.defer_or_run(visitor);
  // Filled by the first outcome resolved; an error leaves it empty, so the
  // next resolution runs the site stage again.
  auto memo = std::make_shared<std::map<std::string, Final>>();
  Results out;
  for (const auto& [id, phrase] : EXPECT) {
    store(out, id, c.later([&c, F, pages, memo, id = id]() -> Outcome {
      if (memo->empty()) *memo = after(c, *F, *pages);
      return memo->at(id);
    }));
  }
  return out;
}

namespace {
const Group kGroup{EXPECT, SEVERITY, run};
}

}  // namespace zelto::checks::local

ZELTO_CHECK_GROUP(zelto::checks::local::kGroup)
