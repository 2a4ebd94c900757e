// Element tests and selectors over accessible names: controls whose label
// leaves out their visible text, fields with several labels or none,
// frames, objects, role images, SVG images, dialogs, regions, header cells
// and ARIA input fields.
#include <unordered_set>

#include "checks.h"
#include "core/text.h"

namespace zelto::checks::accessibility {

namespace {

const Words CONTROL_ROLES = {"button",        "link",   "menuitem", "menuitemcheckbox",
                             "menuitemradio", "tab",    "checkbox", "radio",
                             "switch",        "option", "treeitem"};
const Words PRESENTATIONAL = {"none", "presentation"};
// Tags that img_role_elements leaves out even when their role is img; svg elements are gathered by
// svg_images instead.
const Words NOT_ROLE_IMAGES = {"img", "area", "input", "object", "svg"};
const Words SVG_ROLES = {"img", "graphics-document", "graphics-symbol"};
const Words HEADER_ROLES = {"columnheader", "rowheader"};

// Accepts white space around the number, so the raw attribute can be passed. An absent attribute
// reads as empty and gives false.
bool negative_tabindex(std::string_view v) {
  static const Regex re(R"(\s*-\d+\s*)");
  return re.fullmatch(v).has_value();
}

// Whether the name words hold the visible words as one run.
bool holds_run(const std::vector<std::string>& name, const std::vector<std::string>& seen) {
  // Also keeps the loop's range within name. With name "send form now", seen "form now" matches at
  // i = 1, but "send now" never does because its words are not adjacent. An empty seen would match
  // at once, so label_mismatch rules that out first.
  if (seen.size() > name.size()) return false;
  for (std::size_t i = 0; i + seen.size() <= name.size(); ++i) {
    if (std::equal(seen.begin(), seen.end(), name.begin() + static_cast<std::ptrdiff_t>(i))) {
      return true;
    }
  }
  return false;
}

// Tells whether e belongs to a combobox, either by nesting or by an id reference. Ancestors
// without a role are passed over; the nearest one with a role decides the nesting test, and any
// role but combobox there leaves only the reference search.
bool popup(Node e, const Doc& d) {
  for (Node a = e.parent(); a; a = a.parent()) {
    std::string r = role_attr(a);
    if (r.empty()) continue;
    if (r == "combobox") return true;
    break;
  }
  std::string id = e.get("id");
  if (id.empty()) return false;
  for (Node c : d.root().xpath("//*[@role]")) {
    if (c == e || role_attr(c) != "combobox") continue;
    // The space between the two attributes keeps the last id of one from fusing with the first of
    // the other.
    for (const auto& t : split_ws(c.get("aria-controls") + " " + c.get("aria-owns"))) {
      if (t == id) return true;
    }
  }
  return false;
}

}  // namespace

// Both the list and the lower-cased type are padded with spaces so that only whole words match:
// "Hidden" becomes " hidden " and is excluded, while "text" or a missing type is kept.
const std::string FIELDS =
    "//input[not(@type) or not(contains(' hidden submit button reset image ', concat(' ', "
    "translate(@type,'HIDENSUBMTOAGRBC','hidensubmtoagrbc'), ' ')))] | //textarea";

bool label_mismatch(Driver& D, Node e, const Doc& d) {
  std::string tag = e.tag();
  if (tag != "a" && tag != "button" && !CONTROL_ROLES.count(role_attr(e))) return false;
  auto V = D.V(d);
  std::string nm = labelled(e, *V);
  if (nm.empty()) nm = trim(e.get("aria-label"));
  if (nm.empty()) return false;
  // Read with labels off, so image alternatives and aria-label texts inside e do not count as
  // visible words.
  auto seen = words(content(e, *V, false));
  std::size_t len = 0;
  for (const auto& w : seen) len += code_points(w);
  // A single visible character, such as an "x" on a close button, is not compared with the name.
  if (seen.empty() || len < 2) return false;
  return !holds_run(words(nm), seen);
}

bool several_labels(Driver& D, Node e, const Doc& d) {
  auto V = D.V(d);
  std::string id = e.get("id");
  std::size_t n = 0;
  if (!id.empty()) {
    auto it = V->labels.find(id);
    if (it != V->labels.end()) {
      for (Node l : it->second) n += V->in_hid(l) ? 0 : 1;
    }
  }
  for (Node a = e.parent(); a; a = a.parent()) {
    if (a.tag() != "label") continue;
    // A wrapping label that also points at this id was already considered through V->labels;
    // counting it here would turn one label into two.
    if (!id.empty() && a.get("for") == id) continue;
    ++n;
  }
  return n >= 2;
}

bool untitled_frame(Driver& D, Node e, const Doc& d) {
  if (!trim(e.get("title")).empty()) return false;
  if (D.aria_named(e, d)) return false;
  if (PRESENTATIONAL.count(role_attr(e))) return false;
  return !negative_tabindex(e.get("tabindex"));
}

bool object_no_alt(Driver& D, Node e, const Doc& d) {
  if (trim(e.get("data")).empty()) return false;
  if (D.aria_named(e, d)) return false;
  // Text inside the object serves as its alternative.
  if (!text(e).empty()) return false;
  return !PRESENTATIONAL.count(role_attr(e));
}

bool unlabelled_field(Driver& D, Node e, const Doc& d) {
  if (PRESENTATIONAL.count(role_attr(e))) return false;
  return D.noname(e, d);
}

// True when a title or aria-describedby is all that is left: each stronger source, and a
// placeholder too, returns false first.
bool title_only_name(Driver& D, Node e, const Doc& d) {
  auto V = D.V(d);
  if (!labelled(e, *V).empty()) return false;
  if (!trim(e.get("aria-label")).empty()) return false;
  if (!label_text(e, *V).empty()) return false;
  if (!trim(e.get("placeholder")).empty()) return false;
  return !trim(e.get("title")).empty() || !e.get("aria-describedby").empty();
}

Selector named_roles(std::shared_ptr<Driver> D, Words rs) {
  Selector base = D->with_role(std::move(rs));
  // The selector outlives this call, so it owns base by move rather than referring to a local.
  return [base = std::move(base)](const std::string& u, const Doc& d) {
    std::vector<Node> out;
    for (Node e : base(u, d)) {
      std::string tag = e.tag();
      // A link without href is kept even if its tag is in NAMING.
      bool bare_link = (tag == "a" || tag == "area") && !e.has_attr("href");
      if (!NAMING.count(tag) || bare_link) out.push_back(e);
    }
    return out;
  };
}

bool lacks_aria_name(Driver& D, Node e, const Doc& d) {
  return !D.aria_named(e, d);
}

std::vector<Node> region_elements(Driver& D, const std::string& u, const Doc& d) {
  std::vector<Node> out;
  for (Node e : *D.els(u, d, "role", "//*[@role]")) {
    if (role_attr(e) == "region") out.push_back(e);
  }
  return out;
}

bool unnamed_range(Driver& D, Node e, const Doc& d) {
  // A label element is accepted here as well as an ARIA name.
  return !D.aria_named(e, d) && label_text(e, *D.V(d)).empty();
}

std::vector<Node> img_role_elements(Driver& D, const std::string& u, const Doc& d) {
  std::vector<Node> out;
  for (Node e : *D.els(u, d, "role", "//*[@role]")) {
    std::string r = role_attr(e);
    if ((r == "img" || r == "image") && !NOT_ROLE_IMAGES.count(e.tag())) out.push_back(e);
  }
  return out;
}

std::vector<Node> svg_images(Driver&, const std::string&, const Doc& d) {
  std::vector<Node> out;
  // The first path finds svg elements in no namespace, the second those in any namespace or with a
  // prefix. The union yields an element once even if both match.
  for (Node e : d.root().xpath("//svg | //*[local-name()='svg']")) {
    if (SVG_ROLES.count(role_attr(e))) out.push_back(e);
  }
  return out;
}

bool svg_untitled(Driver& D, Node e, const Doc& d) {
  if (D.aria_named(e, d)) return false;
  // Only a direct child title counts; one nested deeper, say inside a g, does not name the image,
  // nor does an empty one.
  for (Node t : e.xpath("./*[local-name()='title']")) {
    if (!text(t).empty()) return false;
  }
  return true;
}

std::vector<Node> header_cells(Driver& D, const std::string& u, const Doc& d) {
  std::vector<Node> out;
  for (Node e : d.root().xpath("//th")) {
    // A th with a role is left to the second loop, so th role="columnheader" is added once. The
    // result lists plain th cells first, not document order.
    if (role_attr(e).empty()) out.push_back(e);
  }
  for (Node e : *D.els(u, d, "role", "//*[@role]")) {
    if (HEADER_ROLES.count(role_attr(e))) out.push_back(e);
  }
  return out;
}

bool empty_header(Driver& D, Node e, const Doc& d) {
  // Alternatives of images inside the cell count as content, but the cell's own title and
  // aria-label do not.
  return content(e, *D.V(d)).empty();
}

// A cell with no role also passes the first test, so callers should pass only cells that have one.
bool th_other_role(Node e) {
  if (HEADER_ROLES.count(role_attr(e))) return false;
  // The walk does not stop at the nearest table: any presentational table further out also gives
  // false.
  for (Node a = e.parent(); a; a = a.parent()) {
    if (a.tag() == "table" && PRESENTATIONAL.count(role_attr(a))) return false;
  }
  return true;
}

bool unnamed_input_role(Driver& D, Node e, const Doc& d) {
  if (D.aria_named(e, d)) return false;
  std::string r = role_attr(e);
  // An input with no type attribute satisfies this path too, so a combobox wrapping a plain input
  // is exempt.
  if (r == "combobox" && !e.xpath(".//input[not(@type='hidden')]").empty()) return false;
  // popup may scan every element with a role in the page, so it runs only for a listbox still
  // without a name.
  if (r == "listbox" && popup(e, d)) return false;
  return true;
}

}  // namespace zelto::checks::accessibility
