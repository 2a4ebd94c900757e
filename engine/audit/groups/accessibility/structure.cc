// Page judgments over the structure of a page: its headings, the sections
// they open, its landmarks and the means to pass its repeated blocks.
#include <libxml/tree.h>

#include <unordered_set>

#include "checks.h"
#include "core/text.h"
#include "name_groups.h"

namespace zelto::checks::accessibility {

namespace {

// Judges a page's headings, the sections they open, its landmarks and the ways past its repeated
// blocks. A judgment returns the text of the first problem it meets, or "" when there is none;
// other functions hand back the elements for further tests. Native elements come from XPath and
// those with an explicit role from D.with_role, after which hidden ones are mostly dropped through
// the page's Vis. The landmark checks share one list, built on first use and kept in a slot of the
// page.
const char* const HEADINGS_XP = "//h1 | //h2 | //h3 | //h4 | //h5 | //h6";
const Words SECTION_SKIP = {"script", "style", "template", "noscript"};
// These count as content even without text, so an img between two h2 headings fills the first
// section.
const Words CONTENT_TAGS = {"img",      "video", "audio", "iframe", "input", "select",
                            "textarea", "table", "svg",   "canvas", "object"};
const Words VOID_BREAKS = {"br", "hr", "wbr"};
const Words SAME_KIND = {"navigation", "complementary", "search", "region", "form"};

// The length test comes first and guards the index; "hr" and "h7" fail on the second character.
bool is_heading_tag(const std::string& tag) {
  return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

std::vector<Node> visible(const Vis& V, std::vector<Node> in) {
  std::vector<Node> out;
  for (Node e : in) {
    if (!V.in_hid(e)) out.push_back(e);
  }
  return out;
}

// The main landmarks: main elements without a role, then role main.
std::vector<Node> mains(Driver& D, const std::string& u, const Doc& d) {
  // A main element comes before an element with role main, wherever they stand in the page, and
  // first_heading looks only at the front one.
  std::vector<Node> out = d.root().xpath("//main[not(@role)]");
  for (Node e : D.with_role({"main"})(u, d)) out.push_back(e);
  return out;
}

bool has_text(const std::string& s) {
  return !trim(s).empty();
}

// One entry of the section sequence: a heading (level > 0) or content.
struct Mark {
  int level = 0;
  std::string text;
  // Whether this heading may be reported as having an empty section. The heading after it needs no
  // such flag.
  bool ok = false;
};

}  // namespace

std::vector<Node> h_one(Driver& D, const std::string& u, const Doc& d) {
  auto V = D.V(d);
  std::vector<Node> out;
  for (Node e : d.root().xpath(HEADINGS_XP)) {
    if (e.has_attr("role")) continue;
    // aria-level outranks the tag: an h2 with aria-level="1" counts and an h1 with aria-level="2"
    // does not.
    bool level_one = e.has_attr("aria-level") ? trim(e.get("aria-level")) == "1" : e.tag() == "h1";
    if (level_one) out.push_back(e);
  }
  for (Node e : D.with_role({"heading"})(u, d)) {
    if (trim(e.get("aria-level")) == "1") out.push_back(e);
  }
  return visible(*V, std::move(out));
}

std::string first_heading(Driver& D, const std::string& u, const Doc& d) {
  auto V = D.V(d);
  if (h_one(D, u, d).empty()) return "no H1 on the page";
  auto ms = visible(*V, mains(D, u, d));
  // Without a visible main landmark there is no main content to judge, so the check stops at the
  // H1 test.
  if (ms.empty()) return "";
  auto hs = visible(*V, ms.front().xpath(".//h1 | .//h2 | .//h3 | .//h4 | .//h5 | .//h6"));
  if (hs.empty() || hs.front().tag() == "h1") return "";
  return "main content starts with <" + hs.front().tag() + ">, not an H1";
}

std::string no_h1(Driver& D, const std::string& u, const Doc& d) {
  return h_one(D, u, d).empty() ? "no level-one heading" : "";
}

std::vector<Node> heading_elements(Driver& D, const std::string& u, const Doc& d) {
  std::vector<Node> out = d.root().xpath(HEADINGS_XP);
  for (Node e : D.with_role({"heading"})(u, d)) {
    // An h2 that also has role heading is already in the list from the XPath, so it is not added
    // twice.
    if (!is_heading_tag(e.tag())) out.push_back(e);
  }
  return out;
}

std::string levels(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  int prev = 0;
  for (Node e : d.root().xpath(HEADINGS_XP)) {
    if (V->in_hid(e)) continue;
    int level = e.tag()[1] - '0';
    // Only a downward jump is reported: h2 then h4 fails, h4 then h2 passes. With prev still 0,
    // the first heading may have any level.
    if (prev && level > prev + 1) {
      return "<h" + std::to_string(prev) + "> followed by <h" + std::to_string(level) + ">";
    }
    prev = level;
  }
  return "";
}

// Flattens the body into a sequence of heading and content marks in document order, then looks for
// a heading directly followed by one of the same or a higher rank. So h2, h2 is reported, while
// h2, h3 and h2, content, h2 are not. The last heading has no successor and goes unreported.
std::string empty_sections(Driver& D, const std::string& u, const Doc& d) {
  auto bodies = d.root().xpath(".//body");
  if (bodies.empty()) return "";
  const Node body = bodies.front();
  auto V = D.V(d);
  Crawl& c = D.crawl();
  bool mount = false;
  // Unless the crawl counts the page as rendered here, a script might still fill an empty element,
  // so such elements pass for content.
  if (!(c.rendered().count(u) && c.rendered_here(u))) {
    mount = !d.root().xpath("//script").empty();
  }
  std::vector<Mark> seq;
  auto content_mark = [&] { seq.push_back(Mark{}); };
  // The walk keeps its own stack: an element is opened (its own marks and
  // children pushed) and later closed (its tail), whatever the depth.
  struct Step {
    const xmlNode* n;
    // True below a summary or a details without open; headings there are recorded but not
    // reported.
    bool out;
    bool closing;
  };
  std::vector<Step> stack{{body.raw(), false, false}};
  while (!stack.empty()) {
    Step s = stack.back();
    stack.pop_back();
    Node e(const_cast<xmlNode*>(s.n));
    if (s.closing) {
      // Text after an end tag is handled on closing, so it falls behind the marks of the element's
      // children. The body's own tail lies outside the body.
      if (!(e == body) && has_text(e.tail())) content_mark();
      continue;
    }
    if (s.n->type != XML_ELEMENT_NODE) {
      if (s.n->type == XML_COMMENT_NODE || s.n->type == XML_PI_NODE) {
        // A comment's own words are no content, but the text that follows it hangs on the comment
        // node and would be lost if not read here.
        if (has_text(e.tail())) content_mark();
      }
      continue;
    }
    std::string tag = e.tag();
    if (SECTION_SKIP.count(tag) || V->in_hid(e)) {
      if (has_text(e.tail())) content_mark();
      continue;
    }
    if (is_heading_tag(tag)) {
      bool ok = !s.out && e.xpath(".//a[@href] | .//button").empty();
      if (ok) {
        for (Node x : e.iter()) {
          // The heading's own role is passed over; only a button or link inside it rules it out.
          std::string r = x == e ? "" : role_attr(x);
          if (r == "button" || r == "link") {
            ok = false;
            break;
          }
        }
      }
      seq.push_back(Mark{tag[1] - '0', text(e), ok});
      if (has_text(e.tail())) content_mark();
      // The heading's subtree is not walked, so an image inside a heading does not fill its
      // section.
      continue;
    }
    if (has_text(e.text())) content_mark();
    if (CONTENT_TAGS.count(tag)) {
      content_mark();
    } else if (mount && !VOID_BREAKS.count(tag) && e.children().empty() && !has_text(e.text())) {
      content_mark();
    }
    bool out = s.out || tag == "summary" || (tag == "details" && !e.has_attr("open"));
    // Pushed before the children, so the stack returns it only after all of them are done.
    stack.push_back({s.n, s.out, true});
    std::vector<const xmlNode*> kids;
    for (const xmlNode* k = s.n->children; k != nullptr; k = k->next) {
      if (k->type == XML_ELEMENT_NODE || k->type == XML_COMMENT_NODE || k->type == XML_PI_NODE) {
        kids.push_back(k);
      }
    }
    // Reversed, because the last one pushed is the first one taken off; this keeps document order.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, out, false});
  }
  for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
    const Mark& a = seq[i];
    const Mark& b = seq[i + 1];
    if (a.level && a.ok && b.level && b.level <= a.level) {
      return "<h" + std::to_string(a.level) + "> \"" + cut(a.text, 40) + "\" is followed by <h" +
             std::to_string(b.level) + "> with nothing between";
    }
  }
  return "";
}

// The page's landmark candidates outside hidden subtrees, each with its
// landmark role ("" for none), in document order: worked out once per page
// for the landmark checks.
using Landmarks = std::vector<std::pair<Node, std::string>>;

std::shared_ptr<const Landmarks> landmarks(Driver& D, const Doc& d) {
  auto slot = D.slot(d, "landmarks");
  if (!slot->has_value()) {
    auto V = D.V(d);
    auto list = std::make_shared<Landmarks>();
    for (Node e : d.root().xpath(LANDMARK_XP)) {
      if (!V->in_hid(e)) list->emplace_back(e, landmark_role(e, *V));
    }
    *slot = std::shared_ptr<const Landmarks>(std::move(list));
  }
  // any_cast demands the exact stored type, so the slot must hold a shared_ptr to const Landmarks.
  return std::any_cast<std::shared_ptr<const Landmarks>>(*slot);
}

std::vector<Node> lms(Driver& D, const Doc& d, const std::string& want) {
  std::vector<Node> out;
  for (const auto& [e, role] : *landmarks(D, d)) {
    if (role == want) out.push_back(e);
  }
  return out;
}

std::string nested_landmark(Driver& D, const Doc& d, const std::string& want) {
  auto V = D.V(d);
  bool explicit_only = want != "main";
  for (Node e : lms(D, d, want)) {
    // For roles other than main, only elements with a role attribute are judged; a plain nav
    // inside another landmark passes.
    if (explicit_only && role_attr(e).empty()) continue;
    for (Node a = e.parent(); a; a = a.parent()) {
      if (!landmark_role(a, *V).empty()) return want + " landmark inside another landmark";
    }
  }
  return "";
}

std::string duplicate_count_text(const std::string& role, std::size_t n) {
  return n > 1 ? std::to_string(n) + " " + role + " landmarks" : "";
}

std::string no_main(Driver& D, const std::string& u, const Doc& d) {
  return visible(*D.V(d), mains(D, u, d)).empty() ? "no main landmark" : "";
}

std::string landmarks_same(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  auto name_of = [&](Node e) { return lower(name(e, *V, false)); };
  std::map<std::string, NameGroups> by_role;
  std::vector<std::pair<std::string, std::size_t>> order;  // (role, group)
  std::map<std::pair<std::string, std::size_t>, int> counts;
  for (const auto& [e, r] : *landmarks(D, d)) {
    if (!SAME_KIND.count(r)) continue;
    auto& names = by_role.try_emplace(r, name_of).first->second;
    // Group numbers are counted per role, so the key needs both parts. Names are compared in lower
    // case.
    auto key = std::make_pair(r, names.add(e, name_of(e)));
    // The first sighting fixes the place in order, so the message is about the group that appears
    // first in the page.
    if (counts[key]++ == 0) order.push_back(key);
  }
  for (const auto& key : order) {
    int n = counts[key];
    if (n < 2) continue;
    std::string out = std::to_string(n) + " " + key.first + " landmarks ";
    std::string nm = by_role.at(key.first).text(key.second);
    if (nm.empty()) return out + "with no name to tell them apart";
    return out + "share the name \"" + cut(nm, 40) + "\"";
  }
  return "";
}

std::string bypass(Driver& D, const std::string& u, const Doc& d) {
  auto V = D.V(d);
  const Node root = d.root();
  bool links = false;
  for (Node a : root.xpath("//a[@href]")) links = links || !V->in_dead(a);
  // Without a live link there are no repeated links to pass.
  if (!links) return "";
  // A bare "#", "#/route" and "#!x" are not skip links; "#main" is. Whether the target exists is
  // tested by skip, not here.
  static const Regex skip_href("#[^/!]");
  for (Node a : root.xpath("//a[starts-with(@href,'#')]")) {
    if (!V->in_dead(a) && skip_href.match(a.get("href"))) return "";
  }
  for (Node h : root.xpath(HEADINGS_XP)) {
    if (!h.has_attr("role") && !V->in_hid(h)) return "";
  }
  if (!visible(*V, D.with_role({"heading"})(u, d)).empty()) return "";
  if (!visible(*V, mains(D, u, d)).empty()) return "";
  return "no skip link, heading or main landmark to pass the repeated blocks";
}

}  // namespace zelto::checks::accessibility
