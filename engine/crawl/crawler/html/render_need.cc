// Rendering need: a few measures of the page and seven rules tried in order.
// Every comparison is strict: 200 visible words is not "below 200".
#include "html/render_need.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include <libxml/tree.h>
#include <unicode/uchar.h>

#include "core/regex.h"
#include "core/text.h"
#include "core/utf8_scan.h"
#include "html/codecs.h"
#include "html/libxml_tree.h"

namespace zelto::crawl {
namespace {

// Text that a reader sees: not inside script, style, noscript, template or
// svg. As XPath: "//body//" or ".//" (from the app root) followed by
//   text()[not(ancestor::script) and not(ancestor::style) and
//          not(ancestor::noscript) and not(ancestor::template) and not(ancestor::svg)]
// The walk below selects the same text nodes without testing the ancestors
// of every text node; the tests hold it to the XPath form.
const std::vector<std::string_view> kHidden{"script", "style", "noscript", "template", "svg"};

// An app root: the first element in document order with one of these ids,
// a data-reactroot or ng-app attribute, or one of these tag names. As XPath:
//   //*[@id='root' or @id='app' or … or self::nuxt or self::app-root][1]
const std::vector<std::string_view> kAppRootIds{"root",   "app",      "__next", "___gatsby",
                                                "__nuxt", "__layout", "q-app",  "svelte"};
const std::vector<std::string_view> kAppRootTags{"nuxt", "app-root"};

const std::string kNoscriptText = "//noscript//text()";

// Thresholds; every test is strict.
constexpr long kAppRootWordsBelow = 20;
constexpr long kFewWordsBelow = 200;
constexpr long kVeryFewWordsBelow = 30;
constexpr long kManyScriptsAbove = 2;
constexpr long kThinWordsBelow = 80;
constexpr double kTextShareBelow = 0.01;
constexpr long kInlineScriptAbove = 20000;

// The ASCII markers of a hydrating script framework, in the order the
// pattern of hydration_marker names them, each with the place of its first
// '_' or '-': bytes without case, where the search for it starts.
struct Marker {
  constexpr Marker(const char* marker) : text(marker), anchor(text.find_first_of("_-")) {}
  std::string_view text;
  std::size_t anchor;
};
constexpr std::array<Marker, 10> kHydrationMarkers{
    "__NEXT_DATA__",        "__NUXT__",       "__INITIAL_STATE__", "__PRELOADED_STATE__",
    "__APOLLO_STATE__",     "__remixContext", "__sveltekit",       "__staticRouterHydrationData",
    "data-server-rendered", "astro-island"};
// The farthest any marker's anchor stands from its start.
constexpr std::size_t kFarthestAnchor = [] {
  std::size_t farthest = 0;
  for (const Marker& marker : kHydrationMarkers) farthest = std::max(farthest, marker.anchor);
  return farthest;
}();

const zelto::Regex& _HYDRATE() {
  static const zelto::Regex re("hydrat(e|ion)", zelto::Regex::IGNORECASE | zelto::Regex::ASCII);
  return re;
}

const zelto::Regex& _NOSCRIPT() {
  static const zelto::Regex re(
      R"(\b(enable|activate|turn on|switch on|requires?|needs?|support|allow)\b.{0,40}\bjavascript\b|\bjavascript\b.{0,40}\b(enabled|disabled|required|needed|off|is not))",
      zelto::Regex::IGNORECASE | zelto::Regex::DOTALL);
  return re;
}

std::string join_spaced(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += ' ';
    out += parts[i];
  }
  return out;
}

// A character of a word: a letter (L), a letter numeral (Nl) or another
// numeral (No). Digits, "_", marks and punctuation end a word.
bool word_character(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::size_t count_words(std::string_view text) {
  std::size_t words = 0;
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // ASCII holds no letters but A-Z and a-z, and no numerals of the kinds
    // counted: those bytes are judged without decoding.
    if (const auto b = static_cast<unsigned char>(text[i]); b < 0x80) {
      ++i;
      if ((b | 0x20) >= 'a' && (b | 0x20) <= 'z') {
        ++run;
        continue;
      }
      if (run >= 2) ++words;
      run = 0;
      continue;
    }
    const utf8::Step step = utf8::decode(text, i);
    i += step.length;
    if (step.ok && word_character(step.code_point)) {
      ++run;
      continue;
    }
    if (run >= 2) ++words;
    run = 0;
  }
  return run >= 2 ? words + 1 : words;
}

namespace {

bool under_hidden(const Node& el) {
  for (const Node& up : el.ancestors()) {
    if (std::find(kHidden.begin(), kHidden.end(), up.tag()) != kHidden.end()) return true;
  }
  return false;
}

bool hidden(const xmlNode* e) {
  for (std::string_view name : kHidden)
    if (name_is(e->name, name)) return true;
  return false;
}

// Read from the element's own attribute list: a page of a hundred thousand
// elements is judged without a string made for each of them.
bool is_app_root(const xmlNode* e) {
  for (std::string_view tag : kAppRootTags)
    if (name_is(e->name, tag)) return true;
  bool id_seen = false;  // only the first id counts, as a lookup by name finds it
  for (xmlAttr* a = e->properties; a != nullptr; a = a->next) {
    if (name_is(a->name, "data-reactroot") || name_is(a->name, "ng-app")) return true;
    if (id_seen || !name_is(a->name, "id")) continue;
    id_seen = true;
    std::string spare;
    const std::string_view id = Node(reinterpret_cast<xmlNode*>(a)).value(spare);
    if (std::find(kAppRootIds.begin(), kAppRootIds.end(), id) != kAppRootIds.end()) return true;
  }
  return false;
}

// The element at the top of the tree that holds node.
const xmlNode* top_element(const Node& node) {
  Node top = node;
  while (top.parent()) top = top.parent();
  return top.raw();
}

}  // namespace

PageTextWalk::PageTextWalk(const Node& doc) : top_element_(top_element(doc)) {}

void PageTextWalk::node(xmlNode* n) {
  if (is_text_node(n)) {
    if (is_text_node(n->prev)) found_.texts_side_by_side = true;
    if (hidden_open_ > 0 || (bodies_open_ == 0 && !in_app_root_)) return;
    const std::size_t words = count_words(view_of(n->content));
    if (bodies_open_ > 0) found_.words += words;
    if (in_app_root_) found_.app_root_words += words;
    return;
  }
  if (n->type != XML_ELEMENT_NODE) return;
  if (n->parent == top_element_->parent) within_top_ = n == top_element_;
  if (named(n, "script")) found_.scripts.emplace_back(n);
  if (named(n, "body") && bodies_open_ == 0) found_.bodies.emplace_back(n);
  if (!found_.app_root && within_top_ && is_app_root(n)) found_.app_root = Node(n);
}

void PageTextWalk::step(const xmlNode* e, int by) {
  if (named(e, "body")) bodies_open_ += by;
  if (hidden(e)) hidden_open_ += by;
  if (found_.app_root.raw() == e) in_app_root_ = by > 0;
}

PageText page_text(const Node& doc) {
  if (!doc) return {};
  PageTextWalk walk(doc);
  walk_tree(reinterpret_cast<xmlNode*>(doc.raw()->doc), walk);
  return walk.take();
}

std::size_t visible_words(const Node& doc) {
  return page_text(doc).words;
}

std::string visible_text_below(const Node& el) {
  if (under_hidden(el)) return {};
  return join_spaced(el.texts(kHidden));
}

std::string visible_text(const Node& doc) {
  std::vector<std::string> parts;
  for (const Node& body : page_text(doc).bodies) {
    std::string text = visible_text_below(body);
    if (!text.empty()) parts.push_back(std::move(text));
  }
  return join_spaced(parts);
}

Node app_root(const Node& doc) {
  return page_text(doc).app_root;
}

namespace {

struct Measures {
  std::size_t visible_words = 0;
  std::size_t scripts = 0;
  std::size_t inline_chars = 0;
  std::string script_size;
  Node app_root;
  std::size_t app_root_words = 0;
  std::string label;
  std::string payload;
  double text_share = 0;
};

Measures measure(const Node& doc, const PageText& text, std::string_view body) {
  Measures m;
  m.visible_words = text.words;

  m.scripts = text.scripts.size();
  for (const Node& script : text.scripts) m.inline_chars += zelto::code_points(script.text());
  m.script_size = std::to_string(m.inline_chars / 1024) + " KB of inline scripts";

  m.app_root = text.app_root;
  if (m.app_root) {
    m.app_root_words = text.app_root_words;
    std::string id = m.app_root.get("id");
    m.label = id.empty() ? "<" + m.app_root.tag() + ">" : "#" + id;
  }

  m.payload = std::string(hydration_marker(body));
  // The share of text is read by one rule only, for pages with few words
  // and much script: only then is the collapsed text built.
  if (static_cast<long>(m.visible_words) < kThinWordsBelow &&
      static_cast<long>(m.inline_chars) > kInlineScriptAbove) {
    const std::size_t text_bytes = zelto::collapse_whitespace(visible_text(doc)).size();
    m.text_share = static_cast<double>(text_bytes) /
                   static_cast<double>(std::max<std::size_t>(body.size(), 1));
  }
  return m;
}

std::string percent(double share) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%", share * 100);
  return buffer;
}

bool noscript_asks_for_javascript(const Node& doc) {
  return _NOSCRIPT().test(join_spaced(doc.xpath_strings(kNoscriptText)));
}

// The pattern runs over the body with non-ASCII bytes masked, so only ASCII
// letters fold; a body without any is read as it is.
bool hydrate_call(std::string_view body) {
  return is_ascii(body) ? _HYDRATE().test(body) : _HYDRATE().test(ascii_view(body));
}

// Whether text is marker with its ASCII letters in either case.
bool is_marker(std::string_view text, std::string_view marker) {
  if (text.size() != marker.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto got = static_cast<unsigned char>(text[i]);
    const auto want = static_cast<unsigned char>(marker[i]);
    const bool letter = (want | 0x20) >= 'a' && (want | 0x20) <= 'z';
    if (got != want && !(letter && (got | 0x20) == (want | 0x20))) return false;
  }
  return true;
}

}  // namespace

