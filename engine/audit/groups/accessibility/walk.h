// Walks of the element tree by its links, without recursion, whatever the
// depth.
#pragma once

#include <libxml/tree.h>

namespace zelto::checks::accessibility {

// Calls fn for top and every element below it, in document order.
template <typename Fn>
void each_below(const xmlNode* top, Fn&& fn) {
  const xmlNode* n = top;
  while (n != nullptr) {
    if (n->type == XML_ELEMENT_NODE) {
      fn(n);
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    while (n != top && n->next == nullptr) n = n->parent;
    if (n == top) break;
    n = n->next;
  }
}

// Calls fn for every element below top (top itself excluded), in document
// order, until fn answers true; answers whether it did.
template <typename Fn>
bool find_below(const xmlNode* top, Fn&& fn) {
  const xmlNode* n = top->children;
  while (n != nullptr && n != top) {
    if (n->type == XML_ELEMENT_NODE) {
      if (fn(n)) return true;
      if (n->children != nullptr) {
        n = n->children;
        continue;
      }
    }
    while (n != top && n->next == nullptr) n = n->parent;
    if (n == top) break;
    n = n->next;
  }
  return false;
}

// Calls fn for every element of the document in document order, those the
// parser left beside the top element (after </html>, say) included.
template <typename Fn>
void each_element(const xmlDoc* d, Fn&& fn) {
  if (d == nullptr) return;
  for (const xmlNode* top = d->children; top != nullptr; top = top->next) each_below(top, fn);
}

}  // namespace zelto::checks::accessibility
