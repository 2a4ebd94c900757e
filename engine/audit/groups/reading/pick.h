// What the page pickers share: the text forms their reasons and excerpts
// write (quoted literals, bracket lists, JSON text, counted nouns), XPath
// with the EXSLT re:test function, the small CSS selector subset of
// speakable markup, the page's language and its sections.
//
// Every picker takes (c, u, d) and returns nothing or a pair of texts:
// (reason, excerpt) for "ai" rows, (evidence, "") for "rule" rows (the rule
// pickers of pre elements and numbered steps give an excerpt the run drops).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reading.h"

namespace zelto::checks::reading {

// Limits on XPath taken from a page (speakable markup): longer expressions
// and those that need more steps than the limit are unreadable.
inline constexpr std::size_t XPATH_CHARS = 2000;
inline constexpr unsigned long XPATH_OPS = 1'000'000;

// The quoted literal of a text: single quotes (double when the text holds a
// single quote and no double quote), backslash escapes for what does not
// print, as Python's repr writes a str.
std::string quote(std::string_view s);
inline std::string quote(const std::string& s) {
  return quote(std::string_view(s));
}
inline std::string quote(const char* s) {
  return quote(std::string_view(s));
}
// quote(*s), or the bare word None.
std::string quote(const std::optional<std::string>& s);
// "[a, b]" of quoted items (None for an absent one).
std::string bracket(const std::vector<std::optional<std::string>>& items);
// JSON on one line, ", " and ": " separators, non-ASCII as \u escapes.
std::string json_text(const Json& v);
// n and the noun, with an "s" when n is 2 or more.
std::string counted(std::size_t n, const std::string& noun);
// Length of s in code points.
std::size_t chars_of(std::string_view s);

// The page's visible text, body_text of the check base. While a PageTexts
// lives (the page pass judging one page with every picker), each form is
// made once for its document and shared; otherwise it is made at each call.
std::string page_text(const Doc& d, bool main_only = true);
class PageTexts {
 public:
  explicit PageTexts(const Doc& d);
  ~PageTexts();
  PageTexts(const PageTexts&) = delete;
  PageTexts& operator=(const PageTexts&) = delete;

