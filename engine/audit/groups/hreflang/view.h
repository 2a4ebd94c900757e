// The site stage of the group: the views built once after the page pass
// (every page's annotations with its Link header entries, the annotated
// pages, who annotates each target, the URL states) and the builders that
// turn a page or target test into an outcome.
//
// Every test runs under a guard: a test that throws on one page or target
// makes that page or target not checkable for that id (logged once with
// the URL) and the other pages and ids go on.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>
#include "core/name_hash.h"

#include "audit/base/checks_base.h"
#include "facts.h"
#include "hreflang.h"

namespace zelto::checks::hreflang {

// A test's answer: "" passes; otherwise the evidence, with the finding's
// own level when the test sets one.
struct Ev {
  std::string text;
  std::string level;
  Ev() = default;
  Ev(std::string t) : text(std::move(t)) {}
  Ev(const char* t) : text(t) {}
  Ev(std::string t, std::string l) : text(std::move(t)), level(std::move(l)) {}
  explicit operator bool() const { return !text.empty(); }
};

using Test = std::function<Ev(const std::string& url)>;
using Pair = std::pair<std::string, std::string>;  // (level, text)

// One annotation naming a target: the annotating page by its place in
// View::have, the annotation by its place in that page's list.
struct Ref {
  std::uint32_t page;
  std::uint32_t entry;
};

// What the crawl knows of one URL, looked up once. A URL the crawl holds
// nothing of (no response, no annotations, no failure: a target stored and
// never fetched) has no record of its own: every such URL shares one,
// whose url is null, and what is worked out for it is kept by its text's
// number, a byte each.
struct Info {
  const std::string* url = nullptr;  // the URL itself, held by the view; null when shared
  const Response* resp = nullptr;
  const std::vector<Entry>* ann = nullptr;       // its annotations, when collected
  const std::vector<Info*>* at = nullptr;        // what is known of their targets; null until asked
  const std::vector<std::string>* xd = nullptr;  // its x-default targets; null until asked
  bool failed = false;
  signed char blocked = -1;  // internal and disallowed; -1 until asked
  signed char internal = -1;
  signed char noindex = -1;
  signed char locale_root = -1;  // its path is the root of a locale folder
};

// The findings of one check that the targets one page annotates may bring:
// past these, the page's flagged targets are counted, and the page gets one
// finding saying how many more there are (a page of ten thousand
// annotations of its own would otherwise keep ten thousand findings).
inline constexpr std::size_t FLAGS_PER_PAGE = 100;

inline constexpr std::string_view UNFETCHED =
    " (hreflang targets this crawl did not fetch: not checkable)";

struct View {
  // texts holds F's annotations' texts; the pages' Link header entries are
  // kept there too.
  View(Crawl& c, const FactsMap& F, EntryTexts& texts);

  Crawl& c;
  const FactsMap& F;
  EntryTexts& texts;
  const Responses& resp;
  const PageList& allhtml;  // the crawl context's own sets
  const PageList& idx;
  std::vector<std::string> have;
  // The annotations naming t, in the order of have and of each page's list.
  std::span<const Ref> incoming(std::string_view t) const;
  std::span<const Ref> incoming_of(std::uint32_t id) const {
    return {refs_.data() + in_at_[id], refs_.data() + in_at_[id + 1]};
  }
  const std::string& page_of(const Ref& r) const { return have[r.page]; }
  std::string_view code_of(const Ref& r) const { return (*have_lists_[r.page])[r.entry].code(); }
  // The distinct targets annotations name (not ""), as numbers of their
  // texts, in code-point order of the texts.
  std::vector<std::uint32_t> targets;
  // Whether the number names a target annotations name.
  bool is_target(std::uint32_t id) const {
    return id < in_at_.size() - 1 && in_at_[id] != in_at_[id + 1];
  }
  // The URLs the crawl could not fetch, with the reason it stored.
  NameMap<std::string> failures;
  std::string home;

  // The page's annotations: the collected list itself, or the list with the
  // page's Link header entries added; nullptr for a page whose annotations
  // were not collected (no HTML page, or no parsed document).
  const std::vector<Entry>* ann(const std::string& u) const;

  std::string canon(std::string_view u) const;
  std::optional<std::int64_t> status(std::string_view u) const;
  bool fetched(std::string_view u) const { return resp.count(u) > 0; }
  const std::vector<Entry>& entries(const std::string& u) const;
  // What the crawl knows of each annotation target of u, entry by entry.
  const std::vector<Info*>& infos(const std::string& u);
  Info& info(std::string_view u);
  bool blocked(Info& i, std::string_view t);
  bool internal(Info& i, std::string_view t);
  bool noindex(Info& i, std::string_view t);
  bool locale_root(Info& i, std::string_view t);
  // Does the page i list the URL of me as the target of one of its
  // annotations? me is a page of have.
  bool lists(Info& i, const Info& me);
  bool canonicalized(const std::string& u) const;
  bool failed(std::string_view u) const;
  bool unknown(const std::string& u);
  // Does page t list u as the target of one of its annotations?
  bool lists(const std::string& t, std::string_view u) const;
  // The sorted distinct x-default targets of the page.
  const std::vector<std::string>& xd(const std::string& u);
  const std::vector<std::string>& xd(Info& i);
  // code_problem(code), worked out once per distinct code.
  const std::optional<CodeProblem>& problem(std::string_view code);
  std::int64_t missing() const { return static_cast<std::int64_t>(allhtml.size() - collected_); }

