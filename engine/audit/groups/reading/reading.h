// The reading group: 53 page checks and 20 site checks that judge what pages
// say and how they present it. Most page checks put a question about a page
// to the AI reader (zelto_reader); "rule" checks are decided by code.
//
// run() creates the audit's one reader, registers the page collector `facts`
// and answers every id of EXPECT with a deferred outcome; the first one
// resolved runs `results` once, asking the reader one question per chosen
// page (check after check, an "AI review: " line flushed before each), and
// every other id reads the same memo. A failed computation keeps its error
// and raises it for every id, without asking the model again.
//
// The page pickers of the content, media and markup checks are in pick.h;
// the every-page pickers (p_quality, p_audience) are here; the site-level
// checks are in site.h.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audit/base/checks_base.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "core/regex.h"

namespace zelto::reader {
class Reader;
}

namespace zelto::checks::reading {

inline constexpr std::size_t CANDIDATES = 25;
inline constexpr std::size_t FAMILIES = 10;
inline constexpr std::size_t KEYS = 5;
inline constexpr std::size_t EXCERPT = 2500;

// (reason, excerpt), or nullopt: the page is not picked.
using Picked = std::optional<std::pair<std::string, std::string>>;
using Picker = Picked (*)(Crawl& c, const std::string& u, const Doc& d);

struct Spec {
  std::string cid;
  std::string label;
  std::string kind;    // "ai" or "rule"
  std::string picker;  // the picker's name; "" for none
  std::string q;
  bool sample;
};

extern const std::vector<Spec> SPECS;
extern const std::vector<std::pair<std::string, std::string>> SITE_IDS;  // id, phrase
extern const std::set<std::string> EVERY_PAGE;                           // picker names
extern const std::map<std::string, std::string> KIND;
extern const std::map<std::string, std::string> NOT_READ;
extern const std::set<std::string> FEATURES;
extern const std::set<std::string> PER_PAGE_TYPES;
extern const std::string ASK;
extern const Json SCHEMA;
extern const Table EXPECT;
extern const Table SEVERITY;
extern int LONG;  // the long-page threshold in words, set by each run

// Word lists and patterns (compiled once, at load).
extern const Regex HYPE, ACRONYM, QUESTION, STEPS, LEGAL, AFFILIATE, CLOAK, VISUAL, PAYWALL,
    TAG_MANAGER, TRACKERS, VISIBLE_DATE, VERSION, AI_MARK, AI_WORDS, DATED;
extern const std::set<std::string> COMMON, SHOUTED, ARTICLE_TYPES, BING_TOKENS;
extern const std::string MONTH, DATE, LABEL;
extern const std::map<std::string, std::string> NOT_AA, BING_ONLY;

// The pickers built so far, by name.
Picker picker_of(const std::string& name);
Picked p_quality(Crawl& c, const std::string& u, const Doc& d);
Picked p_audience(Crawl& c, const std::string& u, const Doc& d);

// Text operations.
std::string head(const std::string& s, std::size_t n);
std::string clip(const std::string& s, std::size_t n = EXCERPT);
bool said(const Json& a, const std::string& k);
std::string quoted(const Json& a, const std::string& excerpt);
std::string unread(const std::string& cid);
int long_words(const Json& decisions);  // "long_words" read as the run does

// Page helpers.
Node main_el(const Doc& d);
bool has_main(const Doc& d);
bool in_chrome(const Node& el);
// The JSON-LD objects of a page: its parsed blocks, kept here, and every
// object in them at any depth, each the parsed object itself (an object
// nested in another stands on its own and stays inside its parent). A
// block that does not parse, or nests past kJsonMaxDepth, is skipped.
class JsonLd {
 public:
  class iterator {
   public:
    explicit iterator(std::vector<const Json*>::const_iterator at) : at_(at) {}
    const Json& operator*() const { return **at_; }
    iterator& operator++() { return ++at_, *this; }
    bool operator!=(const iterator& other) const { return at_ != other.at_; }

   private:
    std::vector<const Json*>::const_iterator at_;
  };

