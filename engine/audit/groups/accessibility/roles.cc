// Role resolution, allowed roles, attribute values and landmarks.
#include <unicode/uchar.h>

#include "core/text.h"
#include "model.h"

namespace zelto::checks::accessibility {

namespace {

// Works out which ARIA role, landmark role or permitted roles an element has, and tests ARIA
// attribute values against the model's tables. An explicit role comes first: the resolvers look at
// the tag only when role_attr, the first token of the role attribute, is empty. role_of then reads
// fixed tables and yields "" for an unknown tag, while role_now also weighs attributes and
// ancestors and yields "generic". landmark_role adds the sectioning ancestors and, for some tags,
// the presence of a name.
const std::map<std::string, std::string> NOW_ROLE = {
    {"button", "button"}, {"textarea", "textbox"}, {"progress", "progressbar"}, {"meter", "meter"},
    {"hr", "separator"},  {"dialog", "dialog"},    {"option", "option"},        {"li", "listitem"},
    {"tr", "row"},        {"th", "columnheader"},  {"table", "table"},          {"ul", "list"},
    {"ol", "list"},       {"article", "article"},
};

const Words HEADINGS = {"h1", "h2", "h3", "h4", "h5", "h6"};
const Words INPUT_BUTTONS = {"button", "submit", "reset", "image"};

// Sectioning ancestors that take header and footer out of the page scope.
const Words SECTION_TAGS = {"article", "aside", "main", "nav", "section"};
const Words SECTION_ROLES = {"article", "complementary", "main", "navigation", "region"};
// Those that make an aside need a name.
const Words ASIDE_TAGS = {"article", "aside", "nav", "section"};
const Words ASIDE_ROLES = {"article", "complementary", "navigation", "region"};

std::string lookup(const std::map<std::string, std::string>& m, const std::string& k,
                   const std::string& fallback) {
  auto it = m.find(k);
  return it == m.end() ? fallback : it->second;
}

std::string input_type(Node e) {
  return lower(e.get("type"));
}

// \d+ as a whole, any Unicode decimal digit.
bool digits(std::string_view s) {
  static const Regex re(R"(\d+)");
  return !s.empty() && re.fullmatch(s).has_value();
}

// The walk starts at the parent, so e itself is not tested. An ancestor matches by tag even when
// its role attribute says otherwise.
bool has_ancestor(Node e, const Words& tags, const Words& role_set) {
  for (Node a = e.parent(); a; a = a.parent()) {
    if (tags.count(a.tag()) || role_set.count(role_attr(a))) return true;
  }
  return false;
}

bool named(Node e, const Vis& V) {
  return !labelled(e, V).empty() || !trim(e.get("aria-label")).empty() ||
         !trim(e.get("title")).empty();
}

}  // namespace

std::vector<std::string> roles(Node e) {
  return split_ws(lower(e.get("role")));
}

std::string role_attr(Node e) {
  auto r = roles(e);
  return r.empty() ? "" : r.front();
}

std::string role_of(Node e) {
  std::string r = role_attr(e);
  if (!r.empty()) return r;
  std::string t = e.tag();
  if (t == "input") return lookup(INPUT_ROLE, input_type(e), "");
  return lookup(IMPLICIT, t, "");
}

std::string role_now(Node e) {
  std::string r = role_attr(e);
  if (!r.empty()) return r;
  std::string t = e.tag();
  if (t == "input") return lookup(INPUT_ROLE, input_type(e), "generic");
  if (HEADINGS.count(t)) return "heading";
  if (t == "a") return e.has_attr("href") ? "link" : "generic";
  if (t == "select") return e.has_attr("multiple") ? "listbox" : "combobox";
  if (t == "img") {
    auto alt = e.attr("alt");
    // Only a present but empty alt makes the image presentational; a missing alt, or one holding a
    // space, leaves it an img.
    return alt && alt->empty() ? "presentation" : "img";
  }
  if (t == "td") {
    for (Node a = e.parent(); a; a = a.parent()) {
      if (a.tag() != "table") continue;
      // The nearest table decides and ends the walk: a td of a plain table nested in a grid is a
      // "cell", not a "gridcell".
      std::string g = role_attr(a);
      return g == "grid" || g == "treegrid" ? "gridcell" : "cell";
    }
    return "cell";
  }
  return lookup(NOW_ROLE, t, "generic");
}

// Three outcomes: an empty set permits no role, a filled set lists the permitted ones, and nullopt
// means the tables hold no rule for this element, as for an img with a non-empty alt.
std::optional<Words> allowed_roles(Node e) {
  std::string t = e.tag();
  if (NO_ROLE.count(t)) return Words{};
  if (t == "a" && e.has_attr("href")) return ALLOWED_ROLES.at("a[href]");
  if (HEADINGS.count(t)) return ALLOWED_ROLES.at("h");
  if (t == "ul" || t == "ol") return ALLOWED_ROLES.at("list");
  if (t == "img") {
    auto alt = e.attr("alt");
    if (alt && alt->empty()) return ALLOWED_ROLES.at("img[alt='']");
  }
  if (t == "input") {
    std::string ty = input_type(e);
    if (ty == "checkbox" || ty == "radio") return ALLOWED_ROLES.at(ty);
    if (INPUT_BUTTONS.count(ty)) {
      Words w = BUTTONISH;
      w.insert("button");
      return w;
    }
  }
  if (t == "select") {
    std::string size = trim(e.get("size"));
    // A select without multiple and with size absent or 1 is a drop-down and may become a menu;
    // size="4" or multiple permits nothing.
    if (!e.has_attr("multiple") && (size.empty() || size == "1")) return Words{"menu"};
    return Words{};
  }
  auto it = ALLOWED_ROLES.find(t);
  if (it == ALLOWED_ROLES.end()) return std::nullopt;
  return it->second;
}

bool bad_value(std::string_view k, std::string_view v) {
  std::string w = lower(trim(v));
  if (w.empty() || k == "aria-current") return false;
  std::string key(k);
  if (auto it = TOKENS.find(key); it != TOKENS.end()) {
    std::string spec;
    // The shorthand tf is expanded before comparing, so "tf mixed" accepts true, false and mixed,
    // but a literal value of "tf" is bad.
    for (const auto& tok : split_ws(it->second)) spec += (tok == "tf" ? "true false" : tok) + " ";
    for (const auto& tok : split_ws(spec)) {
      if (tok == w) return false;
    }
    return true;
  }
  if (auto it = TOKEN_LISTS.find(key); it != TOKEN_LISTS.end()) {
    for (const auto& tok : split_ws(w)) {
      // One unknown token spoils the whole list: "additions foo" is bad for aria-relevant.
      if (!it->second.count(tok)) return true;
    }
    return false;
  }
  if (INTS.count(key)) {
    bool minus = !w.empty() && w[0] == '-';
    std::string_view body = std::string_view(w).substr(minus ? 1 : 0);
    // Also catches a lone "-", whose body is empty.
    if (!digits(body)) return true;
    // For the other integer attributes sign and zero do not matter: aria-setsize="-1" passes,
    // while aria-level="-1" and "00" are bad.
    if (!MIN1.count(key)) return false;
    if (minus) return true;
    // Below 1 exactly when every digit is a zero (of any script).
    for (char32_t cp : to_u32(body)) {
      if (u_charDigitValue(static_cast<UChar32>(cp)) != 0) return false;
    }
    return true;
  }
  if (NUMS.count(key)) {
    static const Regex re(R"(-?\d+(\.\d+)?)");
    return !re.fullmatch(w).has_value();
  }
  return false;
}

std::string landmark_role(Node e, const Vis& V) {
  std::string r = role_attr(e);
  // An explicit role shuts out the tag: a nav with role="list" is no landmark.
  if (!r.empty()) return LANDMARK_ROLES.count(r) ? r : "";
  std::string t = e.tag();
  if (t == "main") return "main";
  if (t == "nav") return "navigation";
  if (t == "search") return "search";
  if (t == "header" || t == "footer") {
    if (has_ancestor(e, SECTION_TAGS, SECTION_ROLES)) return "";
    return t == "header" ? "banner" : "contentinfo";
  }
  if (t == "aside") {
    // ASIDE_TAGS lacks main, so an unnamed aside directly in main is still complementary, whereas
    // a header there is no banner.
    if (!has_ancestor(e, ASIDE_TAGS, ASIDE_ROLES)) return "complementary";
    return named(e, V) ? "complementary" : "";
  }
  if (t == "section") return named(e, V) ? "region" : "";
  if (t == "form") return named(e, V) ? "form" : "";
  return "";
}

}  // namespace zelto::checks::accessibility
