// Accessible names and visible text: name, labelled, label_text, content
// and part. content reads the text of the whole document once for each way
// of reading it and keeps it with the Vis, so that the name of a link that
// a page never closes (each later link nested inside it) costs the length
// of its text, not another walk of the rest of the page; labelled nests at
// most one such reading (references are not followed inside a referenced
// subtree).
#include <libxml/tree.h>

#include <algorithm>
#include <string_view>
#include <vector>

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

struct Flags {
  bool labels, inref, keep;
};

// What an element child adds without walking its subtree; nullopt when its
// content must be walked.
std::optional<std::string> shallow_part(Node ch, const Vis& V, Flags f) {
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
  }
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
  std::size_t begin;  // where its text starts in the buffer
  bool leading;       // still before the first child node
  bool drop_lead;     // the element's own leading text does not count
  bool filled;        // its text so far holds more than white space
};

// Appends the text of root, read as content() reads it, to out.text and
// keeps the span of root and of every element walked inside it. A child
// whose text the walk leaves out (skipped, or named by its attributes) has
// its own text read later, on its own, when `later` is given. The walk
// keeps its own stack: a deep tree costs heap, not call stack.
//
// An element walked inside another adds " text " to it, or " title " when
// its text is only white space and labels count, which is what collapsing
// each element's text on its own and padding it gives: every element is
// read once, however deep the page nests.
void read_into(const xmlNode* root, const Vis& V, Flags f, TextSpans& out,
               std::vector<const xmlNode*>* later) {
  std::string& buf = out.text;
  std::vector<Frame> stack;
  const bool drop = SKIP_TEXT.count(Node(const_cast<xmlNode*>(root)).tag()) > 0;
  stack.push_back(Frame{root, root->children, buf.size(), true, drop, false});
  while (true) {
    Frame& top = stack.back();
    if (top.next == nullptr) {
      out.spans[top.el] = {top.begin, buf.size()};
      if (stack.size() == 1) return;
      bool filled = top.filled;
      if (f.labels && !filled) {
        std::string title = trim(Node(const_cast<xmlNode*>(top.el)).get("title"));
        if (!blank(title)) {
          buf += title;
          filled = true;
        }
      }
      buf += ' ';
      stack.pop_back();
      stack.back().filled = stack.back().filled || filled;
      continue;
    }
    const xmlNode* n = top.next;
    top.next = n->next;
    if (is_text(n)) {
      if (!(top.leading && top.drop_lead) && n->content != nullptr) {
        std::string_view piece(reinterpret_cast<const char*>(n->content));
        buf += piece;
        if (!top.filled) top.filled = !blank(piece);
      }
      continue;
    }
    top.leading = false;
    if (n->type != XML_ELEMENT_NODE) continue;
    Node ch(const_cast<xmlNode*>(n));
    if (skipped(ch, V, f)) {
      if (later != nullptr) later->push_back(n);
      continue;
    }
    if (auto x = shallow_part(ch, V, f)) {
      buf += *x;
      if (!top.filled) top.filled = !blank(*x);
      if (later != nullptr) later->push_back(n);
      continue;
    }
    buf += ' ';
    stack.push_back(Frame{n, n->children, buf.size(), true, false, false});
  }
}

// The texts of V's document read with f, every element of it read once, on
// first use.
const TextSpans& texts_of(const Vis& V, Flags f) {
  const std::size_t k = (f.labels ? 4 : 0) + (f.inref ? 2 : 0) + (f.keep ? 1 : 0);
  Vis::Texts& all = *V.texts;
  std::call_once(all.once[k], [&] {
    if (!V.top) return;
    TextSpans& out = all.reads[k];
    std::vector<const xmlNode*> later{V.top.raw()};
    while (!later.empty()) {
      const xmlNode* r = later.back();
      later.pop_back();
      read_into(r, V, f, out, &later);
    }
  });
  return all.reads[k];
}

}  // namespace

std::string content(Node e, const Vis& V, bool labels, bool inref, bool keep) {
  const Flags f{labels, inref, keep};
  const TextSpans& texts = texts_of(V, f);
  if (auto it = texts.spans.find(e.raw()); it != texts.spans.end()) {
    auto [begin, end] = it->second;
    return collapse(std::string_view(texts.text).substr(begin, end - begin));
  }
  // An element outside V's document: read on its own.
  TextSpans own;
  read_into(e.raw(), V, f, own, nullptr);
  return collapse(own.text);
}

std::string part(Node ch, const Vis& V, bool labels, bool inref, bool keep) {
  if (auto x = shallow_part(ch, V, Flags{labels, inref, keep})) return *x;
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
