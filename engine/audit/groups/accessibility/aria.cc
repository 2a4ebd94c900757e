// Element tests over role values, ARIA attribute names, values and
// references, required states, owned children, context parents and named
// groups of controls.
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "checks.h"
#include "core/name_hash.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"

namespace zelto::checks::accessibility {

namespace {

const Words FIELD_TAGS = {"button", "input", "select", "textarea"};
const Words PRESENTATIONAL = {"none", "presentation"};
const Words SCOPES = {"row", "col", "rowgroup", "colgroup"};
const Words TREE_ATTRS = {"aria-posinset", "aria-setsize", "aria-level", "aria-expanded"};
// Input types that own_controls does not count as form fields.
const Words NOT_A_FIELD = {"hidden", "submit", "button", "reset", "image"};
const Words NEVER_REQUIRED = {"input", "select", "textarea", "h1",    "h2",       "h3",
                              "h4",    "h5",     "h6",       "meter", "progress", "hr"};
const Words OWNED_SKIP = {"script", "template", "style"};
// Ancestors with these roles are stepped over when prohibited looks for the nearest role that
// matters.
const Words PASSING_ANCESTOR_ROLES = {"generic", "none", "presentation"};
const std::vector<std::string> ID_REFS = {"aria-controls", "aria-owns", "aria-activedescendant"};
const std::vector<std::string> REF_ATTRS = {
    "aria-labelledby",   "aria-describedby", "aria-controls", "aria-owns", "aria-activedescendant",
    "aria-errormessage", "aria-details",     "aria-flowto",   "for"};
// The attributes naming other elements by id; "for" only on a label.
const NameViewSet REF_NAMES(REF_ATTRS.begin(), REF_ATTRS.end());
// Built from all but the last entry, so "for" must stay last in REF_ATTRS; a name added after it
// would put "for" among the ARIA names and leave the new one out.
const NameViewSet ARIA_REF_NAMES(REF_ATTRS.begin(), REF_ATTRS.end() - 1);

// Node takes a pointer to a non-const xmlNode, while the tree walks hand out const ones; the cast
// joins the two.
Node as_node(const xmlNode* n) {
  return Node(const_cast<xmlNode*>(n));
}

// Whether fn answers true for some element below e (e itself excluded).
template <typename Fn>
bool any_below(Node e, Fn&& fn) {
  return find_element_below(e.raw(), [&](const xmlNode* n) { return fn(as_node(n)); });
}

std::string norm(std::string_view v) {
  return lower(trim(v));
}

}  // namespace

// No role is no fault, and one known role is enough: an unknown word beside a known role passes.
bool bad_role_value(Node e) {
  auto rs = roles(e);
  if (rs.empty()) return false;
  return std::none_of(rs.begin(), rs.end(), [](const std::string& r) { return ROLES.count(r); });
}

// Unlike bad_role_value, a single match among several roles is a fault.
bool deprecated_role(Node e) {
  auto rs = roles(e);
  return std::any_of(rs.begin(), rs.end(),
                     [](const std::string& r) { return DEPRECATED.count(r); });
}

// An unset result from allowed_roles means no restriction, which differs from an empty set: that
// would put every non-empty role at fault.
bool role_not_allowed(Node e) {
  auto allowed = allowed_roles(e);
  if (!allowed) return false;
  std::string r = role_attr(e);
  return !r.empty() && !allowed->count(r);
}

// V is held in a local for the whole walk because tabbable receives a bare pointer.
bool focusable_inside(Driver& D, Node e, const Doc& d) {
  auto V = D.V(d);
  return any_below(e, [&](Node n) { return tabbable(n, V.get()); });
}

// The presence of an attribute decides, not its value: tabindex="-1" counts as well, and so does
// any attribute listed in GLOBAL.
bool focusable_presentational(Node e) {
  std::string tag = e.tag();
  if (FIELD_TAGS.count(tag)) return true;
  if (tag == "a" && e.has_attr("href")) return true;
  if (e.has_attr("tabindex")) return true;
  for (const auto& [k, v] : e.attrs()) {
    if (GLOBAL.count(k)) return true;
  }
  return false;
}

bool unknown_aria_attr(Node e) {
  for (const auto& [k, v] : e.attrs()) {
    // ARIA holds names without their prefix, so "aria-label" is looked up as "label".
    if (k.rfind("aria-", 0) == 0 && !ARIA.count(k.substr(5))) return true;
  }
  return false;
}

bool unsupported_aria_attr(Node e) {
  std::string r;
  bool have = false;
  for (const auto& [k, v] : e.attrs()) {
    auto it = ATTR_ROLES.find(k);
    if (it == ATTR_ROLES.end()) continue;
    // The role is worked out at the first attribute that depends on it, then reused; the flag is
    // needed because an empty role is also a valid result.
    if (!have) {
      r = role_now(e);
      have = true;
    }
    if (!it->second.count(r)) return true;
  }
  return false;
}

// Two separate rules. A native checkbox or radio is at fault when aria-checked contradicts the
// checked attribute: "true" without checked fails, while "mixed" or no value passes. A row is at
// fault when it carries a tree attribute and no ancestor is a treegrid.
bool conditional(Node e) {
  std::string type = lower(e.get("type"));
  std::string ra = role_attr(e);
  if (e.tag() == "input" && (type == "checkbox" || type == "radio") &&
      (ra.empty() || ra == "checkbox" || ra == "radio")) {
    std::string claim = norm(e.get("aria-checked"));
    if (claim != "true" && claim != "false") return false;
    return (claim == "true") != e.has_attr("checked");
  }
  if (role_now(e) != "row") return false;
  bool tree_attr = false;
  for (const auto& a : TREE_ATTRS) tree_attr = tree_attr || e.has_attr(a);
  if (!tree_attr) return false;
  for (Node a = e.parent(); a; a = a.parent()) {
    if (role_now(a) == "treegrid") return false;
  }
  return true;
}

// Meant for elements that carry a scope: on a tag other than th it is a fault whatever its value,
// and on a th an empty or unknown value is.
bool bad_scope(Node e) {
  if (e.tag() != "th") return true;
  return !SCOPES.count(norm(e.get("scope")));
}

bool braille_only(Driver& D, Node e, const Doc& d) {
  if (e.has_attr("aria-braillelabel") && D.nm(e, d).empty()) return true;
  return e.has_attr("aria-brailleroledescription") && e.get("aria-roledescription").empty();
}

// Each return of false is a way out: no aria-label text, a role or tag outside the no-name lists,
// a link with href, a widget around it, or text from labelled or content. What remains is an
// element whose aria-label is its one source of text among those tested.
bool prohibited(Driver& D, Node e, const Doc& d) {
  if (trim(e.get("aria-label")).empty()) return false;
  std::string r = role_attr(e);
  if (!r.empty()) {
    if (!ROLE_NO_NAME.count(r)) return false;
  } else {
    std::string tag = e.tag();
    if (!GENERIC_NO_NAME.count(tag)) return false;
    if ((tag == "a" || tag == "area") && e.has_attr("href")) return false;
    std::string near;
    // Climbs past none, presentation and generic to the first other role; a span under a "none"
    // element inside a button is judged by the button.
    for (Node a = e.parent(); a; a = a.parent()) {
      std::string ar = role_now(a);
      if (!PASSING_ANCESTOR_ROLES.count(ar)) {
        near = ar;
        break;
      }
    }
    if (WIDGET.count(near)) return false;
  }
  auto V = D.V(d);
  if (!labelled(e, *V).empty()) return false;
  return content(e, *V).empty();
}

// A blank attribute counts as missing, and one missing attribute is enough. The exceptions before
// the loop excuse a separator that cannot be tabbed to, a combobox marked as collapsed and a
// slider that gives its value as text.
bool required(Driver& D, Node e, const Doc& d) {
  std::string r = role_attr(e);
  if (NEVER_REQUIRED.count(e.tag())) return false;
  auto it = REQUIRED_ATTR.find(r);
  if (it == REQUIRED_ATTR.end()) return false;
  if (r == "separator" && !tabbable(e, D.V(d).get())) return false;
  if (r == "combobox" && norm(e.get("aria-expanded")) == "false") return false;
  if (r == "slider" && !trim(e.get("aria-valuetext")).empty()) return false;
  for (const auto& a : it->second) {
    if (trim(e.get(a)).empty()) return true;
  }
  return false;
}

// One owned element of an allowed role, at any depth, clears the element, and so does
// aria-busy="true". Without one the result rests on whether anything was owned at all.
bool kids_bad(Driver& D, Node e, const Doc& d) {
  std::string r = role_of(e);
  auto it = CHILDREN.find(r);
  if (it == CHILDREN.end() || lower(e.get("aria-busy")) == "true") return false;
  auto V = D.V(d);
  const Words& want = it->second;
  bool any = false;
  // Answers true once an owned element of an allowed role is seen.
  auto see = [&](const xmlNode* n) {
    Node k = as_node(n);
    // Skipped before any is set, so an element that holds nothing but scripts or styles still
    // counts as empty.
    if (OWNED_SKIP.count(k.tag())) return false;
    any = true;
    return want.count(role_of(k)) > 0;
  };
  // What e owns: its visible descendants, then what aria-owns names.
  if (find_element_below(e.raw(), [&](const xmlNode* n) { return !V->hid.count(n) && see(n); })) {
    return false;
  }
  // Each named element is tested itself and then its descendants, without the hidden test used
  // above; ids that resolve to nothing are passed over.
  for (const auto& tok : split_ws(e.get("aria-owns"))) {
    Node t = V->id(tok);
    if (t && (see(t.raw()) || find_element_below(t.raw(), see))) return false;
  }
  // Owned elements that are all of other roles are a fault; with none owned, the roles in
  // REVIEW_EMPTY pass and the others are at fault.
  return any || !REVIEW_EMPTY.count(r);
}

// An ancestor at any height satisfies the rule, not just the direct parent. If there is none, the
// element recorded as owner of this id and that element's ancestors are tried the same way.
bool parent_bad(Driver& D, Node e, const Doc& d) {
  auto it = PARENTS.find(role_of(e));
  if (it == PARENTS.end()) return false;
  const Words& want = it->second;
  for (Node a = e.parent(); a; a = a.parent()) {
    if (want.count(role_of(a))) return false;
  }
  std::string id = e.get("id");
  if (!id.empty()) {
    auto V = D.V(d);
    auto o = V->owner.find(id);
    if (o != V->owner.end()) {
      for (Node a = o->second; a; a = a.parent()) {
        if (want.count(role_of(a))) return false;
      }
    }
  }
  return true;
}

std::vector<Node> control_groups(Driver& D, const std::string& u, const Doc& d) {
  std::vector<Node> out = d.root().xpath("//fieldset");
  for (Node e : *D.els(u, d, "role", "//*[@role]")) {
    // A fieldset that also has role="group" is already in the list from the query above, so it is
    // left out here to avoid judging it twice.
    if (role_attr(e) == "group" && e.tag() != "fieldset") out.push_back(e);
  }
  return out;
}

namespace {

// The number of form controls each group owns: every control of the page
// counted once, for its nearest enclosing fieldset or role group, so that
// nested groups cost one walk up from each control instead of one walk
// down from each group.
using OwnControls = std::unordered_map<const void*, int>;

OwnControls own_controls(const Vis& V, const Doc& d) {
  OwnControls out;
  each_element(d.raw(), [&](const xmlNode* n) {
    Node x = as_node(n);
    std::string t = x.tag();
    if (t != "input" && t != "select" && t != "textarea") return;
    if (V.in_hid(x)) return;
    if (t == "input" && NOT_A_FIELD.count(lower(x.get("type")))) return;
    for (Node a = x.parent(); a; a = a.parent()) {
      if (a.tag() == "fieldset" || role_attr(a) == "group") {
        ++out[a.raw()];
        // Stopping at the nearest group keeps counts apart: with two inputs in an inner group and
        // one more in the outer, the inner has 2 and the outer 1, so group_bad passes the outer.
        return;
      }
    }
  });
  return out;
}

}  // namespace

// A group needs a name once it owns two controls of its own; a fieldset may get it from a legend
// with content, and otherwise aria_named decides.
bool group_bad(Driver& D, Node e, const Doc& d) {
  auto V = D.V(d);
  auto slot = D.slot(d, "own-controls");
  // The first group judged on a page pays for the count and the later ones reuse it. The cast
  // below throws unless the slot holds exactly an OwnControls, so the key must not be shared with
  // another type.
  if (!slot->has_value()) *slot = own_controls(*V, d);
  const auto& own = std::any_cast<const OwnControls&>(*slot);
  auto n = own.find(e.raw());
  if (n == own.end() || n->second < 2) return false;
  if (e.tag() == "fieldset") {
    for (Node c : e.children()) {
      if (c.tag() == "legend") {
        if (!content(c, *V).empty()) return false;
        // The first legend among the direct children decides; a later one cannot make up for an
        // empty first.
        break;
      }
    }
  }
  return !D.aria_named(e, d);
}

namespace {

// One id that exists on the page is enough for an attribute to pass: "a b" passes when b exists.
// An attribute with no ids is not tested.
bool bad_ref(const Vis& V, Node e) {
  for (const auto& a : ID_REFS) {
    auto toks = split_ws(e.get(a));
    if (toks.empty()) continue;
    if (std::any_of(toks.begin(), toks.end(),
                    [&](const std::string& t) { return V.ids.count(t) > 0; })) {
      continue;
    }
    // The target of a control may be absent until it opens, so a collapsed or unselected control,
    // or one that announces a popup, is let off.
    if (a == "aria-controls") {
      std::string popup = norm(e.get("aria-haspopup"));
      if (popup.empty()) popup = "false";
      if (norm(e.get("aria-expanded")) == "false" || norm(e.get("aria-selected")) == "false" ||
          popup != "false") {
        continue;
      }
    }
    if (a == "aria-owns" && norm(e.get("aria-expanded")) == "false") continue;
    // Reached also for aria-activedescendant, which has no such exception.
    return true;
  }
  return false;
}

}  // namespace

// Values are tested first, since they need the element alone; references need the page's index of
// ids.
bool bad_aria_values(Driver& D, Node e, const Doc& d) {
  for (const auto& [k, v] : e.attrs()) {
    if (k.rfind("aria-", 0) == 0 && bad_value(k, v)) return true;
  }
  return bad_ref(*D.V(d), e);
}

// Reports an id only when it is both repeated and referenced; a duplicate that nothing points to
// gives no evidence here.
std::string refdup(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  // One walk gathers the ids in use and the ids that are referenced.
  NameMap<int> counts;
  // A set, so an id referenced many times is reported once and the evidence comes in sorted order
  // on each run.
  std::set<std::string> refs;
  each_element(d.raw(), [&](const xmlNode* n) {
    if (n->properties == nullptr) return;
    Node e = as_node(n);
    // Elements in dead parts of the page add neither ids nor references, so a copy there does not
    // make an id a duplicate.
    if (V->in_dead(e)) return;
    const bool label = xmlStrEqual(n->name, BAD_CAST "label");
    for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      const auto* name = reinterpret_cast<const char*>(a->name);
      if (std::strcmp(name, "id") == 0) {
        ++counts[e.get("id")];
      } else if (label ? REF_NAMES.count(name) > 0 : ARIA_REF_NAMES.count(name) > 0) {
        for (auto& t : split_ws(e.get(name))) refs.insert(std::move(t));
      }
    }
  });
  std::vector<std::string> dups;
  for (const auto& r : refs) {
    auto it = counts.find(r);
    if (it != counts.end() && it->second >= 2) dups.push_back(r);
  }
  if (dups.empty()) return "";
  std::string out = "referenced ids used more than once: ";
  // Names at most three ids, though more may be repeated: a, b, c and d give "a, b, c".
  for (std::size_t i = 0; i < dups.size() && i < 3; ++i) out += (i ? ", " : "") + dups[i];
  return out;
}

}  // namespace zelto::checks::accessibility
