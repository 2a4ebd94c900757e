// Element tests and page judgments over keyboard focus, clicks, media and
// values that repeat where they should tell things apart.
#include <libxml/tree.h>

#include <map>

#include "checks.h"
#include "core/text.h"
#include "crawl/stored_crawl/stored_crawl.h"
#include "name_groups.h"

namespace zelto::checks::accessibility {

namespace {

// Two kinds of function work here. Element tests answer true for an element that should be
// reported and are called on candidates someone else selected; page judgments walk a document
// themselves and return evidence text, empty when there is nothing to report. Both take the page's
// visibility index from the driver, so rows on the same page share it. The repeat checks gather
// values in first-seen order and report only the first that repeats.
Node as_node(const xmlNode* n) {
  return Node(const_cast<xmlNode*>(n));
}

// Whether some element below top, or top itself when self, is tabbable.
bool tabbable_below(Node top, const Vis& V, bool self) {
  if (self && tabbable(top, &V)) return true;
  return find_element_below(top.raw(), [&](const xmlNode* n) { return tabbable(as_node(n), &V); });
}

// Counts keys in first-seen order; answers the keys seen more than once.
class Tally {
 public:
  // The map sorts its keys, so order_ keeps the page's order apart. Adding b, a, b leaves the
  // order b, a, and repeated() answers just b with 2.
  void add(const std::string& k) {
    if (n_[k]++ == 0) order_.push_back(k);
  }
  std::vector<std::pair<std::string, int>> repeated() const {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& k : order_) {
      int n = n_.at(k);
      if (n > 1) out.emplace_back(k, n);
    }
    return out;
  }

 private:
  std::map<std::string, int> n_;
  std::vector<std::string> order_;
};

}  // namespace

bool hidden_focus(Driver& D, Node e, const Doc& d) {
  // An aria-hidden element inside another is left to the outer one, so a focusable link within two
  // such layers is reported once.
  for (Node a = e.parent(); a; a = a.parent()) {
    if (lower(trim(a.get("aria-hidden"))) == "true") return false;
  }
  return tabbable_below(e, *D.V(d), true);
}

// A summary is a button whose children are presentational, as axe-core's
// nested-interactive reads it: a link inside it is a control in a control.
std::string control_role(Node e) {
  if (e.tag() == "summary" && role_attr(e).empty()) return "button";
  return role_now(e);
}

std::vector<Node> presentational_parents(Driver& D, const std::string& u, const Doc& d) {
  std::vector<Node> out = d.root().xpath("//button | //summary");
  for (Node e : *D.els(u, d, "role", "//*[@role]")) {
    // A button is already in the list from the XPath whatever its role, and would otherwise be
    // counted twice.
    if (PRES_CHILDREN.count(role_attr(e)) && e.tag() != "button") out.push_back(e);
  }
  return out;
}

bool nested(Driver& D, Node e, const Doc& d) {
  // The selector takes buttons by tag, so the role is tested again here: a button whose current
  // role is not in PRES_CHILDREN is dropped. The false below leaves the control itself out, since
  // being tabbable is no nesting.
  if (!PRES_CHILDREN.count(control_role(e))) return false;
  return tabbable_below(e, *D.V(d), false);
}

bool custom_click(Node e) {
  for (Node a = e.parent(); a; a = a.parent()) {
    std::string t = a.tag();
    // A click inside a real button or link, or on a wrapper around one, has a keyboard path
    // already.
    if (t == "button" || (t == "a" && a.has_attr("href"))) return false;
  }
  if (!e.xpath(".//a[@href] | .//button").empty()) return false;
  // A div with onclick alone is reported. With tabindex="0" it is reported only while its role is
  // empty, so adding role="button" clears it.
  if (!e.has_attr("tabindex")) return true;
  return e.get("role").empty();
}

