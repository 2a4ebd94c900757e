// Where a link sits in its page: "body", "menu", "footer" or "filters".
//
// The link's ancestors are read nearest first (never the link itself); the
// first one that says anything decides: a form or a filter word makes
// filters, main/article content makes body, a footer or header landmark
// makes footer or menu unless it lies inside the content, a footer word makes
// footer, and navigation makes menu. Words come from class and id split at
// every character that is not an ASCII letter or digit: "main-nav" gives
// "main" and "nav", "mainNav" gives "mainnav".
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "document.h"

namespace zelto::crawl {

// The four positions, in this order.
inline const std::array<std::string_view, 4> POSITIONS{"body", "menu", "footer", "filters"};

inline const std::set<std::string, std::less<>> MENU_TOKENS{
    "nav",    "navbar",     "navigation",  "menu",     "menubar", "megamenu",
    "topbar", "breadcrumb", "breadcrumbs", "masthead", "sitenav", "mainnav"};
inline const std::set<std::string, std::less<>> FOOTER_TOKENS{"footer", "colophon", "sitefooter"};
inline const std::set<std::string, std::less<>> FILTER_TOKENS{
    "filter",     "filters",     "facet",   "facets", "faceted", "refine",
    "refinement", "refinements", "sorting", "sortby", "layered"};

// POS_TOKEN: every run of ASCII letters and digits in text (expected lower
// case), left to right.
std::set<std::string, std::less<>> POS_TOKEN(std::string_view text);

// The tokens of an element: its class, a space and its id, lower-cased.
std::set<std::string, std::less<>> element_tokens(const Node& el);

// The position of link element a.
std::string link_position(const Node& a);

// The positions of the links of one page: each element is judged once and
// remembered, so a page costs time in proportion to its size however many
// links share a long chain of ancestors. Valid while the tree is unchanged.
class LinkPositions {
 public:
  std::string_view of(const Node& a);
  bool inside_content(const Node& el);

 private:
  std::string_view decide(const Node& el);
  template <typename Value, typename Judge>
  Value memo(std::unordered_map<const void*, Value>& known, Node el, Value top, Judge judge);

  std::unordered_map<const void*, std::string_view> positions_;
  std::unordered_map<const void*, bool> content_;
};

// True when some ancestor of el (not el itself) is a main or article element
// or has the role main.
bool in_content(const Node& el);

}  // namespace zelto::crawl
