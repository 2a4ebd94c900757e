// The main text of a page as the language checks read it.
#include <libxml/tree.h>

#include <set>

#include "checks/language/language.h"

namespace zelto::checks::language {

namespace {

const std::set<std::string> BLOCKS = {"p",  "li", "h1", "h2",         "h3",         "h4", "h5",
                                      "h6", "td", "th", "blockquote", "figcaption", "dd", "dt"};
const std::set<std::string> SKIP = {"nav",   "header",   "footer",   "aside", "script",
                                    "style", "noscript", "template", "svg"};

bool has_block_inside(const xmlNode* n) {
  for (const xmlNode* k = n->children; k; k = k->next) {
    if (k->type != XML_ELEMENT_NODE) continue;
    if (BLOCKS.count(reinterpret_cast<const char*>(k->name)) || has_block_inside(k)) return true;
  }
  return false;
}

}  // namespace

std::string blocks(const Doc* d) {
  if (!d || !d->root()) return "";
  auto bodies = d->root().xpath("(//body)[1]");
  if (bodies.empty()) return "";
  std::string out;
  bool first = true;
  for (const auto& el : bodies.front().iter()) {
    if (!el.is_element() || !BLOCKS.count(el.tag())) continue;
    bool skipped = false;
    for (const auto& a : el.ancestors()) {
      if (a.is_element() && SKIP.count(a.tag())) {
        skipped = true;
        break;
      }
    }
    if (skipped || has_block_inside(el.raw())) continue;
    std::string t = text(el);
    if (t.empty()) continue;
    out += (first ? "" : "\n") + t;
    first = false;
  }
  return out;
}

}  // namespace zelto::checks::language
