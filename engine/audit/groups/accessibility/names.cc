// Accessible names and visible text: name, labelled, label_text, content
// and part. content keeps its own stack of open elements, so a deep tree
// costs heap, not call stack; labelled nests at most one content walk
// (references are not followed inside a referenced subtree).
#include <libxml/tree.h>

#include <algorithm>

#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "model.h"

namespace zelto::checks::accessibility {

namespace {

const Words BUTTON_TYPES = {"button", "submit", "reset"};

bool is_text(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

std::string pad(const std::string& x) {
  return " " + x + " ";
}

// What an element child adds without walking its subtree; nullopt when its
// content must be walked (then `walk` says which finishing rule applies).
enum class Finish { root, element, svg };

struct Flags {
  bool labels, inref, keep;
};

std::optional<std::string> shallow_part(Node ch, const Vis& V, Flags f, Finish& walk) {
  if (f.labels) {
    std::string x = labelled(ch, V, f.inref);
    if (x.empty()) x = trim(ch.get("aria-label"));
    if (!x.empty()) return pad(x);
  }
  std::string t = ch.tag();
  std::string ty = lower(ch.get("type"));
  if (t == "img" || t == "area" || (t == "input" && ty == "image")) {
    if (!f.labels) return std::string(" ");
    if (auto alt = ch.attr("alt")) return pad(trim(*alt));
    std::string title = trim(ch.get("title"));
    return pad(blank(title) ? std::string() : title);
  }
  if (t == "input" && BUTTON_TYPES.count(ty)) return pad(trim(ch.get("value")));
  if (t == "input" || t == "select" || t == "textarea") return std::string(" ");
  if (t == "svg") {
    std::string x;
    bool first = true;
    for (Node k : ch.children()) {
      if (k.tag() != "title") continue;
      if (!first) x += ' ';
      x += text(k);
      first = false;
    }
    if (!blank(x)) return pad(x);
    walk = Finish::svg;
    return std::nullopt;
  }
  walk = Finish::element;
  return std::nullopt;
}

bool skipped(Node ch, const Vis& V, Flags f) {
  if (!f.keep && V.in_hid(ch)) return true;
  if (SKIP_TEXT.count(ch.tag())) return true;
  return !f.labels && SR_ONLY.search(ch.get("class")).has_value();
}

struct Frame {
  const xmlNode* el;
  const xmlNode* next;
  std::string buf;
  bool leading;    // still before the first child node
  bool drop_lead;  // the element's own leading text does not count
  Finish finish;
};

}  // namespace

std::string content(Node e, const Vis& V, bool labels, bool inref, bool keep) {
  const Flags f{labels, inref, keep};
  std::vector<Frame> stack;
  stack.push_back(
      Frame{e.raw(), e.raw()->children, "", true, SKIP_TEXT.count(e.tag()) > 0, Finish::root});
  while (true) {
    Frame& top = stack.back();
    if (top.next == nullptr) {
      std::string x = collapse(top.buf);
      if (top.finish == Finish::root) return x;
      if (f.labels && blank(x)) {
        std::string title = trim(Node(const_cast<xmlNode*>(top.el)).get("title"));
        if (!blank(title)) x = title;
      }
      stack.pop_back();
      stack.back().buf += pad(x);
      continue;
    }
    const xmlNode* n = top.next;
    top.next = n->next;
    if (is_text(n)) {
      if (!(top.leading && top.drop_lead) && n->content != nullptr) {
        top.buf += reinterpret_cast<const char*>(n->content);
      }
      continue;
    }
    top.leading = false;
    if (n->type != XML_ELEMENT_NODE) continue;
    Node ch(const_cast<xmlNode*>(n));
    if (skipped(ch, V, f)) continue;
    Finish walk = Finish::element;
    if (auto x = shallow_part(ch, V, f, walk)) {
      top.buf += *x;
      continue;
    }
    stack.push_back(Frame{n, n->children, "", true, false, walk});
  }
}

std::string part(Node ch, const Vis& V, bool labels, bool inref, bool keep) {
  Finish walk = Finish::element;
  if (auto x = shallow_part(ch, V, Flags{labels, inref, keep}, walk)) return *x;
  std::string x = content(ch, V, labels, inref, keep);
  if (labels && blank(x)) {
    std::string title = trim(ch.get("title"));
    if (!blank(title)) x = title;
  }
  return pad(x);
}

std::string labelled(Node e, const Vis& V, bool inref) {
  if (inref) return "";
  auto refs = e.attr("aria-labelledby");
  if (!refs) return "";
  std::string joined;
  for (const auto& id : split_ws(*refs)) {
    Node r = V.id(id);
    if (!r) continue;
    std::string piece = trim(r.get("aria-label"));
    if (blank(piece)) piece = content(r, V, true, true, V.in_hid(r));
    joined += piece + " ";
  }
  return collapse(joined);
}

std::string label_text(Node e, const Vis& V) {
  std::string t = e.tag();
  if (!LABELABLE.count(t)) return "";
  if (t == "input" && lower(e.get("type")) == "hidden") return "";
  std::vector<Node> list;
  std::string id = e.get("id");
  if (!id.empty()) {
    auto it = V.labels.find(id);
    if (it != V.labels.end()) list = it->second;
  }
  for (Node a = e.parent(); a; a = a.parent()) {
    if (a.tag() != "label") continue;
    if (std::find(list.begin(), list.end(), a) == list.end()) list.push_back(a);
    break;
  }
  std::string joined;
  for (Node l : list) joined += content(l, V) + " ";
  return collapse(joined);
}

std::string name(Node e, const Vis& V, bool from_content) {
  if (std::string l = labelled(e, V); !l.empty()) return l;
  if (std::string a = trim(e.get("aria-label")); !a.empty()) return a;
  if (std::string l = label_text(e, V); !l.empty()) return l;
  std::string t = e.tag();
  std::string ty = lower(e.get("type"));
  if (t == "input" && BUTTON_TYPES.count(ty)) {
    std::string v = trim(e.get("value"));
    if (!v.empty()) return v;
    if ((ty == "submit" || ty == "reset") && !e.has_attr("value")) return ty;
  }
  if (t == "img" || t == "area" || (t == "input" && ty == "image")) {
    std::string alt = trim(e.get("alt"));
    if (!alt.empty()) return alt;
  }
  if (from_content && t != "input" && t != "select" && t != "textarea") {
    std::string c = content(e, V);
    if (!c.empty()) return c;
  }
  if (std::string title = trim(e.get("title")); !title.empty()) return title;
  if (t == "input" || t == "textarea") return trim(e.get("placeholder"));
  return "";
}

}  // namespace zelto::checks::accessibility
