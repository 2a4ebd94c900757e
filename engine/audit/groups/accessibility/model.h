// The accessibility semantics model: fixed ARIA and text tables, and pure
// functions over one parsed page (roles, allowed roles and values,
// landmarks, accessible names, the visibility index, Tab reachability,
// text spacing). Nothing here keeps state between calls but the visible
// text of a document's elements, which its Vis reads once for each way of
// reading it (names.cc) and every later call takes from there.
//
// Choices where the model leaves room:
//  - Tables are sorted sets and maps of texts; lookups are exact.
//  - White space is the fixed set of 29 characters below (category Zs and
//    bidirectional classes B, S, WS), never a library's own notion.
//  - The name computation and the visibility walk keep their own stacks,
//    so markup nested 100,000 deep costs heap, never the call stack.
//  - Visibility sets hold element nodes only.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/name_hash.h"
#include "core/regex.h"
#include "crawl/crawler/crawler.h"

namespace zelto::checks::accessibility {

using crawl::Doc;
using crawl::Node;
using Words = std::set<std::string>;

// Role and attribute tables.
extern const Words ROLES, DEPRECATED, ARIA, GLOBAL;
extern const std::string ARIA_EL;
extern const std::map<std::string, Words> ATTR_ROLES;
extern const std::map<std::string, std::string> TOKENS;
extern const std::map<std::string, Words> TOKEN_LISTS;
extern const Words INTS, MIN1, NUMS;
extern const std::map<std::string, std::vector<std::string>> REQUIRED_ATTR;
extern const std::map<std::string, Words> CHILDREN;
extern const Words REVIEW_EMPTY;
extern const std::map<std::string, Words> PARENTS;
extern const std::map<std::string, std::string> IMPLICIT;
extern const std::map<std::string, std::string> INPUT_ROLE;
extern const Words NO_ROLE, BUTTONISH;
extern const std::map<std::string, Words> ALLOWED_ROLES;
extern const Words WIDGET, COMPOSITE, SCROLL_ROLES, SCROLL_TAGS;
extern const std::vector<std::string> NATIVE_FOCUS;
extern const Words LANDMARK_ROLES, PRES_CHILDREN, NAMING, LABELABLE, GENERIC_NO_NAME, ROLE_NO_NAME;

// Text, style and autocomplete tables.
extern const Words SKIP_TEXT;
extern const Regex SR_ONLY;
extern const Regex HIDE_STYLE;
extern const std::string LANDMARK_XP;
extern const Words AUTOFILL, CONTACT, AUTO_STATE;

// The white-space set and the text rules built on it.
bool is_ws(char32_t cp);
std::string trim(std::string_view s);
std::vector<std::string> split_ws(std::string_view s);
std::string collapse(std::string_view s);
bool blank(std::string_view s);
// A regular-expression class of the 29 white-space characters, for patterns.
extern const std::string WS;

// Roles.
std::vector<std::string> roles(Node e);
std::string role_attr(Node e);
std::string role_of(Node e);
std::string role_now(Node e);
std::vector<std::string> words(std::string_view s);

// Allowed roles (nullopt: no restriction), attribute values, landmarks.
class Vis;
std::optional<Words> allowed_roles(Node e);
bool bad_value(std::string_view k, std::string_view v);
std::string landmark_role(Node e, const Vis& V);

// The visible text of every element of one document for one way of
// reading it, in one buffer: an element's text, white space not yet
// collapsed, is the span of the buffer kept for it.
struct TextSpans {
  std::string text;
  std::unordered_map<const void*, std::pair<std::size_t, std::size_t>> spans;
};

// The visibility index of one document.
class Vis {
 public:
  explicit Vis(const Doc& d);
  using Set = std::unordered_set<const void*>;
  Set hid, gone, dead;
  NameMap<Node> ids;
  NameMap<std::vector<Node>> labels;
  NameMap<Node> owner;

  bool in_hid(Node e) const { return hid.count(e.raw()) > 0; }
  bool in_gone(Node e) const { return gone.count(e.raw()) > 0; }
  bool in_dead(Node e) const { return dead.count(e.raw()) > 0; }
  Node id(const std::string& value) const;

  // The document's top element, and its texts for each of the eight ways
  // content() reads (labels, inref, keep), each built on first use; copies
  // of this index share them.
  Node top;
  struct Texts {
    std::array<std::once_flag, 8> once;
    std::array<TextSpans, 8> reads;
  };
  std::shared_ptr<Texts> texts = std::make_shared<Texts>();
};

// Accessible names and visible text.
std::string name(Node e, const Vis& V, bool from_content = true);
std::string labelled(Node e, const Vis& V, bool inref = false);
std::string label_text(Node e, const Vis& V);
std::string content(Node e, const Vis& V, bool labels = true, bool inref = false,
                    bool keep = false);
std::string part(Node ch, const Vis& V, bool labels, bool inref = false, bool keep = false);

// Keyboard reachability and text spacing.
bool tabbable(Node e, const Vis* V = nullptr);
std::optional<double> spacing_em(std::string_view prop, std::string_view v);

}  // namespace zelto::checks::accessibility
