// Link position by the link's ancestors.
#include "html/link_position.h"

#include <algorithm>

#include "core/text.h"

namespace zelto::crawl {
namespace {

// Affixes that make a token a filter or a menu word on their own:
// "filterbar", "facetlist"; "sidenav", "submenu", "mainnavbar".
const std::array<std::string_view, 2> kFilterPrefixes{"filter", "facet"};
const std::array<std::string_view, 3> kMenuSuffixes{"nav", "menu", "navbar"};

// Only lower-case ASCII passes, so text must be lowered before it is split: "Nav" would come out
// as "av".
bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

using Tokens = std::set<std::string, std::less<>>;

bool shares(const Tokens& tokens, const Tokens& words) {
  return std::any_of(tokens.begin(), tokens.end(),
                     [&](const std::string& t) { return words.contains(t); });
}

template <std::size_t N>
bool any_starts_with(const Tokens& tokens, const std::array<std::string_view, N>& prefixes) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](std::string_view p) { return t.starts_with(p); });
  });
}

template <std::size_t N>
bool any_ends_with(const Tokens& tokens, const std::array<std::string_view, N>& suffixes) {
  return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) {
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](std::string_view s) { return t.ends_with(s); });
  });
}

std::string role_of(const Node& el) {
  return zelto::lower(el.get("role"));
}

bool is_content(const std::string& tag, const std::string& role) {
  return tag == "main" || tag == "article" || role == "main";
}

// The position this ancestor decides, or "" when it decides nothing.
std::string_view decide(const Node& el) {
  const std::string tag = el.tag();
  const std::string role = role_of(el);
  const Tokens tokens = element_tokens(el);

  // Filters are tested ahead of everything else, so an element with a filter word gives "filters"
  // even when it is itself a main or article.
  if (tag == "form" || shares(tokens, FILTER_TOKENS) || any_starts_with(tokens, kFilterPrefixes)) {
    return "filters";
  }
  if (is_content(tag, role)) return "body";
  // A footer or banner inside an article or main belongs to that content, so its links count as
  // body; only one with no such ancestor is the page's own.
  if (tag == "footer" || role == "contentinfo") return in_content(el) ? "body" : "footer";
  if (tag == "header" || role == "banner") return in_content(el) ? "body" : "menu";
  // Tested before the menu words, so a nav whose class holds a FOOTER_TOKENS word gives "footer",
  // not "menu".
  if (shares(tokens, FOOTER_TOKENS)) return "footer";
  if (tag == "nav" || role == "navigation" || role == "menubar" || role == "menu" ||
      shares(tokens, MENU_TOKENS) || any_ends_with(tokens, kMenuSuffixes)) {
    return "menu";
  }
  return {};
}

}  // namespace

// Splits text at every byte outside a-z and 0-9 and drops repeats: "site-footer_2" gives "2",
// "footer" and "site".
Tokens POS_TOKEN(std::string_view text) {
  Tokens tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_token_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_token_char(text[i])) ++i;
    tokens.emplace(text.substr(start, i - start));
  }
  return tokens;
}

Tokens element_tokens(const Node& el) {
  // The space keeps the last word of class apart from the first of id: class "top" with id "nav"
  // gives two tokens, not "topnav".
  return POS_TOKEN(zelto::lower(el.get("class") + " " + el.get("id")));
}

bool in_content(const Node& el) {
  for (Node up = el.parent(); up; up = up.parent()) {
    if (is_content(up.tag(), role_of(up))) return true;
  }
  return false;
}

// The nearest ancestor that decides wins, and the link's own tag and class are not looked at. A
// link in a plain nav inside main is therefore "menu", since the nav is met before the main.
std::string link_position(const Node& a) {
  for (Node up = a.parent(); up; up = up.parent()) {
    std::string_view position = decide(up);
    if (!position.empty()) return std::string(position);
  }
  return "body";
}

}  // namespace zelto::crawl
