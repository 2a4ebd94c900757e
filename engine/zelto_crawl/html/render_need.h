// Whether a page's text is in the HTML the server sent or only shows once
// scripts run, judged from the HTML alone: "server", "partial" or
// "javascript", with one line saying why ("#__next app root with 480 words,
// hydrated (__NEXT_DATA__)").
#pragma once

#include <string>
#include <string_view>

#include "html/document.h"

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

// doc is the parsed page (any element of it), body the raw response body.
// Throws on a failure while measuring; never returns an empty need.
RenderNeed render_need(const Node& doc, std::string_view body);

}  // namespace zelto::crawl
