// The head scan: where each element of a page's raw HTML lands when an HTML
// parser with scripting off builds the tree, following the insertion modes
// of the HTML standard up to the body (initial, before html, before head,
// in head, in head noscript, after head), and counting what comes after.
//
//   <head><title>A</title><div>x</div><meta name=robots content=noindex>
//
// The <div> ends the head early (closed_by "<div>"), so the robots meta
// after it lands in the body, where search engines no longer read it.
//
// Places: "head" (inside the head element), "after-head" (met after the
// head closed but before the body started, where the parser moves base,
// link, meta, script, style, template, title and noframes back into the
// head, so such an element still counts as head content) and "body".
//
// Choices where the standard needs more than a head scan:
//  - events hold every start tag, html/head/body included, in source order;
//  - text that is only white space never ends the head; a comment never
//    does; a doctype after the first thing changes no mode, but the text
//    of the first doctype met is kept wherever it stands, so
//    "hello<!DOCTYPE html>" has first_thing "text" and doctype "DOCTYPE html";
//  - seen_html is set by an <html> start tag wherever it stands;
//  - closed_by is "<tag>" for a start tag, "</tag>" for an end tag (body,
//    html, br) and "text" for text that ended the head before its </head>,
//    followed by " inside <noscript>" when it stood in a noscript of the
//    head ("<img> inside <noscript>");
//  - the content of script, style, title, textarea, xmp, iframe, noembed
//    and noframes is skipped as text, as the tokenizer does;
//  - template content is scanned and lands where its template stands; it
//    never ends the head;
//  - an svg or math element is an event, what stands inside it is not: its
//    title, style or script are SVG or MathML elements (the icon's title is
//    no second document title) and their content is no raw text; a start
//    tag the standard lists as leaving foreign content (p, div, span, img…)
//    ends it, as an end tag of the svg or math element does;
//  - a leading byte order mark is no text (decoders drop it);
//  - character references in attribute values: the five named ones
//    (amp, lt, gt, quot, apos, nbsp) and numeric ones are decoded.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelto::checks {

using Attrs = std::vector<std::pair<std::string, std::string>>;  // lower-case names, first wins

struct ScanEvent {
  std::string tag;
  Attrs attrs;
  std::string place;         // "head", "after-head" or "body"
  bool in_noscript = false;  // inside a <noscript> of the head; one of the body is no matter
  std::optional<std::string> attr(std::string_view name) const;
};

// An element test over a tag name and its attributes.
using ElementTest = std::function<bool(const std::string& tag, const Attrs& attrs)>;

struct Scan {
  std::string doctype;      // text between "<!" and ">", e.g. "DOCTYPE html"; "" when none
  std::string first_thing;  // "doctype", "text" or the first element's tag; "" for an empty page
  std::vector<ScanEvent> events;
  std::string closed_by;              // what ended the head before its </head>; "" when nothing did
  bool head_end_after_close = false;  // a </head> came after the head was closed early
  bool seen_html = false;             // an explicit <html> start tag
  bool seen_body = false;             // an explicit <body> start tag
  bool text_before_html = false;      // non-blank text before the html element began
  int head_tags = 0;                  // <head> start tags
  int body_tags = 0;                  // <body> start tags

  // The places where the elements passing test end up.
  std::set<std::string> landed(const ElementTest& test) const;
};

// Scans decoded page text (UTF-8).
Scan scan_html(std::string_view text);

}  // namespace zelto::checks
