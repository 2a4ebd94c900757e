// body_text: the text of a page's main content. The element it reads is
// found in one walk over the page (the first <main>, else the first element
// whose role is "main", else the only <article>, else the first <body>),
// and its text nodes are joined straight into one text before the white
// space is collapsed.
#include <algorithm>
#include <array>
#include <cstring>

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

// The text nodes below el, each followed by a space, without going into
// (or reading at all, for el itself) the elements named in skip; then the
// white space collapsed.
template <std::size_t N>
std::string text_below(const xmlNode* el, const std::array<std::string_view, N>& skip) {
  auto skipped = [&](const xmlNode* n) {
    return std::any_of(skip.begin(), skip.end(),
                       [&](std::string_view name) { return element_named(n, name); });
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
        return n->type == XML_ELEMENT_NODE && !skipped(n);
      },
      [](const xmlNode*) {});
  return collapse_whitespace(joined);
}

}  // namespace

std::string body_text(const crawl::Doc& d, bool main_only) {
  crawl::Node root = d.root();
  // As reading an empty page by query would: the caller learns the page
  // has no element at all.
  if (!root) throw crawl::XPathError("An XPath expression was evaluated on an empty node.");
  const Scopes s = scopes_of(reinterpret_cast<const xmlNode*>(d.raw()), main_only);
  if (main_only) {
    const xmlNode* main = s.main ? s.main : s.role ? s.role : s.articles == 1 ? s.article : nullptr;
    if (main != nullptr) return text_below(main, kNeverText);
  }
  const xmlNode* body = s.body ? s.body : root.raw();
  return main_only ? text_below(body, kNotMain) : text_below(body, kNeverText);
}

}  // namespace zelto::checks
