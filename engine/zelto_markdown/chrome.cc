// The page chrome test: which nodes the conversion leaves out with all they
// hold. It reads the tag, three attributes and the words of class and id,
// never text, position or style. Words are whole runs of ASCII letters and
// digits: "site-footer" has "footer" and is chrome, "sr-only" has "sr" and
// "only" and is not, "srOnly" is one word "sronly" and is.
#include <array>

#include "core/text.h"
#include "tree.h"
#include "zelto_crawl/html/link_position.h"
#include "zelto_markdown.h"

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

}  // namespace

bool in_drop(std::string_view tag) {
  return member(DROP, tag);
}

bool chrome(const Node& el) {
  if (!is_element(el.raw())) return false;
  if (in_drop(tag_of(el.raw()))) return true;
  std::optional<std::string> role = el.attr("role");
  if (role && member(CHROME_ROLES, lower(*role))) return true;
  if (el.has_attr("hidden")) return true;
  if (el.attr("aria-hidden") == "true") return true;
  for (const std::string& tok : crawl::element_tokens(el)) {
    if (crawl::MENU_TOKENS.count(tok) || crawl::FOOTER_TOKENS.count(tok) ||
        crawl::FILTER_TOKENS.count(tok) || member(HIDDEN_TOKENS, tok)) {
      return true;
    }
  }
  return false;
}

}  // namespace zelto::markdown
