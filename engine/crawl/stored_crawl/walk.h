// One pass over a parsed page's tree, for readers that gather several
// things at once instead of asking one XPath query each.
//
//   walk(doc, [&](const xmlNode* n) { ...; return descend; },
//             [&](const xmlNode* n) { ... });
//
// enter(n) sees every node below the document in document order (elements,
// text, comments…); returning true goes down into an element's children.
// leave(n) follows each node entered, after its children. The walk keeps no
// recursion, so a deeply nested page cannot exhaust the stack.
#pragma once

#include <libxml/tree.h>

#include <string_view>

#include "crawl/crawler/crawler.h"
#include "crawl/crawler/html/libxml_tree.h"

namespace zelto::checks {

// True when n is an element named name (lower case, as parsed).
inline bool element_named(const xmlNode* n, std::string_view name) {
  return n->type == XML_ELEMENT_NODE && n->name != nullptr &&
         name == reinterpret_cast<const char*>(n->name);
}

// True when n is a text or CDATA node (what XPath's text() selects).
inline bool text_node(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

template <typename Enter, typename Leave>
void walk(const xmlNode* top, Enter&& enter, Leave&& leave) {
  crawl::walk_nodes(const_cast<xmlNode*>(top), enter, leave);
}

template <typename Enter, typename Leave>
void walk(const crawl::Doc& d, Enter&& enter, Leave&& leave) {
  if (d.raw() != nullptr) walk(reinterpret_cast<const xmlNode*>(d.raw()), enter, leave);
}

// The same walk over elements only, for readers that need no text:
//   each_element_below(top, fn)  top (when an element) and every element below it
//   find_element_below(top, fn)  the elements below top until fn answers true
//   each_element(doc, fn)        every element of the document, those the parser
//                                left beside the root element (after </html>) too
template <typename Fn>
void each_element_below(const xmlNode* top, Fn&& fn) {
  if (top == nullptr || top->type != XML_ELEMENT_NODE) return;
  fn(top);
  walk(
      top,
      [&](const xmlNode* n) {
        if (n->type != XML_ELEMENT_NODE) return false;
        fn(n);
        return true;
      },
      [](const xmlNode*) {});
}

template <typename Fn>
bool find_element_below(const xmlNode* top, Fn&& fn) {
  bool found = false;
  walk(
      top,
      [&](const xmlNode* n) {
        if (found || n->type != XML_ELEMENT_NODE) return false;
        found = fn(n);
        return !found;
      },
      [](const xmlNode*) {});
  return found;
}

template <typename Fn>
void each_element(const xmlDoc* d, Fn&& fn) {
  if (d == nullptr) return;
  for (const xmlNode* top = d->children; top != nullptr; top = top->next) {
    each_element_below(top, fn);
  }
}

template <typename Fn>
void each_element(const crawl::Doc& d, Fn&& fn) {
  each_element(reinterpret_cast<const xmlDoc*>(d.raw()), fn);
}

}  // namespace zelto::checks
