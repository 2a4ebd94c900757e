// Placeholder text: lorem ipsum filler in the visible text blocks of a
// page, outside program text (code_text.h). A block is the text between two block boundaries
// (LOREM_BLOCK); the phrase counts when a filler word follows it or when it stands alone in its
// block.
#include <libxml/tree.h>

#include <set>

#include "page_basics.h"

namespace zelto::checks::page_basics {

namespace {

const Regex LOREM(R"(lorem\s+ipsum)", Regex::IGNORECASE);
const Regex LOREM_ON(
    R"(\W*(?:dolor|sit|amet|consectetur|adipiscing|elit)\b|\s+is\s+simply\s+dummy\b)",
    Regex::IGNORECASE);
const Regex WORD_CHAR(R"(\w)");
const std::set<std::string> LOREM_SKIP = {"script", "style", "noscript", "template", "svg"};
const std::set<std::string> LOREM_BLOCK = {
    "address", "article", "aside",  "blockquote", "body",    "br",      "button",   "caption",
    "dd",      "details", "dialog", "div",        "dl",      "dt",      "fieldset", "figcaption",
    "figure",  "footer",  "form",   "h1",         "h2",      "h3",      "h4",       "h5",
    "h6",      "header",  "hr",     "label",      "legend",  "li",      "main",     "nav",
    "ol",      "option",  "p",      "pre",        "section", "summary", "table",    "tbody",
    "td",      "tfoot",   "th",     "thead",      "tr",      "ul",      "a"};

struct Walk {
  std::vector<std::string> buffer;
  std::vector<std::string> out;

  void flush() {
    std::string joined;
    for (const auto& p : buffer) joined += p + " ";
    buffer.clear();
    std::string block = collapse(joined);
    if (!block.empty()) out.push_back(std::move(block));
  }

  // Children in order: text goes to the buffer (an element's own text and
  // the tails of its children), elements are visited, the rest skipped.
  void children(xmlNode* n) {
    for (xmlNode* k = n->children; k; k = k->next) {
      if (k->type == XML_TEXT_NODE || k->type == XML_CDATA_SECTION_NODE) {
        if (k->content && *k->content) buffer.emplace_back(reinterpret_cast<char*>(k->content));
      } else if (k->type == XML_ELEMENT_NODE) {
        visit(k);
      }
    }
  }

  void visit(xmlNode* n) {
    std::string name = n->name ? reinterpret_cast<const char*>(n->name) : "";
    // A string library's example strings are program text, not filler.
    if (LOREM_SKIP.count(name) || code_markup(n)) return;
    bool block = LOREM_BLOCK.count(name) > 0;
    if (block) flush();
    children(n);
    if (block) flush();
  }
};

}  // namespace

std::vector<std::string> text_blocks(const Doc& d) {
  auto bodies = d.root().xpath("//body");
  Node start = bodies.empty() ? d.root() : bodies.front();
  Walk w;
  if (start) w.visit(start.raw());
  w.flush();
  return w.out;
}

std::string lorem_placeholder(const Doc& d, const std::string* whole) {
  if (!LOREM.test(whole ? *whole : body_text(d, false))) return "";
  for (const auto& block : text_blocks(d)) {
    for (const auto& m : LOREM.finditer(block)) {
      std::string rest = block.substr(m.end());
      bool filler =
          LOREM_ON.match(rest).has_value() || !WORD_CHAR.test(block.substr(0, m.start()) + rest);
      if (!filler) continue;
      std::string from = block.substr(m.start());
      std::string snippet = cut(from, 80);
      return length(from) > 80 ? snippet + "..." : snippet;
    }
  }
  return "";
}

DocPredicate lorem(RunPtr r) {
  return [r](const std::string& u, const Doc* d) -> Answer {
    std::string s = lorem_placeholder(*d, &page_text(r->c, u, *d, false).text);
    if (s.empty()) return {};
    return "lorem ipsum in the page text: \"" + s + "\"";
  };
}

}  // namespace zelto::checks::page_basics