 private:
  void* prev_;  // the scope this one hides, restored when it ends
};

// main_el of the document, made once while a PageTexts lives.
Node page_main(const Doc& d);

// XPath from a node with the prefix re bound to EXSLT's regular expressions
// (re:test(value, pattern, flags)); the node-set in document order. Throws
// crawl::XPathError for an expression that does not compile, does not give
// a node-set, or needs more than ops steps (0: no limit).
std::vector<Node> xpath_re(const Node& from, std::string_view expr, unsigned long ops = 0);
// Any XPath result as a truth value: a non-empty node-set, a non-zero
// number, a non-empty text, true. Throws as xpath_re does.
bool xpath_any(const Node& from, std::string_view expr, unsigned long ops = 0);

// A simple CSS selector (type, classes, ids, descendant combinator) as an
// XPath query, or nullopt for anything outside that subset.
std::optional<std::string> css_xpath(std::string_view sel);
// A pixel length of a width or height attribute ("48", "48px", " 48 "), or
// nullopt when the value is no plain number of pixels.
std::optional<double> px_value(const std::optional<std::string>& v);
// The digits of a width attribute read as a number; 100 when absent or
// holding no digit.
long long digit_width(const std::optional<std::string>& v);

// The page's declared language, trimmed and lower case, or "".
std::string lang_of(const Doc& d);
// Whether the page counts as English text.
bool english(const Doc& d);
// (heading text, section text) of the main content, in document order.
std::vector<std::pair<std::string, std::string>> sections(const Doc& d);
// The number of lines of t laid out in columns by runs of blanks.
std::size_t column_lines(std::string_view t);
// media_items and icon_svg: media that may hold facts outside the text,
// and whether an svg element is an icon rather than a picture.
std::vector<Node> media_items(const Doc& d);
bool icon_svg(const Node& e);

// The candidates of the outdated-versions check, made from the pages the
// page pass noted as versioned (s.versioned): those with a newer sibling.
void version_candidates(State& s);

// The pickers beyond the every-page ones, by name; nullptr when none.
Picker built_picker(const std::string& name);

Picked p_steps(Crawl& c, const std::string& u, const Doc& d);
Picked p_howto(Crawl& c, const std::string& u, const Doc& d);
Picked p_answer_late(Crawl& c, const std::string& u, const Doc& d);
Picked p_thin(Crawl& c, const std::string& u, const Doc& d);
Picked p_video(Crawl& c, const std::string& u, const Doc& d);
Picked p_video_only(Crawl& c, const std::string& u, const Doc& d);
Picked p_custom_control(Crawl& c, const std::string& u, const Doc& d);
Picked p_pre(Crawl& c, const std::string& u, const Doc& d);
Picked p_hidden_states(Crawl& c, const std::string& u, const Doc& d);
Picked p_css_bg(Crawl& c, const std::string& u, const Doc& d);
Picked p_geo(Crawl& c, const std::string& u, const Doc& d);
Picked p_semantic_key(Crawl& c, const std::string& u, const Doc& d);
Picked p_alt_missing(Crawl& c, const std::string& u, const Doc& d);
Picked p_img_alt_empty(Crawl& c, const std::string& u, const Doc& d);
Picked p_multimodal(Crawl& c, const std::string& u, const Doc& d);
Picked p_audio(Crawl& c, const std::string& u, const Doc& d);
Picked p_speakable(Crawl& c, const std::string& u, const Doc& d);
Picked p_table_caption(Crawl& c, const std::string& u, const Doc& d);
Picked p_semantic(Crawl& c, const std::string& u, const Doc& d);
Picked p_hidden(Crawl& c, const std::string& u, const Doc& d);
std::optional<std::pair<std::string, long long>> version_key(const std::string& title);
Picked p_trouble(Crawl& c, const std::string& u, const Doc& d);
Picked p_explain(Crawl& c, const std::string& u, const Doc& d);
Picked p_walls(Crawl& c, const std::string& u, const Doc& d);
Picked p_definition(Crawl& c, const std::string& u, const Doc& d);
Picked p_comparison(Crawl& c, const std::string& u, const Doc& d);
Picked p_byline(Crawl& c, const std::string& u, const Doc& d);
Picked p_hype(Crawl& c, const std::string& u, const Doc& d);
Picked p_acronyms(Crawl& c, const std::string& u, const Doc& d);
Picked p_versions(Crawl& c, const std::string& u, const Doc& d);
Picked p_long_tldr(Crawl& c, const std::string& u, const Doc& d);
Picked p_paywall(Crawl& c, const std::string& u, const Doc& d);
Picked p_ai_use(Crawl& c, const std::string& u, const Doc& d);
Picked p_chart(Crawl& c, const std::string& u, const Doc& d);
Picked p_info_media(Crawl& c, const std::string& u, const Doc& d);
std::pair<std::vector<std::string>, std::vector<std::string>> dates_of(const Doc& d);
Picked p_dates(Crawl& c, const std::string& u, const Doc& d);
Picked p_dated_article(Crawl& c, const std::string& u, const Doc& d);
Picked p_faq(Crawl& c, const std::string& u, const Doc& d);
Picked p_qa(Crawl& c, const std::string& u, const Doc& d);
Picked p_question_heads(Crawl& c, const std::string& u, const Doc& d);
Picked p_repeat(Crawl& c, const std::string& u, const Doc& d);
Picked p_numbers(Crawl& c, const std::string& u, const Doc& d);
Picked p_pronoun(Crawl& c, const std::string& u, const Doc& d);
// Search Console queries: the index of the query-page rows is made once per
// crawl context; forget_queries drops it when an audit starts.
void forget_queries(Crawl& c);
Picked p_queries(Crawl& c, const std::string& u, const Doc& d);
Picked p_rel_links(Crawl& c, const std::string& u, const Doc& d);
Picked p_aria_current(Crawl& c, const std::string& u, const Doc& d);

}  // namespace zelto::checks::reading
