// The reading group's 20 site-level checks: policies and decisions about the
// whole site rather than one page. site() runs once per audit, after the
// page pass, over values computed once at its start (the frame), and gives
// one outcome per id of SITE_IDS.
//
// The user writes the decisions by hand into decisions.json beside the
// crawl; it is read afresh on every audit. A decision of another shape than
// its check expects, or a file that exists and cannot be read, makes only
// the checks that read that value not checkable, with a sentence naming the
// file, the key and the form expected; every other check is still judged.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/json.h"
#include "reading.h"

namespace zelto::robots {
class Robots;
}

namespace zelto::checks::reading {

// The decisions file as the site checks read it: the decision map, and a
// sentence when the file exists but gives no usable map (it cannot be
// opened, or holds JSON that is not one object).
struct Decisions {
  std::string path;  // the file's path, for the sentences
  Json map = Json::object();
  std::string problem;

  bool has(const std::string& key) const { return problem.empty() && map.contains(key); }
  const Json& at(const std::string& key) const { return map.at(key); }
};
Decisions read_decisions(Crawl& c);

// A dated decision judged against a review cycle and the crawl date: nothing
// when current, else what is wrong ("nothing recorded", ...).
std::optional<std::string> review_state(const Json& value, std::int64_t cycle_days,
                                        const std::string& today);
// "review_cycle_days" read as the review cycle (365 unless a whole number).
std::int64_t review_cycle(const Json& decisions);
// The distinct pages linking to a page with a followed link (not itself):
// counted once for the pages of a list (URL order, the crawl's own texts)
// and kept by position; another page's count is asked of the store.
class UniqueInlinks {
 public:
  UniqueInlinks(Crawl& c, const std::vector<const std::string*>& pages);
  std::int64_t at(std::size_t position) const { return counts_[position]; }
  std::int64_t of(const std::string& u) const;

 private:
  std::size_t position(std::string_view u) const;
  Crawl& c_;
  const std::vector<const std::string*>& pages_;
  std::vector<std::int64_t> counts_;
};
// A robots.txt text as group name -> its sorted rule lines.
std::map<std::string, std::vector<std::string>> robots_groups(const std::string& t);

// The page facts of the page pass, in URL order (pages without a record
// are left out).
struct FactsView {
  const std::vector<const std::string*>& order;
  const std::vector<PageRecord>& records;
  template <class F>
  void each(F&& f) const {
    for (std::size_t k = 0; k < order.size(); ++k)
      if (records[k]) f(*order[k], *records[k]);
  }
  std::size_t size() const;
  const PageFacts* find(const std::string& u) const;
};

// The values every site check shares, computed once before the first.
struct Frame {
  Crawl& c;
  const FactsView& V;
  std::string start;              // the start page
  std::string robots;             // the robots.txt address of the start host
  std::vector<std::string> keys;  // the key pages in URL order
  Decisions d;
  std::string today;  // the crawl date
  std::int64_t cycle = 365;
  std::map<std::string, Final> out;
  const robots::Robots* live = nullptr;  // built after TE-048
};

Final not_written(const std::string& what);
// Not checkable: the decision under key is not of the form expected (or the
// file cannot be read), said in a full sentence.
Final bad_decision(const Frame& f, const std::string& key, const std::string& expected);
// The outcome of a check whose decision under key cannot be read: the
// file's problem, or not written (missing says what to write); nothing when
// the decision is there to judge.
std::optional<Final> unread_decision(const Frame& f, const std::string& key,
                                     const std::string& missing);
// The text form of a decision value as the messages write it.
std::string plain(const Json& v);
bool empty_value(const Json& v);
// The first n characters (code points) of s, with no mark.
std::string cut(const std::string& s, std::size_t n);

std::map<std::string, Final> site(Crawl& c, reader::Reader* rd, const std::string& who,
                                  const std::set<std::string>& keys, const FactsView& V);

// The page's stored robots meta followed by its X-Robots-Tag values, joined
// with spaces and lower-cased.
std::string directive_text(Crawl& c, const std::string& u);

// True when the URL's percent-decoded path ends in an About page's name.
bool is_about(const std::string& url);

// The checks, in the order site() runs them.
void co_001(Frame& f);
void dated_decisions(Frame& f);  // CO-010, CO-033
void co_025(Frame& f);
void te_044(Frame& f);
void te_046(Frame& f);
void in_117(Frame& f);
void te_048(Frame& f);
void ai_policies(Frame& f);  // TE-003B, TE-009B
void li_018_co_040(Frame& f);
void in_086(Frame& f);
void in_113(Frame& f);
void te_002(Frame& f);
void te_003(Frame& f);
void te_007(Frame& f);
void te_018(Frame& f);
void te_030(Frame& f);
void co_031(Frame& f);

// The axe-core rules of the in-browser audit that are no WCAG A or AA
// rules, with the reason, as the pinned axe-core tags them.
extern const std::vector<std::pair<std::string, std::string>> AXE_NOT_AA;
// The audit's rule list without those rules, in the audit's order.
std::vector<std::string> wcag_rules();

}  // namespace zelto::checks::reading
