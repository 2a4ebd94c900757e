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

}  // namespace zelto::crawl
