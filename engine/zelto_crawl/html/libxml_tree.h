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

// Every node below top in document order, without recursion (deep pages
// must not exhaust the stack). The visitor is told of each node and of each
// step into an element's children and back out of them:
//   visitor.node(n)   every node, an element before its children
//   visitor.enter(e)  the walk goes into the children of e
//   visitor.leave(e)  and comes back out of them
// Several readers of a page share one walk, so its nodes are read once.
template <typename Visitor>
void walk_tree(xmlNode* top, Visitor& visitor) {
  xmlNode* n = top->children;
  while (n != nullptr) {
    visitor.node(n);
    if (n->type == XML_ELEMENT_NODE && n->children != nullptr) {
      visitor.enter(n);
      n = n->children;
      continue;
    }
    while (n->next == nullptr) {
      n = n->parent;
      if (n == nullptr || n == top) return;
      visitor.leave(n);
    }
    n = n->next;
  }
}

}  // namespace zelto::crawl
