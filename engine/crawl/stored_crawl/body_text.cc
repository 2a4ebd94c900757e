// body_text: the text of a page's main content. The element it reads is
// found in one walk over the page (the first <main>, else the first element
// whose role is "main", else the only <article>, else the first <body>),
// and its text nodes are joined straight into one text before the white
// space is collapsed.
#include <algorithm>
#include <array>
#include <cstring>

#include "code_text.h"
#include "core/text.h"
#include "helpers.h"
#include "walk.h"

namespace zelto::checks {

namespace {

constexpr std::array<std::string_view, 5> kNeverText = {"script", "style", "noscript", "template",
                                                        "svg"};
constexpr std::array<std::string_view, 9> kNotMain = {
    "script", "style", "noscript", "template", "svg", "nav", "header", "footer", "aside"};

// True when the element has the attribute role whose value is exactly "main".
bool role_main(const xmlNode* n) {
  for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
    if (a->name == nullptr || std::strcmp(reinterpret_cast<const char*>(a->name), "role") != 0)
      continue;
    auto value = crawl::Node(const_cast<xmlNode*>(n)).attr("role");
    return value && *value == "main";
  }
  return false;
}

// The elements body_text may read, each the first of its kind in document order.
struct Scopes {
  const xmlNode* main = nullptr;
  const xmlNode* role = nullptr;
  const xmlNode* article = nullptr;
  int articles = 0;
  const xmlNode* body = nullptr;
};

Scopes scopes_of(const xmlNode* top, bool main_only) {
  Scopes s;
  walk(
      top,
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return false;
        if (main_only) {
          if (s.main == nullptr && element_named(n, "main")) s.main = n;
          if (s.role == nullptr && n->properties != nullptr && role_main(n)) s.role = n;
          if (element_named(n, "article") && s.articles++ == 0) s.article = n;
        }
        if (s.body == nullptr && element_named(n, "body")) s.body = n;
        return true;
      },
      [](const xmlNode*) {});
  return s;
}

// Table cells, where symbols stand for values (a function's result, yes
// and no), and the menu paths of documentation generators (Sphinx's
// span.menuselection, DocBook's guimenu), where an arrow leads from one
// menu to the next.
constexpr std::array<std::string_view, 2> kCells = {"td", "th"};
constexpr std::array<std::string_view, 5> kMenuClasses = {"menuselection", "guimenu", "guisubmenu",
                                                          "guimenuitem", "guilabel"};

bool menu_markup(const xmlNode* n) {
  auto cls = crawl::Node(const_cast<xmlNode*>(n)).attr("class");
  if (!cls) return false;
  for (const auto& word : split_whitespace(*cls)) {
    if (std::find(kMenuClasses.begin(), kMenuClasses.end(), word) != kMenuClasses.end())
      return true;
  }
  return false;
}

// The parts of a class word that set a formula (Pandoc's span.math,
// KaTeX's span.katex, MathJax's, Wikipedia's "mwe-math-element"), where an
// arrow is notation ("a → b").
constexpr std::array<std::string_view, 6> kFormulaParts = {"math",    "katex",    "mathjax",
                                                           "formula", "equation", "arithmatex"};

// A formula: MathML, or an element whose class word sets one.
bool formula_markup(const xmlNode* n) {
  if (element_named(n, "math")) return true;
  auto cls = crawl::Node(const_cast<xmlNode*>(n)).attr("class");
  if (!cls) return false;
  for (const auto& word : split_whitespace(*cls)) {
    for (const auto& part : class_word_parts(word)) {
      if (std::find(kFormulaParts.begin(), kFormulaParts.end(), part) != kFormulaParts.end())
        return true;
    }
  }
  return false;
}

// A link within the page whose whole text is one or two characters, less
// any digits: a footnote's way back ("↩", "↩2"), a permalink ("¶", "#"),
// a mark to follow, not a word or symbol of the prose.
bool page_mark(const xmlNode* n) {
  if (!element_named(n, "a")) return false;
  crawl::Node a(const_cast<xmlNode*>(n));
  auto href = a.attr("href");
  if (!href || !strip(*href).starts_with("#")) return false;
  // Numbered marks count as the mark: "↩12" is a footnote's twelfth way back.
  std::string t;
  for (char ch : strip(a.text_content()))
    if (ch < '0' || ch > '9') t += ch;
  return !t.empty() && code_points(t) <= 2;
}

template <std::size_t N>
bool named_among(const xmlNode* n, const std::array<std::string_view, N>& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view name) { return element_named(n, name); });
}

// Where prose_text parts its text: blocks, and links and buttons, whose
// words end where they end ("Older posts →" is a link's own).
constexpr std::array<std::string_view, 2> kControls = {"a", "button"};
constexpr std::array<std::string_view, 27> kParts = {
    "p",          "li",      "div",     "h1",      "h2",      "h3",     "h4",
    "h5",         "h6",      "dt",      "dd",      "ul",      "ol",     "dl",
    "table",      "tr",      "br",      "hr",      "button",  "a",      "blockquote",
    "figcaption", "section", "article", "address", "caption", "summary"};

// An element whose class says it holds a signature: a class word with the
// part "signature" (a Ruby reference's h3.signature and
// span.summary_signature). Its words, a method's name and the type it
// returns, are notation set among the prose.
bool signature_markup(const xmlNode* n) {
  if (n->type != XML_ELEMENT_NODE || n->properties == nullptr) return false;
  auto cls = crawl::Node(const_cast<xmlNode*>(n)).attr("class");
  if (!cls) return false;
  for (const auto& word : split_whitespace(*cls)) {
    const auto parts = class_word_parts(word);
    if (std::find(parts.begin(), parts.end(), "signature") != parts.end()) return true;
  }
  return false;
}

