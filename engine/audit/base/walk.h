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

#include "crawl/crawler/html/document.h"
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

}  // namespace zelto::checks