  // The builders; id names the check in the log of a test that throws.
  Final per_page(const std::string& id, const Test& fn, const PageList* pages = nullptr,
                 std::string needs = "raw HTML + headers");
  // One finding per flagged target, FLAGS_PER_PAGE at most for the targets
  // of one annotating page (its first), the rest counted on that page. A
  // finding stands on the target and the pages annotating it (a count, on
  // the page and the targets counted).
  Final per_target(const std::string& id, const Test& fn, bool any,
                   std::string needs = "raw HTML + responses");
  // One finding per flagged annotating page, standing on the page and on
  // its targets the crawl read (with the pages a redirecting target leads
  // through).
  Final per_page_t(const std::string& id, const Test& fn,
                   std::string needs = "raw HTML + responses",
                   const std::function<bool(const std::string&)>& skip = {});
  Final pages_with_tree(const std::string& id, const Test& fn, std::string needs = "raw HTML");
  // n hreflang targets <label>, first <target> (<code>), over the fetched
  // targets of u meeting cond.
  std::string tgt(const std::string& u, const std::function<bool(Info&, std::string_view)>& cond,
                  std::string_view label);

 private:
  // The pages a finding on the annotating page u stands on: u, its
  // targets, and the pages a redirecting target leads through, those the
  // crawl read.
  std::vector<std::string> with_targets(const std::string& u);
  // The same of a finding on the target of text number k: the target and
  // the pages annotating it.
  std::vector<std::string> with_annotating(std::uint32_t k);
  // Runs fn for url under the guard; false when it threw.
  bool guarded(const std::string& id, const Test& fn, const std::string& url, Ev& ev);
  // Makes the k-th annotated page the last page looked up, sparing its
  // tests the lookup.
  void look_at(std::size_t k) {
    last_url_ = &have[k];
    last_entries_ = have_lists_[k];
    last_infos_url_ = &have[k];
    last_infos_ = have_infos_[k];
  }
  // Parallel to have: each page's annotations and what is known of their targets.
  std::vector<const std::vector<Entry>*> have_lists_;
  std::vector<const std::vector<Info*>*> have_infos_;
  // What a check works out of a URL with a record, or of the shared one
  // (by the number of the URL's text, two bits a kind), once.
  enum Kind { BLOCKED, INTERNAL, NOINDEX, LOCALE_ROOT_OF };
  template <typename Work>
  bool once(Info& i, std::string_view t, signed char Info::*field, Kind kind, Work work);
  // The records of the URLs the crawl holds something of.
  NameMap<Info> info_;
  Info shared_;                      // the record of every other URL
  std::vector<std::uint8_t> marks_;  // the shared record's answers, by text number
  // incoming: the annotations naming the text of number id are
  // refs_[in_at_[id] .. in_at_[id + 1]).
  std::vector<std::uint32_t> in_at_;
  std::vector<Ref> refs_;
  std::deque<std::vector<Entry>> own_;  // the lists with Link header entries
  // The pages with Link header entries, to their list in own_.
  NameMap<const std::vector<Entry>*> with_headers_;
  // Fills targets, in_at_ and refs_ from the lists of have.
  void index_targets();
  std::size_t collected_ = 0;  // HTML pages whose annotations were collected
  NameMap<std::vector<std::string>> xd_;
  // The last page looked up: a test asks for the same page several times.
  mutable const std::string* last_url_ = nullptr;
  mutable const std::vector<Entry>* last_entries_ = nullptr;
  const std::string* last_infos_url_ = nullptr;
  const std::vector<Info*>* last_infos_ = nullptr;
  NameMap<std::vector<Info*>> infos_;
  // Lists of more targets than this are searched sorted, in sorted_at_.
  static constexpr std::size_t kFewTargets = 16;
  std::unordered_map<const Info*, std::vector<const Info*>> sorted_at_;
  NameMap<std::optional<CodeProblem>> problems_;
};

// Findings from a list of (level, text) target problems: the roll-up level
// and "<n><phrase><the first two at that level>".
Ev summarise(const std::vector<Pair>& problems, std::string_view phrase);
// Same address up to scheme, port, user, "www.", case of host and path,
// trailing slashes and fragment.
bool same_form(std::string_view a, std::string_view b);

// The families of checks, each storing its outcomes into R.
void page_checks(View& v, std::map<std::string, Final>& R);
void target_checks(View& v, std::map<std::string, Final>& R);
void return_checks(View& v, std::map<std::string, Final>& R);

// Every id's outcome, built from the collected facts.
std::map<std::string, Final> after(Crawl& c, const FactsMap& F, EntryTexts& texts);

}  // namespace zelto::checks::hreflang
