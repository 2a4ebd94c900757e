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

// The text nodes below el, each followed by a space, without going into
// (or reading at all, for el itself) the elements named in skip or, when
// prose is set, program text (which leaves one U+FFFC in its place), table
// cells, menu paths and in-page marks; then the white space collapsed.
template <std::size_t N>
std::string text_below(const xmlNode* el, const std::array<std::string_view, N>& skip,
                       bool prose = false) {
  auto skipped = [&](const xmlNode* n) {
    if (named_among(n, skip)) return true;
    return prose && n->type == XML_ELEMENT_NODE &&
           (code_markup(n) || named_among(n, kCells) || menu_markup(n) || page_mark(n));
  };
  std::string joined;
  if (skipped(el)) return joined;
  walk(
      el,
      [&](const xmlNode* n) {
        if (text_node(n)) {
          if (n->content != nullptr) joined += reinterpret_cast<const char*>(n->content);
          joined += ' ';
          return false;
        }
        if (n->type != XML_ELEMENT_NODE) return false;
        if (!skipped(n)) return true;
        if (prose && code_markup(n)) joined += " \uFFFC ";
        return false;
      },
      [](const xmlNode*) {});
  return collapse_whitespace(joined);
}

}  // namespace

namespace {

std::string main_text(const crawl::Doc& d, bool main_only, bool prose) {
  crawl::Node root = d.root();
  // As reading an empty page by query would: the caller learns the page
  // has no element at all.
  if (!root) throw crawl::XPathError("An XPath expression was evaluated on an empty node.");
  const Scopes s = scopes_of(reinterpret_cast<const xmlNode*>(d.raw()), main_only);
  if (main_only) {
    const xmlNode* main = s.main ? s.main : s.role ? s.role : s.articles == 1 ? s.article : nullptr;
    if (main != nullptr) return text_below(main, kNeverText, prose);
  }
  const xmlNode* body = s.body ? s.body : root.raw();
  return main_only ? text_below(body, kNotMain, prose) : text_below(body, kNeverText, prose);
}

}  // namespace

std::string body_text(const crawl::Doc& d, bool main_only) {
  return main_text(d, main_only, false);
}

std::string prose_text(const crawl::Doc& d) {
  return main_text(d, true, true);
}

}  // namespace zelto::checks
