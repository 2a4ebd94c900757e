// The accessibility group's shared functions over one crawl: the document
// each check judges, the per-page caches, the pre-filter, the axe-core
// merge and the element counter. run() in group.cc builds the checks on
// them.
//
// Caches live in the crawl context's page_cache, which drop() empties after
// each page: one "a11y-page" entry (the page URL, the judged document held
// alive, its visibility index, the frequent element lists, the tag and
// attribute inventory) and one "a11y-axe" entry (the page's stored
// axe-core record). An entry made for another page or another document is
// replaced, never read: nothing is keyed by an address a later document
// could reuse. Documents that tree() did not choose for the page get
// fresh, uncached entries.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "audit/base/checks_base.h"
#include "model.h"

namespace zelto::checks::accessibility {

// A per-page judgment of the group: pass, evidence, review or not checkable.
using Judge = std::function<Answer(const std::string& u, const Doc& d)>;
using Cond = std::function<bool(Node e, const Doc& d)>;
using Selector = std::function<std::vector<Node>(const std::string& u, const Doc& d)>;
using LabelFn = std::function<std::string(const std::vector<Node>&)>;
using Label = std::variant<std::string, LabelFn>;

// One need of an XPath: ("tag", name) or ("attr", name); ("attr", "aria-*")
// stands for any attribute beginning with "aria-".
using Need = std::pair<std::string, std::string>;

// The page's stored axe-core results and the rules the audit ran.
struct AxeRecord {
  Json results = Json::object();
  std::set<std::string> ran;
  // The page's links as the browser showed them ({shown, unnamed}): null
  // for a page audited before the audit counted them.
  Json links = nullptr;
};

// The checks that take axe-core's stored verdict: check id -> rule id.
extern const std::map<std::string, std::string> MERGED;

// The needs of an XPath, or nullopt when it cannot be read (every page is
// then judged).
std::optional<std::vector<Need>> needs_of(std::string_view xpath);

// Made with std::make_shared: the judgments it returns keep it alive for as
// long as the deferred outcomes that hold them.
class Driver : public std::enable_shared_from_this<Driver> {
 public:
  explicit Driver(Crawl& c);

  static const std::string NEEDS;

  // The document the checks judge for u: rendered where the crawl rendered
  // it and the rendering parses, else the raw HTML.
  std::shared_ptr<const Doc> tree(const std::string& u);
  // The page runner: F over every HTML page in URL order; the basis is
  // NEEDS, followed by note in brackets when one is given.
  Outcome over_pages(Judge F, const std::string& note = "");
  // A check whose closure is not built: every page not checkable.
  Outcome not_yet(const std::string& what);

  std::shared_ptr<const Vis> V(const Doc& d);
  std::shared_ptr<const std::vector<Node>> els(const std::string& u, const Doc& d,
                                               const std::string& key, const std::string& xp);
  bool has(const std::string& u, const Doc& d, const std::vector<Need>& needs);
  // A check's own precomputation over the page that d is judged for, kept
  // under key with the page's entry; a document the page runner did not
  // choose gets a fresh, empty slot at each call.
  std::shared_ptr<std::any> slot(const Doc& d, const std::string& key);
  // On a page the reading limit cut, the elements still open at the cut,
  // which hold more than the parsed part shows (a link's text past it);
  // empty for a page read whole. Kept with the page's entry.
  std::shared_ptr<const std::unordered_set<const void*>> open_at_end(const std::string& u,
                                                                     const Doc& d);
  const AxeRecord& axe_of(const std::string& u);

  Judge by_axe(std::string rule, Judge markup, std::string css = "");
  // LI-004 on an audited page: the links the browser showed without a name
  // (a style sheet may hide a permalink or name it with ::before); markup
  // judges the other pages.
  Judge shown_links(Judge markup);
  Judge count(std::variant<std::string, Selector> xpath, Cond cond, Label label,
              bool hidden = false);
  Selector with_role(Words rs, std::string extra = "");

  std::string nm(Node e, const Doc& d, bool fc = true);
  bool noname(Node e, const Doc& d);
  bool aria_named(Node e, const Doc& d);

  Crawl& crawl() { return c_; }

 private:
  struct Page;
  // The cache entry of page u judged on d; held keeps d alive with it.
  std::shared_ptr<Page> page(const std::string& u, const Doc& d,
                             std::shared_ptr<const Doc> held = nullptr);

  Crawl& c_;
  std::size_t pages_ = 0;  // the number of HTML pages
};

}  // namespace zelto::checks::accessibility
