// Small reads of libxml2's tree that every walk of the conversion shares:
// the child nodes of an element as an element tree knows them (elements,
// comments and processing instructions; text is the text and tails of
// those), and the tag of an element without a copy.
#pragma once

#include <libxml/tree.h>

#include <string_view>

namespace zelto::markdown {

inline bool is_text_node(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

inline bool is_element(const xmlNode* n) {
  return n != nullptr && n->type == XML_ELEMENT_NODE;
}

// The tag of an element, "" for any other node.
inline std::string_view tag_of(const xmlNode* n) {
  return is_element(n) && n->name ? std::string_view(reinterpret_cast<const char*>(n->name))
                                  : std::string_view();
}

// Calls fn for each child node of el that is not text, in document order.
template <typename Fn>
void each_child(const xmlNode* el, Fn fn) {
  for (xmlNode* c = el->children; c != nullptr;) {
    xmlNode* next = c->next;  // fn may detach c
    if (!is_text_node(c)) fn(c);
    c = next;
  }
}

}  // namespace zelto::markdown
