// What a check answers: a final outcome, or a deferred one the audit driver
// completes later.
//
//  - Final: (findings, pages judged, pages not checkable, needs, pages not
//    read). A finding is (URL, evidence[, severity]).
//  - Pending: a page visitor. While the crawl context defers page work, the
//    runners of this base (check_pages, needs_headers, Crawl::collect) read
//    no page: they hand back a Pending holding the URLs it wants and append
//    it to Crawl::pending. The driver calls page() once per wanted URL in
//    its single sorted page pass, then done() in the site stage.
//  - Later: fn() is called once in the site stage, with deferral off.
//
// done() is memoised: calling it twice gives the same outcome and runs the
// work once, so a check that wraps another check's Pending (after(), say)
// and the driver can both ask.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "page_list.h"

namespace zelto::checks {

class Crawl;
class Pending;
struct Later;

struct Finding {
  std::string url;
  std::string evidence;
  std::optional<std::string> severity;  // the finding's own level, e.g. "review"
  bool operator==(const Finding&) const = default;
};

// A page of its scope a check did not read, and why (the reasons and the
// url "" of the check as a whole are the check library's, reads.h): kept
// beside its findings, so that no reader takes the page as judged clean.
struct Unread {
  // The reasons the checks give (the library's reader knows each).
  static constexpr const char* UNREADABLE = "unreadable";  // no stored or parsable page
  static constexpr const char* EVIDENCE = "evidence";      // its other pages not all fetched
  static constexpr const char* SOURCE = "source";          // a source's `part` failed for it
  static constexpr const char* ONLY = "only";              // url "": it read its "read" pages alone
  static constexpr const char* READ = "read";
  std::string url;
  std::string reason;
  std::string part;  // "<source>.<part>" that failed, "" for none
  bool operator==(const Unread&) const = default;
};

struct Final {
  std::vector<Finding> findings;
  std::int64_t judged = 0;
  std::int64_t not_checkable = 0;
  std::string needs;           // the basis: what the check rests on / needs
  std::vector<Unread> unread;  // the pages of its scope it did not read
  // What the findings of a check that judges a page by other pages stand
  // on, named where they are made: `named` says every finding stands on
  // its own page and on the pages of each group that holds it (a duplicate
  // group, a family), and on nothing else; a check that did not name them
  // stands on every page of the crawl.
  bool named = false;
  std::vector<std::vector<std::string>> groups;
  bool operator==(const Final&) const = default;
};

using Outcome = std::variant<Final, std::shared_ptr<Pending>, std::shared_ptr<Later>>;

// Check id to outcome, in the order the ids were first stored.
using Results = std::vector<std::pair<std::string, Outcome>>;

// The URLs a visitor wants: a sorted page list that visitors over the same
// pages share (a group registers dozens of checks over its page list),
// copied only when one of them adds a URL.
class PageSet {
 public:
  using Set = PageList;
  std::size_t count(const std::string& url) const { return set_ ? set_->count(url) : 0; }
  std::size_t size() const { return set_ ? set_->size() : 0; }
  bool empty() const { return size() == 0; }
  Set::const_iterator begin() const { return set_ ? set_->begin() : none().begin(); }
  Set::const_iterator end() const { return set_ ? set_->end() : none().end(); }
  template <typename It>
  void insert(It first, It last) {
    std::vector<std::string> all(begin(), end());
    all.insert(all.end(), first, last);
    auto table = set_ ? set_->table() : nullptr;
    set_ = std::make_shared<const Set>(PageList::of(std::move(table), all.begin(), all.end()));
  }
  void share(std::shared_ptr<const Set> set) { set_ = std::move(set); }
  const std::shared_ptr<const Set>& shared() const { return set_; }

 private:
  static const Set& none() {
    static const Set empty;
    return empty;
  }
  std::shared_ptr<const Set> set_;
};

// Something the page pass visits: the URLs it wants and what it does with
// each. Every Pending is one; Crawl::collect adds plain visitors too.
class PageVisitor {
 public:
  virtual ~PageVisitor() = default;
  virtual void page(Crawl& c, const std::string& url) = 0;
  PageSet set;
};

class Pending : public PageVisitor {
 public:
  // The outcome once every wanted page was seen; the first call computes
  // it, later calls give the same value.
  Outcome done();
  // done() for the last holder of this Pending, which lets it go right
  // after: the outcome is moved out rather than copied, and later calls
  // compute it again.
  Outcome take();
  // What the check rests on, named before the page pass ("" when unknown);
  // the driver shows it when done() fails.
  virtual std::string basis() const { return ""; }

 protected:
  virtual Outcome finish() = 0;

 private:
  std::optional<Outcome> done_;
};

struct Later {
  std::function<Outcome()> fn;
  std::string basis;  // what the check rests on, when known before fn runs
};

// A Later outcome of fn (basis: what the check rests on, when known).
Outcome later(std::function<Outcome()> fn, std::string basis = "");

// Follows Pending.done() and Later.fn() until a final outcome is reached.
Final resolve(Outcome o);

// Stores o under id: a new id is appended, a known id keeps its place and
// takes the new outcome.
void store(Results& r, const std::string& id, Outcome o);
const Outcome* find(const Results& r, const std::string& id);

// The state word of a check run:
//   findings > 0                      -> "found"
//   judged = 0 and not checkable > 0  -> "cant"  (not run)
//   judged = 0                        -> "na"    (not applicable)
//   not checkable > 0                 -> "partial"
//   otherwise                         -> "clean"
std::string state_of(std::int64_t findings, std::int64_t judged, std::int64_t not_checkable);
std::string state_of(const std::vector<Finding>& findings, std::int64_t judged,
                     std::int64_t not_checkable);

// True when a check was left unjudged for want of rendered pages: it did not
// run ("cant"), what it rests on names rendering, and the crawl rendered no
// page. A check that rendering did reach but still could not judge stays
// an ordinary "cant".
bool blocked_by_rendering(std::string_view state, std::string_view needs, std::int64_t rendered);

}  // namespace zelto::checks
