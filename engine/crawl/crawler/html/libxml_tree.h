// Helpers for the readers that go over libxml2's tree of a page directly,
// node by node, rather than through Node: the walks that visit every node
// of a page and cannot afford a string made for each.
#pragma once

#include <libxml/tree.h>

#include <cstring>
#include <string_view>

namespace zelto::crawl {

// Whether a libxml2 name (of an element or attribute) is name: the first
// byte is tried before the rest, as most names differ there.
inline bool name_is(const xmlChar* got, std::string_view name) {
  const char* text = reinterpret_cast<const char*>(got);
  return text[0] == name[0] && std::strncmp(text, name.data(), name.size()) == 0 &&
         text[name.size()] == '\0';
}

// An element or attribute of no namespace called name, as XPath's name test
// (and @name) selects it in an HTML page.
inline bool named(const xmlNode* n, std::string_view name) {
  return n->ns == nullptr && name_is(n->name, name);
}

// A node holding text: a text node or a CDATA section.
inline bool is_text_node(const xmlNode* n) {
  return n != nullptr && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE);
}

// A libxml2 text as a view; empty for none.
inline std::string_view view_of(const xmlChar* text) {
  return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// Every node below top in document order, without recursion (deep pages
// must not exhaust the stack):
//   enter(n)  sees every node, an element before its children; returning
//             true goes down into an element's children
//   leave(n)  follows each node, after its children
template <typename Enter, typename Leave>
void walk_nodes(xmlNode* top, Enter&& enter, Leave&& leave) {
  xmlNode* n = top->children;
  while (n != nullptr) {
    if (enter(n) && n->type == XML_ELEMENT_NODE && n->children != nullptr) {
      n = n->children;
      continue;
    }
    leave(n);
    while (n->next == nullptr) {
      n = n->parent;
      if (n == nullptr || n == top) return;
      leave(n);
    }
    n = n->next;
  }
}

// The same walk for a visitor told of each node and of each step into an
// element's children and back out of them:
//   visitor.node(n)   every node, an element before its children
//   visitor.enter(e)  the walk goes into the children of e
//   visitor.leave(e)  and comes back out of them
// Several readers of a page share one walk, so its nodes are read once.
template <typename Visitor>
void walk_tree(xmlNode* top, Visitor& visitor) {
  auto has_children = [](const xmlNode* n) {
    return n->type == XML_ELEMENT_NODE && n->children != nullptr;
  };
  walk_nodes(
      top,
      [&](xmlNode* n) {
        visitor.node(n);
        if (!has_children(n)) return false;
        visitor.enter(n);
        return true;
      },
      [&](const xmlNode* n) {
        if (has_children(n)) visitor.leave(n);
      });
}

}  // namespace zelto::crawl
