// The page chrome test: which nodes the conversion leaves out with all they
// hold. It reads the tag, three attributes and the words of class and id,
// never text, position or style. Words are whole runs of ASCII letters and
// digits: "site-footer" has "footer" and is chrome, "sr-only" has "sr" and
// "only" and is not, "srOnly" is one word "sronly" and is.
#include <array>

#include "core/text.h"
#include "crawl/crawler/crawler.h"
#include "markdown.h"
#include "tree.h"

namespace zelto::markdown {

namespace {

constexpr std::array<std::string_view, 17> DROP = {
    "script", "style",  "noscript", "template", "svg",      "iframe", "object", "embed", "canvas",
    "form",   "button", "select",   "input",    "textarea", "nav",    "aside",  "dialog"};

constexpr std::array<std::string_view, 7> CHROME_ROLES = {
    "navigation", "banner", "contentinfo", "search", "menubar", "menu", "dialog"};

// Cookie and consent banners, skip links, visually hidden and screen-reader text.
constexpr std::array<std::string_view, 7> HIDDEN_TOKENS = {
    "cookie", "cookies", "consent", "skip", "visually", "sronly", "screenreader"};

template <std::size_t N>
bool member(const std::array<std::string_view, N>& table, std::string_view v) {
  for (std::string_view t : table) {
    if (t == v) return true;
  }
  return false;
}

// The value of one attribute of el without a copy when it is one plain
// text (the common case); attrs read the rest.
struct Attributes {
  std::optional<std::string> role, aria_hidden, klass, id;
  bool hidden = false;
};

std::optional<std::string> value_of(xmlAttr* a) {
  xmlNode* v = a->children;
  if (v == nullptr) return std::string();
  if (v->next == nullptr && v->type == XML_TEXT_NODE && v->content != nullptr) {
    return std::string(reinterpret_cast<const char*>(v->content));
  }
  xmlChar* text = xmlNodeListGetString(a->doc, v, 1);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

Attributes attributes_of(const xmlNode* el) {
  Attributes at;
  for (xmlAttr* a = el->properties; a != nullptr; a = a->next) {
    if (a->type != XML_ATTRIBUTE_NODE || a->name == nullptr) continue;
    std::string_view name(reinterpret_cast<const char*>(a->name));
    if (name == "role") {
      if (!at.role) at.role = value_of(a);
    } else if (name == "hidden") {
      at.hidden = true;
    } else if (name == "aria-hidden") {
      if (!at.aria_hidden) at.aria_hidden = value_of(a);
    } else if (name == "class") {
      if (!at.klass) at.klass = value_of(a);
    } else if (name == "id") {
      if (!at.id) at.id = value_of(a);
    }
  }
  return at;
}

bool chrome_token(std::string_view tok) {
  std::string key(tok);
  return crawl::MENU_TOKENS.count(key) || crawl::FOOTER_TOKENS.count(key) ||
         crawl::FILTER_TOKENS.count(key) || member(HIDDEN_TOKENS, tok);
}

// True when a word of "class id", lower-cased, marks chrome. ASCII text is
// lowered in place; other text goes through the full Unicode lower case
// first (the Kelvin sign lowers to an ASCII "k").
bool chrome_words(const std::string& class_and_id) {
  bool ascii = true;
  for (unsigned char c : class_and_id) ascii = ascii && c < 0x80;
  std::string low = ascii ? ascii_lower(class_and_id) : lower(class_and_id);
  std::size_t i = 0;
  while (i < low.size()) {
    auto word = [&](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!word(low[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < low.size() && word(low[i])) ++i;
    if (chrome_token(std::string_view(low).substr(start, i - start))) return true;
  }
  return false;
}

}  // namespace

bool in_drop(std::string_view tag) {
  return member(DROP, tag);
}

bool chrome(const Node& el) {
  const xmlNode* raw = el.raw();
  if (!is_element(raw)) return false;
  if (in_drop(tag_of(raw))) return true;
  if (raw->properties == nullptr) return false;
  Attributes at = attributes_of(raw);
  if (at.role && member(CHROME_ROLES, lower(*at.role))) return true;
  if (at.hidden) return true;
  if (at.aria_hidden == "true") return true;
  if (!at.klass && !at.id) return false;
  return chrome_words(at.klass.value_or("") + " " + at.id.value_or(""));
}

}  // namespace zelto::markdown
