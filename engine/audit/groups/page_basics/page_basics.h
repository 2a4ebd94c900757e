// The on-page basics group's private surface: the run's shared values,
// the wrappers its predicates share, and the predicate families, each in
// its own file.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::page_basics {

// Shared by every predicate of one run; lives as long as the outcomes.
struct Run {
  explicit Run(Crawl& crawl) : c(crawl) {}
  Crawl& c;
  std::chrono::year_month_day now{};
  int Y = 0;
};
using RunPtr = std::shared_ptr<const Run>;

// The basis texts several checks share.
extern const std::string UNSPACED_NOTE;
extern const std::string WORDS_NEED;
extern const std::string PROSE_NOTE;
extern const std::string RAW_OR_RENDERED;

// The stored field k of u ("title", "description", "h1"), trimmed, as a
// list of at most one text.
std::vector<std::string> stored_field(const Run& r, const std::string& u, const std::string& k);
// fn, but not checkable on a page of an import whose export does not hold
// the field `label` (it would read every page's field as empty).
DocPredicate held_field(RunPtr r, const char* label, DocPredicate fn);
// The answer of a page an import holds no HTML of: `missing` when the
// export holds the field `label` ("title", "meta description") and gives
// the page none, a pass when it gives one, not checkable when the export
// holds no such field (or the crawl is no import and kept no HTML).
Answer from_export(const Run& r, const std::string& u, const char* label, const char* missing);
std::vector<std::string> titles_of(const Run& r, const std::string& u, const Doc* d);
std::vector<std::string> descriptions_of(const Run& r, const std::string& u, const Doc* d);
std::vector<std::string> h1s_of(const Run& r, const std::string& u, const Doc* d);
// The rendered document of u when the crawl rendered it, else d.
const Doc* seen(const Run& r, const std::string& u, const Doc* d);
DocPredicate shown(RunPtr r, DocPredicate fn);
DocPredicate counted(RunPtr r, DocPredicate fn);
DocPredicate english(RunPtr r, DocPredicate fn);

// body_text of d and its word count, computed once per page visit and
// shared through the crawl context's page cache (d must be u's raw or
// rendered document).
// The measures are worked out on first use.
struct PageText {
  std::string text;
  std::size_t words = 0;
  bool unspaced();
  bool english();
  std::optional<double> flesch();

 private:
  std::optional<bool> unspaced_, english_;
  std::optional<std::optional<double>> flesch_;
};
PageText& page_text(Crawl& c, const std::string& u, const Doc& d, bool main_only);
// The same of main_prose(d): the main text without program text, which the
// word counts of long pages and the reading ease read.
PageText& page_prose(Crawl& c, const std::string& u, const Doc& d);
// Whether program text makes up more than half the words of d's main text
// (a source listing, an API page of signatures): no page of prose.
bool mostly_code(Crawl& c, const std::string& u, const Doc& d);

// titles(d), descs(d) and h1s(d), and the content values of the meta
// elements by name (as meta(d, name) gives them) and by property (as
// prop(d, property)), read once per page visit.
struct Heads {
  std::vector<std::string> titles, descs, h1s;
  std::vector<Node> h1, h2, img;  // the elements, in document order
  std::map<std::string, std::vector<std::string>> names, props;
  const std::vector<std::string>& meta(const std::string& name) const;
  const std::vector<std::string>& prop(const std::string& property) const;
};
const Heads& heads(Crawl& c, const std::string& u, const Doc& d);

// The predicates, by check id (those made by `run` itself are in group.cc).
// Titles, descriptions and text style:
DocPredicate no_title(RunPtr);         // ON-036
DocPredicate empty_title(RunPtr);      // ON-035
DocPredicate long_title(RunPtr);       // ON-037
DocPredicate short_title(RunPtr);      // ON-038
DocPredicate many_titles(RunPtr);      // ON-027
DocPredicate no_desc(RunPtr);          // ON-018
DocPredicate empty_desc(RunPtr);       // ON-017
DocPredicate long_desc(RunPtr);        // ON-019
DocPredicate short_desc(RunPtr);       // ON-020
DocPredicate many_descs(RunPtr);       // ON-025
DocPredicate same_title_desc(RunPtr);  // ON-034
DocPredicate emoji(RunPtr);            // ON-051
DocPredicate decor(RunPtr);            // CO-042
DocPredicate desc_repeats_h1(RunPtr);  // ON-054
// Headings and images:
DocPredicate no_h1(RunPtr);            // ON-004
DocPredicate nameless_h1(RunPtr);      // ON-003 (wrapped in shown)
DocPredicate long_h1(RunPtr);          // ON-001
DocPredicate short_h1(RunPtr);         // ON-002 (wrapped in counted)
DocPredicate first_not_title(RunPtr);  // ON-024
DocPredicate no_alt(RunPtr);           // ON-014
DocPredicate long_h2(RunPtr);          // ON-005
DocPredicate nameless_h2(RunPtr);      // ON-007
DocPredicate long_page_no_h2(RunPtr);  // ON-008 (wrapped in shown, counted)
DocPredicate long_alt(RunPtr);         // ON-013
DocPredicate alt_in_h1(RunPtr);        // ON-043
// Text volume and readability:
DocPredicate empty(RunPtr);                       // ON-012
DocPredicate low_content(RunPtr);                 // ON-016 (wrapped in shown, counted)
DocPredicate band(RunPtr, double lo, double hi);  // ON-031, ON-032 (wrapped in english)
DocPredicate ratio(RunPtr);                       // ON-049 (wrapped in counted)
DocPredicate very_long(RunPtr);                   // CO-037 (wrapped in shown, counted)
// Social cards:
DocPredicate og_req(RunPtr);   // ON-048
DocPredicate card(RunPtr);     // ON-050
DocPredicate og_long(RunPtr);  // ON-052
DocPredicate x_long(RunPtr);   // ON-053
DocPredicate og_url(RunPtr);   // ON-055
// Dated content:
DocPredicate past_year(RunPtr);  // ON-056
DocPredicate ended(RunPtr);      // ON-057

// Placeholder text (module functions).
std::vector<std::string> text_blocks(const Doc& d);
// whole: body_text(d, false) when the caller has it already.
std::string lorem_placeholder(const Doc& d, const std::string* whole = nullptr);
DocPredicate lorem(RunPtr);

// Dates: today (settable through ZELTO_TODAY for tests), the reader of the
// end dates of ON-057.
std::chrono::year_month_day today();
std::optional<std::chrono::year_month_day> parse(std::string_view t);

// Code-point helpers.
std::size_t length(std::string_view s);
std::string cut(std::string_view s, std::size_t n);
// n and the noun, in the singular for one: "1 word", "2 words".
std::string count_of(std::size_t n, std::string_view noun);
std::string collapse(std::string_view s);

}  // namespace zelto::checks::page_basics