  explicit JsonLd(std::vector<Json> blocks);
  JsonLd(const JsonLd&) = delete;
  JsonLd& operator=(const JsonLd&) = delete;
  iterator begin() const { return iterator(objects_.begin()); }
  iterator end() const { return iterator(objects_.end()); }
  bool empty() const { return objects_.empty(); }
  std::size_t size() const { return objects_.size(); }

 private:
  std::vector<Json> blocks_;
  std::vector<const Json*> objects_;
};
JsonLd jsonld(const Doc& d);
// head(json_text(list), n) of these objects as one JSON list, writing no
// more of them than the first n characters need.
std::string json_head(const std::vector<const Json*>& list, std::size_t n);
std::set<std::string> types(const Doc& d);
bool is_article(const Doc& d);
bool is_article(const Doc& d, const std::set<std::string>& kinds);  // kinds: types(d)
std::size_t count_words(const std::string& t);
std::string crawl_date(Crawl& c);

// One candidate of an AI check: (inlinks, URL, picked).
struct Candidate {
  std::int64_t inlinks;
  std::string url;
  std::pair<std::string, std::string> hit;
  bool operator>(const Candidate& o) const {
    return inlinks != o.inlinks ? inlinks > o.inlinks : url > o.url;
  }
};

struct WordFacts {
  std::uint32_t words = 0;
  bool has_h2 = false;
  bool article = false;
  bool present = false;  // the page is indexable and was parsed
  bool listing = false;  // mostly program text: a source listing, no page of prose
  // H3 to H5 headings and API entries' terms (entry_term) of the main
  // content, counted up to kSections: a page set in sections of these, or
  // a reference of documented names, is sectioned without an H2.
  std::uint8_t subheads = 0;
};
inline constexpr std::uint8_t kSections = 2;

// What facts() keeps of a page: its rule hits (key -> (evidence, "")), its
// page family, its schema-markup features and its hreflang codes.
struct PageFacts {
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> hits;
  std::string family;
  std::vector<std::string> features;
  std::vector<std::string> hreflang;
  const std::pair<std::string, std::string>* hit(const std::string& key) const;
};
// Records are shared: most pages have no hit and no hreflang, and pages of
// one family with the same features share one record.
using PageRecord = std::shared_ptr<const PageFacts>;

// The order of pages by links: most inbound links first, then URL.
std::pair<std::int64_t, std::string> rank_of(Crawl& c, const std::string& u);

struct State {
  Crawl* c = nullptr;
  std::shared_ptr<reader::Reader> rd;
  std::string who;
  // The HTML pages in URL order (the crawl context's own strings), and per
  // page its word facts and the pages linking to it from their main text.
  std::vector<const std::string*> order;
  std::vector<WordFacts> wc;
  std::vector<std::int32_t> body_in;
  std::set<std::string> keys;
  std::set<std::string> fam_seen;
  std::map<std::string, std::string> fam_first;
  std::map<std::string, std::vector<Candidate>> best;  // min-heaps
  std::map<std::string, std::size_t> found;
  std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> samples;
  std::vector<std::string> versioned;
  std::map<std::string, PageRecord> plain;  // shared records, by family and features
  // The page records of the page pass, by position in order; null for a
  // page the pass did not record (no document, or its collector failed).
  std::vector<PageRecord> V;
  std::size_t collected = 0;          // pages with a record
  std::map<std::string, Final> memo;  // each id's outcome until it is handed over
  bool made = false;                  // memo was made
  std::set<std::string> taken;        // the ids handed over from it
  std::exception_ptr failed;          // the computation's error, kept and raised again

  // The position of u in order, or order.size() when it is no HTML page.
  std::size_t index_of(const std::string& u) const;
};

PageRecord facts(State& s, const std::string& u, const Doc& d);
std::map<std::string, Final>& results(State& s);
// The outcome of one id. The first id resolved after the shared work failed
// raises its error; every later id is not checkable with that error named.
Outcome outcome_of(State& s, const std::string& id);

}  // namespace zelto::checks::reading
