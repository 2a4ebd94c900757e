// Whether a page's text is in the HTML the server sent or only shows once
// scripts run, judged from the HTML alone: "server", "partial" or
// "javascript", with one line saying why ("#__next app root with 480 words,
// hydrated (__NEXT_DATA__)").
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document.h"

namespace zelto::crawl {

struct RenderNeed {
  std::string need;  // "server", "partial" or "javascript"
  std::string why;
};

// The page's text that a reader sees: the text nodes below its body that
// are not inside script, style, noscript, template or svg, joined with
// single spaces (not collapsed).
std::string visible_text(const Node& doc);
// The words of text: runs of two or more letters (any script) or
// non-decimal numerals, as the pattern [\p{L}\p{Nl}\p{No}]{2,} finds them.
std::size_t count_words(std::string_view text);
// count_words(visible_text(doc)), counted without building the text.
std::size_t visible_words(const Node& doc);
// The same for the text below one element (nothing when it lies inside one
// of those elements).
std::string visible_text_below(const Node& el);

// The element a script application renders into: the first element in
// document order with the id root, app, __next, ___gatsby, __nuxt,
// __layout, q-app or svelte, a data-reactroot or ng-app attribute, or the
// tag nuxt or app-root. Empty when the page has none.
Node app_root(const Node& doc);

// The first marker of a hydrating script framework in the raw body, as the
// pattern __NEXT_DATA__|__NUXT__|__INITIAL_STATE__|__PRELOADED_STATE__|
// __APOLLO_STATE__|__remixContext|__sveltekit|__staticRouterHydrationData|
// data-server-rendered|astro-island finds it with ASCII letters of either
// case ("__ſveltekit" is no marker); empty when the body has none.
std::string_view hydration_marker(std::string_view body);

// What render_need reads of the page's tree, all found by one walk over it.
struct PageText {
  std::vector<Node> bodies;        // the bodies in no other body, as //body selects them
  std::vector<Node> scripts;       // as //script selects them
  Node app_root;                   // app_root()
  std::size_t words = 0;           // visible_words()
  std::size_t app_root_words = 0;  // count_words(visible_text_below(app_root))
  // Two text nodes stood side by side (the parser leaves none): joining
  // them, as a line break's space does, could change the words.
  bool texts_side_by_side = false;
};
PageText page_text(const Node& doc);

// Gathers a PageText while a walk_tree (html/libxml_tree.h) goes over every
// node of the page, so that a reader walking the page for its own ends
// measures it in the same pass. A text node is visible where no element
// around it is hidden: the words are counted as the walk passes them.
class PageTextWalk {
 public:
  // doc: any node of the page; the app root is looked for below its top
  // element.
  explicit PageTextWalk(const Node& doc);
  void node(_xmlNode* n);
  void enter(const _xmlNode* e) { step(e, 1); }
  void leave(const _xmlNode* e) { step(e, -1); }
  PageText take() { return std::move(found_); }

 private:
  void step(const _xmlNode* e, int by);

  const _xmlNode* top_element_;
  bool within_top_ = false;  // below top_element_ or top_element_ itself
  int bodies_open_ = 0;
  int hidden_open_ = 0;  // script, style, noscript, template and svg elements around
  bool in_app_root_ = false;
  PageText found_;
};

// doc is the parsed page (any element of it), body the raw response body.
// Throws on a failure while measuring; never returns an empty need.
RenderNeed render_need(const Node& doc, std::string_view body);
// The same from the measures of doc's tree that page_text (or a
// PageTextWalk) took.
RenderNeed render_need(const Node& doc, std::string_view body, const PageText& text);

}  // namespace zelto::crawl
