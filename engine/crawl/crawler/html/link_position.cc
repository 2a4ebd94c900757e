// Link position by the link's ancestors.
#include "html/link_position.h"

#include <algorithm>
#include <span>

#include "core/text.h"

namespace zelto::crawl {
namespace {

// Affixes that make a token a filter or a menu word on their own:
// "filterbar", "facetlist"; "sidenav", "submenu", "mainnavbar".
const std::array<std::string_view, 2> kFilterPrefixes{"filter", "facet"};
const std::array<std::string_view, 3> kMenuSuffixes{"nav", "menu", "navbar"};

bool is_token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

using Tokens = std::set<std::string, std::less<>>;

bool starts_with_any(std::string_view t, std::span<const std::string_view> prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return t.starts_with(p); });
}

bool ends_with_any(std::string_view t, std::span<const std::string_view> suffixes) {
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [&](std::string_view s) { return t.ends_with(s); });
}

// Which word families an element's class and id tokens hold, found in one
// pass over the lower-cased text without keeping the tokens: a class
// attribute of megabytes costs one scan, not a set of all its words.
struct TokenKinds {
  bool filter = false, footer = false, menu = false;
};

TokenKinds token_kinds(std::string_view text) {
  TokenKinds k;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_token_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_token_char(text[i])) ++i;
    std::string_view t = text.substr(start, i - start);
    k.filter = k.filter || FILTER_TOKENS.contains(t) || starts_with_any(t, kFilterPrefixes);
    k.footer = k.footer || FOOTER_TOKENS.contains(t);
    k.menu = k.menu || MENU_TOKENS.contains(t) || ends_with_any(t, kMenuSuffixes);
  }
  return k;
}

std::string role_of(const Node& el) {
  return zelto::lower(el.get("role"));
}

bool is_content(const std::string& tag, const std::string& role) {
  return tag == "main" || tag == "article" || role == "main";
}

}  // namespace

// The position this ancestor decides, or "" when it decides nothing.
std::string_view LinkPositions::decide(const Node& el) {
  const std::string tag = el.tag();
  const std::string role = role_of(el);
  const TokenKinds tokens = token_kinds(zelto::lower(el.get("class") + " " + el.get("id")));

  if (tag == "form" || tokens.filter) return "filters";
  if (is_content(tag, role)) return "body";
  if (tag == "footer" || role == "contentinfo") return inside_content(el) ? "body" : "footer";
  if (tag == "header" || role == "banner") return inside_content(el) ? "body" : "menu";
  if (tokens.footer) return "footer";
  if (tag == "nav" || role == "navigation" || role == "menubar" || role == "menu" || tokens.menu) {
    return "menu";
  }
  return {};
}

// Walks up from el to the first element already known (or the top), then
// fills in the elements passed on the way down, so each element of a page
// is judged once however many links it holds.
template <typename Value, typename Judge>
Value LinkPositions::memo(std::unordered_map<const void*, Value>& known, Node el, Value top,
                          Judge judge) {
  std::vector<Node> path;
  Value value = top;
  for (Node up = el; up; up = up.parent()) {
    auto found = known.find(up.raw());
    if (found != known.end()) {
      value = found->second;
      break;
    }
    path.push_back(up);
  }
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    value = judge(*it, value);
    known.emplace(it->raw(), value);
  }
  return value;
}

bool LinkPositions::inside_content(const Node& el) {
  Node up = el.parent();
  if (!up) return false;
  return memo<bool>(content_, up, false, [](const Node& n, bool above) {
    return above || is_content(n.tag(), role_of(n));
  });
}

std::string_view LinkPositions::of(const Node& a) {
  Node up = a.parent();
  if (!up) return "body";
  return memo<std::string_view>(positions_, up, "body",
                                [this](const Node& n, std::string_view above) {
                                  std::string_view own = decide(n);
                                  return own.empty() ? above : own;
                                });
}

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
  return POS_TOKEN(zelto::lower(el.get("class") + " " + el.get("id")));
}

bool in_content(const Node& el) {
  return LinkPositions().inside_content(el);
}

std::string link_position(const Node& a) {
  return std::string(LinkPositions().of(a));
}

}  // namespace zelto::crawl
