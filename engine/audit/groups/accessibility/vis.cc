// The visibility index: what is hidden from assistive technology, not
// rendered, or never page content, and the id, label and owner maps. The
// three element selections it starts from are gathered in one walk of the
// tree (the same elements, in document order, as the XPath queries
// //details[not(@open)], //template | //noscript | //dialog |
// //*[@hidden or @inert or @style or @aria-hidden] and //*[@id] |
// //label[@for] | //*[@aria-owns] select), which costs a fraction of three
// queries.
#include <libxml/tree.h>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "model.h"

namespace zelto::checks::accessibility {

namespace {

// Puts e and every element below it into each of the sets, walking the
// tree by its links: no recursion, whatever the depth.
void mark(Node e, std::initializer_list<Vis::Set*> sets) {
  each_element_below(e.raw(), [&](const xmlNode* n) {
    for (Vis::Set* s : sets) s->insert(n);
  });
}

bool not_rendered(Node e) {
  std::string t = e.tag();
  if (t == "template" || t == "noscript") return true;
  if (e.has_attr("hidden") || e.has_attr("inert")) return true;
  if (t == "dialog" && !e.has_attr("open")) return true;
  return HIDE_STYLE.search(e.get("style")).has_value();
}

}  // namespace

namespace {

bool has(const xmlNode* n, const char* name) {
  return xmlHasProp(const_cast<xmlNode*>(n), BAD_CAST name) != nullptr;
}

bool named(const xmlNode* n, const char* tag) {
  return xmlStrEqual(n->name, BAD_CAST tag) != 0;
}

// The elements of the three selections the index is built from, each in
// document order, gathered in one walk of the tree: closed details; the
// markers (template, noscript, dialog and elements with hidden, inert,
// style or aria-hidden); the references (elements with id, labels with
// for, elements with aria-owns).
struct Selections {
  std::vector<Node> details, markers, refs;
};

Selections select(const Doc& d) {
  Selections s;
  each_element(d.raw(), [&](const xmlNode* n) {
    Node e(const_cast<xmlNode*>(n));
    if (named(n, "details") && !has(n, "open")) s.details.push_back(e);
    if (named(n, "template") || named(n, "noscript") || named(n, "dialog") || has(n, "hidden") ||
        has(n, "inert") || has(n, "style") || has(n, "aria-hidden")) {
      s.markers.push_back(e);
    }
    if (has(n, "id") || (named(n, "label") && has(n, "for")) || has(n, "aria-owns")) {
      s.refs.push_back(e);
    }
  });
  return s;
}

}  // namespace

Vis::Vis(const Doc& d) : top(d.root()) {
  if (!d.root()) return;
  Selections s = select(d);
  for (Node det : s.details) {
    Node kept;
    for (Node ch : det.children()) {
      if (ch.tag() == "summary") {
        kept = ch;
        break;
      }
    }
    for (Node ch : det.children()) {
      if (ch == kept) continue;
      mark(ch, {&hid, &gone});
    }
  }
  for (Node e : s.markers) {
    if (not_rendered(e)) {
      std::string t = e.tag();
      if (t == "template" || t == "noscript") {
        mark(e, {&hid, &gone, &dead});
      } else {
        mark(e, {&hid, &gone});
      }
    } else if (lower(trim(e.get("aria-hidden"))) == "true") {
      mark(e, {&hid});
    }
  }
  for (Node e : s.refs) {
    if (in_dead(e)) continue;
    std::string id = e.get("id");
    if (!id.empty()) ids.emplace(id, e);
    if (e.tag() == "label") {
      std::string f = e.get("for");
      if (!f.empty()) labels[f].push_back(e);
    }
    for (const auto& tok : split_ws(e.get("aria-owns"))) owner.emplace(tok, e);
  }
}

Node Vis::id(const std::string& value) const {
  auto it = ids.find(value);
  return it == ids.end() ? Node() : it->second;
}

}  // namespace zelto::checks::accessibility