// Every '_' of the body and then every '-' is looked at once (by memchr), and
// the markers anchored on that byte tried around it; no marker can start at
// or after one already found.
std::string_view hydration_marker(std::string_view body) {
  std::size_t first = std::string_view::npos;
  std::size_t length = 0;
  for (const char byte : {'_', '-'}) {
    for (std::size_t at = body.find(byte); at != std::string_view::npos;
         at = body.find(byte, at + 1)) {
      if (first != std::string_view::npos && at >= first + kFarthestAnchor) break;
      for (const Marker& marker : kHydrationMarkers) {
        if (marker.text[marker.anchor] != byte || at < marker.anchor) continue;
        const std::size_t start = at - marker.anchor;
        if (start < first && is_marker(body.substr(start, marker.text.size()), marker.text)) {
          first = start;
          length = marker.text.size();
        }
      }
    }
  }
  return first == std::string_view::npos ? std::string_view() : body.substr(first, length);
}

RenderNeed render_need(const Node& doc, std::string_view body) {
  return render_need(doc, body, page_text(doc));
}

RenderNeed render_need(const Node& doc, std::string_view body, const PageText& text) {
  const Measures m = measure(doc, text, body);
  const std::string words = std::to_string(m.visible_words);
  const long visible = static_cast<long>(m.visible_words);

  if (m.app_root && static_cast<long>(m.app_root_words) < kAppRootWordsBelow &&
      visible < kFewWordsBelow) {
    return {"javascript", "empty " + m.label + " app root, " + words + " words in the HTML"};
  }
  if (visible < kFewWordsBelow && m.scripts > 0 && noscript_asks_for_javascript(doc)) {
    return {"javascript", "<noscript> asks for JavaScript, " + words + " words in the HTML"};
  }
  if (visible<kVeryFewWordsBelow&& static_cast<long>(m.scripts)> kManyScriptsAbove) {
    return {"javascript", words + " words in the HTML next to " + std::to_string(m.scripts) +
                              " scripts, " + m.script_size};
  }
  if (visible < kThinWordsBelow &&
      m.text_share<kTextShareBelow&& static_cast<long>(m.inline_chars)> kInlineScriptAbove) {
    return {"javascript", "text is " + percent(m.text_share) + " of the HTML, " + words +
                              " words next to " + m.script_size};
  }
  if (m.app_root && (!m.payload.empty() || hydrate_call(body))) {
    std::string why =
        m.label + " app root with " + std::to_string(m.app_root_words) + " words, hydrated";
    if (!m.payload.empty()) why += " (" + m.payload + ")";
    return {"partial", why};
  }
  if (!m.payload.empty()) {
    return {"partial", words + " words in the HTML, hydrated (" + m.payload + ")"};
  }
  return {"server", words + " words in the HTML"};
}

}  // namespace zelto::crawl
