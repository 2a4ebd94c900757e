// The visibility index: what is hidden from assistive technology, not
// rendered, or never page content, and the id, label and owner maps.
#include <libxml/tree.h>

#include "checks/accessibility/model.h"
#include "core/text.h"

namespace zelto::checks::accessibility {

namespace {

// Puts e and every element below it into each of the sets, walking the
// tree by its links: no recursion, whatever the depth.
void mark(Node e, std::initializer_list<Vis::Set*> sets) {
  const xmlNode* top = e.raw();
  const xmlNode* n = top;
  while (n != nullptr) {
    if (n->type == XML_ELEMENT_NODE) {
      for (Vis::Set* s : sets) s->insert(n);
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

bool not_rendered(Node e) {
  std::string t = e.tag();
  if (t == "template" || t == "noscript") return true;
  if (e.has_attr("hidden") || e.has_attr("inert")) return true;
  if (t == "dialog" && !e.has_attr("open")) return true;
  return HIDE_STYLE.search(e.get("style")).has_value();
}

}  // namespace

Vis::Vis(const Doc& d) {
  Node root = d.root();
  if (!root) return;
  for (Node det : root.xpath("//details[not(@open)]")) {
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
  for (Node e : root.xpath("//template | //noscript | //dialog | "
                           "//*[@hidden or @inert or @style or @aria-hidden]")) {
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
  for (Node e : root.xpath("//*[@id] | //label[@for] | //*[@aria-owns]")) {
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
