// Page and URL helpers the check groups share.
//
// Definitions of behaviours the groups name without fixing:
//  - normalize(href, base): the crawl's normal form (that of its page URLs),
//    "" when no crawlable address results; applied to its own result it
//    changes nothing.
//  - page_number(url): the number of a paginated URL form matched by
//    PAGINATED (/page/N, ?page=N, ?p=N, ?pg=N, ?paged=N, /pN), 0 when the
//    URL is not paginated.
//  - words(s): runs of letters, digits and marks (Unicode), with inner
//    apostrophes and hyphens kept ("don't", "e-mail" are one word each).
//  - body_text(d, main_only = true): the text of the main content: the
//    first <main>, else the first element with role="main", else the only
//    <article>, else the <body> without nav, header, footer and aside;
//    script, style, noscript, template and svg are never text. With
//    main_only false, the whole body (still without script and the like).
//    Pieces are joined with one space and runs of white space collapsed.
//  - SEO_TAG(tag, attrs): title, base, link rel=canonical/alternate/
//    next/prev/amphtml, meta name=robots/googlebot/description/viewport,
//    meta http-equiv, meta charset, script type=application/ld+json.
//  - robots_metas(d): content of meta elements named robots or googlebot.
//  - lang_ok(value): a well-formed BCP 47 language tag (RFC 5646 syntax)
//    whose language is 2 or 3 letters (no language of 4 to 8 letters is
//    registered, so "english" is refused); private-use tags ("x-klingon")
//    and the grandfathered "i-" forms pass.
//  - evidence(entry): the browser audit's axe-core entries read as one
//    text; shared by the accessibility merge and the browser group.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/regex.h"
#include "crawl/crawler/crawler.h"
#include "scan.h"

namespace zelto::checks {

// A stored body parsed as HTML in the encoding given (Crawl::encoding).
using crawl::parse_html;

std::string normalize(std::string_view href, std::string_view base = {});

// normalize(href, base) for the many references of one page (the crawl's
// BaseResolver), "" for a reference that gives no address.
class Resolver {
 public:
  explicit Resolver(std::string base) : resolve_(std::move(base)) {}
  std::string operator()(std::string_view href) const { return resolve_(href).value_or(""); }
  const std::string& base() const { return resolve_.base(); }

 private:
  crawl::BaseResolver resolve_;
};

// The base of page url whose first <base> element with a non-blank href
// holds href (Crawl::base_of): href resolved against the page, the page
// itself when that gives no address.
std::string base_from(const std::string& url, std::string_view href);
std::string path_of(std::string_view url);
bool is_https(std::string_view url);
extern const Regex PAGINATED;
std::int64_t page_number(std::string_view url);

// XPath of the document's title elements (the first title of the head is
// the page's): HTML ones only, never the title of an SVG icon or of MathML.
extern const std::string_view TITLE;

std::string text(const crawl::Node& el);
std::vector<std::string> words(std::string_view s);
// The same words as views into s.
std::vector<std::string_view> word_views(std::string_view s);
// words(s).size(), without making the list.
std::size_t word_count(std::string_view s);
std::string body_text(const crawl::Doc& d, bool main_only = true);
// The main content's text as body_text reads it, without program text
// (code_text.h): each piece of it stands as one U+FFFC between blanks,
// with the letters written against it ("<code>Mul</code>tipliable" is one
// U+FFFC), which words() never reads as a word. What a page says in its
// own sentences, which the word counts and reading ease measure.
std::string main_prose(const crawl::Doc& d);
// Under this many words of main text a page is thin, and never a long one.
constexpr std::size_t THIN_PAGE_WORDS = 200;
// Whether program text makes up more than half the words of a page's main
// text, of which prose_words are main_prose's (a source listing, an API
// page of signatures): no page of prose, whose length is not judged.
bool mostly_program_text(std::size_t prose_words, std::size_t main_words);
// main_prose without table cells, menu paths, formulas and links within
// the page whose whole text is a mark of one or two characters (a
// footnote's "↩"): the prose a visitor reads as sentences, one line ("\n")
// for each run of text between block boundaries. Within a line, a link's
// or a button's words stand between PROSE_LINK_START and PROSE_LINK_END:
// "Older posts →" is a link's own, while the arrow of "<a>Settings</a> →
// <a>Privacy</a>" stands between two links; a line break of the page's
// source is a blank around PROSE_SOURCE_BREAK ("local ←→ \x04 remote"),
// which a browser shows as a blank and a writer may end a term with
// ("title → name" on a line of its own); the words of an element whose
// class names a signature stand between PROSE_SIGNATURE_START and
// PROSE_SIGNATURE_END ("#save! ⇒ void" of a Ruby reference).
std::string prose_text(const crawl::Doc& d);
inline constexpr char PROSE_LINK_START = '\x02';
inline constexpr char PROSE_LINK_END = '\x03';
inline constexpr char PROSE_SOURCE_BREAK = '\x04';
inline constexpr char PROSE_SIGNATURE_START = '\x05';
inline constexpr char PROSE_SIGNATURE_END = '\x06';

std::vector<std::string> canon_raw(const crawl::Doc& d);
std::vector<std::string> robots_metas(const crawl::Doc& d);
std::set<std::string> robots_directives(std::string_view value);
std::vector<std::string> titles(const crawl::Doc& d);
std::vector<std::string> descs(const crawl::Doc& d);
// The text of a heading element without its permalink and its invisible
// characters (crawl::heading_words): the anchor a documentation generator
// puts beside the words, linking to the heading itself, which a reader
// never reads as part of the heading. White space runs are one blank.
std::string heading_text(const crawl::Node& h);
std::vector<std::string> h1s(const crawl::Doc& d);
std::vector<std::string> meta(const crawl::Doc& d, std::string_view name);
std::vector<std::string> prop(const crawl::Doc& d, std::string_view property);

// Element tests over a tag and its attributes (scan events).
bool is_canonical(const std::string& tag, const Attrs& a);
bool is_robots_meta(const std::string& tag, const Attrs& a);
bool is_desc(const std::string& tag, const Attrs& a);
bool is_title(const std::string& tag, const Attrs& a);
bool is_hreflang(const std::string& tag, const Attrs& a);
bool SEO_TAG(const std::string& tag, const Attrs& a);

bool lang_ok(std::string_view value);

// The evidence text of one stored axe-core entry of a browser audit
// ({"n": count, "items": [text, ...]}): "2 elements: a; b", with "(first N
// of M shown)" when the entry kept fewer texts than it counted.
std::string evidence(const Json& entry);

// The ISO 639-1 two-letter language codes, lower case (membership only).
extern const std::set<std::string> ISO639_1;

}  // namespace zelto::checks
