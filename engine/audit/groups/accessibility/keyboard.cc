// Keyboard reachability from the markup, and text-spacing values in em.
#include <unicode/uchar.h>

#include <string>

#include "core/text.h"
#include "model.h"

namespace zelto::checks::accessibility {

namespace {

const Words CONTROLS = {"button", "input", "select", "textarea"};

// The whole trimmed value has to match, so "-1" is negative while "-1px" is not and counts as no
// index at all.
const Regex& negative_index() {
  static const Regex re(R"(-\d+)");
  return re;
}

const Regex& index() {
  static const Regex re(R"(\d+)");
  return re;
}

}  // namespace

// The checks run in order of precedence: a hidden element or a negative tabindex ends the matter
// before the tag is looked at. Without V the visibility test is skipped.
bool tabbable(Node e, const Vis* V) {
  if (V != nullptr && V->in_gone(e)) return false;
  std::string t = trim(e.get("tabindex"));
  if (!t.empty() && negative_index().fullmatch(t)) return false;
  std::string tag = e.tag();
  if (CONTROLS.count(tag)) {
    if (e.has_attr("disabled")) return false;
    if (tag == "input" && lower(e.get("type")) == "hidden") return false;
    // A control can be disabled from above, so every ancestor is checked, not just the parent.
    for (Node a = e.parent(); a; a = a.parent()) {
      if (a.tag() == "fieldset" && a.has_attr("disabled")) return false;
    }
    return true;
  }
  if (index().fullmatch(t)) return true;
  if (tag == "a" || tag == "area") return e.has_attr("href");
  if (tag == "summary") {
    Node p = e.parent();
    return p && p.tag() == "details";
  }
  // A details element counts only when it holds no summary; otherwise the summary branch answers
  // for it.
  if (tag == "details") return e.xpath(".//summary").empty();
  std::string ce = e.get("contenteditable");
  if (ce.empty()) ce = "x";
  ce = lower(trim(ce));
  return ce.empty() || ce == "true" || ce == "plaintext-only";
}

std::optional<double> spacing_em(std::string_view prop, std::string_view v) {
  std::string s = lower(trim(v));
  if (s == "normal") return prop == "line-height" ? 1.2 : 0.0;
  // ".5em" matches but "5.em" does not, since a digit must follow the point.
  static const Regex re("(-?\\d*\\.?\\d+)" + WS + "*(em|rem|px|%|)");
  auto m = re.fullmatch(s);
  if (!m) return std::nullopt;
  // The digits may be of any script: read them by their values.
  std::string ascii;
  for (char32_t cp : to_u32(m->group(1))) {
    if (cp == U'-' || cp == U'.') {
      ascii += static_cast<char>(cp);
    } else {
      ascii += static_cast<char>('0' + u_charDigitValue(static_cast<UChar32>(cp)));
    }
  }
  double x = std::stod(ascii);
  std::string unit = m->group(2);
  // A bare number is kept for line-height or when zero: letter-spacing "2" gives nullopt, "0"
  // gives 0.
  if (unit.empty()) {
    if (x == 0 || prop == "line-height") return x;
    return std::nullopt;
  }
  // For example, 2px gives 0.125, and 150% below gives 1.5.
  if (unit == "px") return x * 0.0625;
  if (unit == "%") return x / 100;
  return x;
}

}  // namespace zelto::checks::accessibility
