// Presence (RI-001) and validity (RI-002) of a page's structured data.
#include <algorithm>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "schema_markup.h"

namespace zelto::checks::schema_markup {

namespace {

constexpr std::size_t kEvidenceLength = 200;

// A null blocks makes it parse d itself. A block that failed to parse still counts as data, so
// such a page is left to errors() and not reported as having none.
bool has_data(const Doc& d, const Blocks* blocks) {
  // A JSON-LD block is enough; only a page without one is walked for
  // microdata and RDFa types.
  Blocks own;
  if (!blocks) {
    own = jsonld(d);
    blocks = &own;
  }
  if (!blocks->empty()) return true;
  return !types(d, false, blocks).empty();
}

}  // namespace

// The rendered page is asked for only when the raw document has nothing.
Answer none(Crawl& c, const std::string& u, const Doc& d, const Blocks& b) {
  if (has_data(d, &b)) return {};
  auto r = c.rendered_here(u);
  // The blocks in b belong to the raw document, so null is passed to have the rendered one parsed
  // afresh.
  if (r && has_data(*r, nullptr)) return {};
  return std::string("no structured data (JSON-LD, microdata or RDFa)") +
         (r ? " after rendering" : "");
}

Answer errors(const Doc& d, const Blocks& blocks) {
  std::vector<std::string> errs;
  bool soft = false;
  for (const auto& b : blocks) {
    // There is no continue here: a leniently parsed value still goes through the checks below.
    if (b.note == CONTROL) {
      soft = true;
    } else if (!b.note.empty()) {
      errs.push_back(b.note);
      continue;
    }
    // A value is present here, since the blocks without one carry a NOT_PARSED note and were
    // skipped above.
    const Json& v = *b.value;
    auto item = [&](const Json& it) {
      if (!it.is_object()) {
        errs.push_back("JSON-LD top level is not an object");
        return;
      }
      if (!it.contains("@context")) errs.push_back("JSON-LD object without @context");
      // A wrapper with an @graph needs no @type of its own.
      if (!it.contains("@type") && !it.contains("@graph"))
        errs.push_back("JSON-LD object without @type");
    };
    if (v.is_array()) {
      for (const auto& it : v) item(it);
    } else {
      item(v);
    }
    all_nodes(v, [&](const Json& n) {
      const Json* t = member(n, "@type");
      // An absent @type passes here, but an explicit null is reported.
      if (t && !t->is_string() && !t->is_array()) errs.push_back("@type is not text");
      return true;
    });
  }
  if (d.root()) {
    // The ids itemscope elements refer to, and the itemprop elements outside
    // any itemscope (themselves included), in one walk.
    std::set<std::string> refd;
    // Judged after the walk, because an itemref may come later in the document than the element it
    // refers to.
    std::vector<Node> stray;
    int scoped = 0;  // enclosing elements (this one included) with an itemscope
    walk(
        d,
        [&](const xmlNode* n) {
          if (n->type != XML_ELEMENT_NODE) return false;
          const Node el(const_cast<xmlNode*>(n));
          if (el.has_attr("itemscope")) {
            ++scoped;
            if (auto v = el.attr("itemref")) {
              for (const auto& t : split_whitespace(*v)) refd.insert(t);
            }
          }
          // Runs after the increment, so an element with both itemscope and itemprop is not stray.
          if (scoped == 0 && el.has_attr("itemprop")) stray.push_back(el);
          return true;
        },
        [&](const xmlNode* n) {
          if (n->type == XML_ELEMENT_NODE && Node(const_cast<xmlNode*>(n)).has_attr("itemscope"))
            --scoped;
        });
    for (const auto& el : stray) {
      bool referenced = false;
      // Starts at the element itself and climbs, because an itemref to an ancestor's id also
      // covers the properties inside that ancestor.
      for (Node n = el; n && n.is_element(); n = n.parent()) {
        std::string id = n.get("id");
        if (!id.empty() && refd.count(id)) {
          referenced = true;
          break;
        }
      }
      if (!referenced)
        errs.push_back("microdata itemprop=" + el.get("itemprop") + " outside any itemscope");
    }
  }
  if (!errs.empty()) {
    // Repeats are dropped before joining, in order of first appearance, so one mistake made on
    // many elements does not use up the evidence length.
    std::vector<std::string> distinct;
    for (const auto& e : errs) {
      if (std::find(distinct.begin(), distinct.end(), e) == distinct.end()) distinct.push_back(e);
    }
    std::string joined;
    for (const auto& e : distinct) joined += (joined.empty() ? "" : "; ") + e;
    return cut_code_points(joined, kEvidenceLength);
  }
  // Reached only without harder errors, which would otherwise hide the control character note.
  if (soft) return Answer::review(CONTROL);
  return {};
}

}  // namespace zelto::checks::schema_markup