// How much of the text below an element is read: all of it, all but
// program text, or the prose a visitor reads as sentences.
enum class Reading { all, no_code, prose };

// What stands where a part of the text begins or ends: a blank, or in
// prose a line's end, or for a link or a button the mark of its start or
// end (helpers.h), its words still one run with the line's.
char part_mark(const xmlNode* n, bool prose, char control) {
  if (!prose) return ' ';
  return named_among(n, kControls) ? control : '\n';
}

std::string collapse_parts(const std::string& joined) {
  std::string out;
  std::size_t at = 0;
  while (at <= joined.size()) {
    std::size_t end = joined.find('\n', at);
    if (end == std::string::npos) end = joined.size();
    std::string part = collapse_whitespace(std::string_view(joined).substr(at, end - at));
    if (!part.empty()) out += (out.empty() ? "" : "\n") + part;
    at = end + 1;
  }
  return out;
}

// The text nodes below el, each followed by a space, without going into
// (or reading at all, for el itself) the elements named in skip; unless all
// is read, program text leaves one U+FFFC in its place, with the letters
// written against it; prose leaves out table cells, menu paths, formulas
// and in-page marks too, and is parted into lines (kParts) alone: a line
// break of the page's source is a blank, as a browser shows it, with
// PROSE_SOURCE_BREAK in it; then the white space collapsed.
template <std::size_t N>
std::string text_below(const xmlNode* el, const std::array<std::string_view, N>& skip,
                       Reading reading = Reading::all) {
  const bool prose = reading == Reading::prose;
  auto skipped = [&](const xmlNode* n) {
    if (named_among(n, skip)) return true;
    if (reading == Reading::all || n->type != XML_ELEMENT_NODE) return false;
    return code_markup(n) || (prose && (named_among(n, kCells) || menu_markup(n) || page_mark(n) ||
                                        formula_markup(n)));
  };
  std::string joined;
  if (skipped(el)) return joined;
  bool any_code = false;
  // Whether the last space written is the one after a text node, which
  // stands for no space of the page.
  bool text_space = false;
  walk(
      el,
      [&](const xmlNode* n) {
        if (text_node(n)) {
          if (n->content != nullptr) {
            if (prose) {
              for (const char* at = reinterpret_cast<const char*>(n->content); *at; ++at) {
                if (*at == '\n') {
                  joined += {' ', PROSE_SOURCE_BREAK, ' '};
                } else {
                  joined += *at == '\r' ? ' ' : *at;
                }
              }
            } else {
              joined += reinterpret_cast<const char*>(n->content);
            }
          }
          joined += ' ';
          text_space = true;
          return false;
        }
        if (n->type != XML_ELEMENT_NODE) return false;
        if (!skipped(n)) {
          // A block's words never run on into the next one's.
          if (reading != Reading::all && named_among(n, kParts))
            joined += part_mark(n, prose, PROSE_LINK_START);
          if (prose && signature_markup(n)) joined += PROSE_SIGNATURE_START;
          text_space = false;
          return true;
        }
        if (reading != Reading::all && code_markup(n)) {
          if (named_among(n, kParts)) {
            joined += prose ? '\n' : ' ';
          } else if (text_space) {
            joined.pop_back();
          }
          joined += "\uFFFC";
          any_code = true;
        }
        text_space = false;
        return false;
      },
      [&](const xmlNode* n) {
        if (prose && signature_markup(n) && !skipped(n)) joined += PROSE_SIGNATURE_END;
        if (reading != Reading::all && n->type == XML_ELEMENT_NODE && named_among(n, kParts)) {
          joined += part_mark(n, prose, PROSE_LINK_END);
          text_space = false;
        }
      });
  // A word's letters written against program text belong to it.
  if (any_code) joined = unglue_code(joined, " \uFFFC ");
  return prose ? collapse_parts(joined) : collapse_whitespace(joined);
}

}  // namespace

namespace {

std::string main_text(const crawl::Doc& d, bool main_only, Reading reading) {
  crawl::Node root = d.root();
  // As reading an empty page by query would: the caller learns the page
  // has no element at all.
  if (!root) throw crawl::XPathError("An XPath expression was evaluated on an empty node.");
  const Scopes s = scopes_of(reinterpret_cast<const xmlNode*>(d.raw()), main_only);
  if (main_only) {
    const xmlNode* main = s.main ? s.main : s.role ? s.role : s.articles == 1 ? s.article : nullptr;
    if (main != nullptr) return text_below(main, kNeverText, reading);
  }
  const xmlNode* body = s.body ? s.body : root.raw();
  return main_only ? text_below(body, kNotMain, reading) : text_below(body, kNeverText, reading);
}

}  // namespace

std::string body_text(const crawl::Doc& d, bool main_only) {
  return main_text(d, main_only, Reading::all);
}

std::string main_prose(const crawl::Doc& d) {
  return main_text(d, true, Reading::no_code);
}

bool mostly_program_text(std::size_t prose_words, std::size_t main_words) {
  return 2 * prose_words < main_words;
}

std::string prose_text(const crawl::Doc& d) {
  return main_text(d, true, Reading::prose);
}

}  // namespace zelto::checks
