#include "code_text.h"

#include <algorithm>
#include <string>

#include "core/text.h"
#include "walk.h"

namespace zelto::checks {

namespace {

bool signature_class(const xmlNode* n) {
  xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>("class"));
  if (value == nullptr) return false;
  std::string classes = reinterpret_cast<const char*>(value);
  xmlFree(value);
  for (const auto& word : split_whitespace(classes)) {
    if (word == "sig" || word.starts_with("sig-")) return true;
  }
  return false;
}

}  // namespace

bool code_markup(const xmlNode* n) {
  if (n == nullptr || n->type != XML_ELEMENT_NODE || n->name == nullptr) return false;
  std::string_view name(reinterpret_cast<const char*>(n->name));
  if (std::find(CODE_TAGS.begin(), CODE_TAGS.end(), name) != CODE_TAGS.end()) return true;
  return signature_class(n);
}

bool in_code_markup(const xmlNode* n) {
  for (; n != nullptr; n = n->parent) {
    if (code_markup(n)) return true;
  }
  return false;
}

bool in_foreign_content(const xmlNode* n) {
  for (const xmlNode* a = n->parent; a != nullptr; a = a->parent) {
    if (element_named(a, "svg") || element_named(a, "math")) return true;
  }
  return false;
}

}  // namespace zelto::checks