std::string click_label(const std::vector<Node>& bad) {
  bool without = false, with = false;
  // Notes which of the two faults occur among the elements, so the text names only those found: a
  // single div without tabindex gives "clickable elements that cannot take focus".
  for (Node e : bad) (e.has_attr("tabindex") ? with : without) = true;
  std::string end = without && with ? "cannot take focus or have no button or link role"
                    : without       ? "cannot take focus"
                                    : "have no button or link role";
  return "clickable elements that " + end;
}

bool positive_tabindex(Node e) {
  static const Regex re(R"(\s*(\d+)\s*)");
  auto m = re.fullmatch(e.get("tabindex"));
  if (!m) return false;
  std::string digits = m->group(1);
  // Looks for a digit other than 0 instead of converting, so a very long number cannot overflow. "
  // 5 " is positive, "0" and "00" are not, and "-1" has already failed the pattern.
  return digits.find_first_not_of('0') != std::string::npos;
}

bool no_controls(Node e) {
  return !e.has_attr("controls");
}

std::string same_name(Driver& D, const std::string& u, const Doc& d) {
  auto V = D.V(d);
  // Must normalise names just as the loop below does, or elements of one name would fall into
  // different groups.
  NameGroups names([&](Node e) { return lower(trim(name(e, *V))); });
  std::vector<std::set<std::string>> targets;  // by group
  for (const auto& a : D.crawl().anchors(u, d)) {
    if (!a.element.has_attr("href") || V->in_hid(a.element)) continue;
    std::string nm = lower(trim(name(a.element, *V)));
    if (nm.empty() || a.target.empty()) continue;
    std::size_t g = names.add(a.element, nm);
    // Relies on new groups being numbered one after another: an index equal to the size is a new
    // group and gets its own target set.
    if (g == targets.size()) targets.emplace_back();
    // Targets that differ only in their fragment are one page: "/a#x" and "/a#y" both become "/a".
    // Without a # the whole target is kept.
    targets[g].insert(a.target.substr(0, a.target.find('#')));
  }
  for (std::size_t g = 0; g < targets.size(); ++g) {
    std::size_t n = targets[g].size();
    if (n > 1) {
      return "links named \"" + cut(names.text(g), 40) + "\" go to " + std::to_string(n) +
             " different URLs";
    }
  }
  return "";
}

std::string accesskeys_same(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  Tally t;
  for (Node e : d.root().xpath("//*[@accesskey]")) {
    std::string k = trim(e.get("accesskey"));
    if (k.empty() || V->in_dead(e)) continue;
    // Letter case is dropped, so "S" and "s" are the same key.
    t.add(lower(k));
  }
  auto rep = t.repeated();
  return rep.empty() ? "" : "accesskey \"" + rep.front().first + "\" used more than once";
}

bool focus_role(Node e) {
  static const Regex re(R"(\s*\d+\s*)");
  // A missing or negative tabindex fails the pattern, so only elements placed in the Tab order go
  // on.
  if (!re.fullmatch(e.get("tabindex"))) return false;
  std::string tag = e.tag();
  if (std::find(NATIVE_FOCUS.begin(), NATIVE_FOCUS.end(), tag) != NATIVE_FOCUS.end()) return false;
  if (SCROLL_TAGS.count(tag)) return false;
  std::string ce = e.get("contenteditable");
  if (ce.empty()) ce = "false";
  if (lower(trim(ce)) != "false") return false;
  std::string r = role_attr(e);
  return !(WIDGET.count(r) || COMPOSITE.count(r) || SCROLL_ROLES.count(r));
}

std::string frame_titles_same(Driver& D, const std::string&, const Doc& d) {
  auto V = D.V(d);
  Tally t;
  for (Node f : d.root().xpath("//iframe | //frame")) {
    std::string title = trim(f.get("title"));
    if (title.empty() || V->in_hid(f)) continue;
    // Titles are compared with their case, unlike access keys: "Map" and "map" are two titles.
    t.add(title);
  }
  auto rep = t.repeated();
  if (rep.empty()) return "";
  return std::to_string(rep.front().second) + " frames share the title \"" +
         cut(rep.front().first, 40) + "\"";
}

}  // namespace zelto::checks::accessibility
