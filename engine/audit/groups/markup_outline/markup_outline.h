// The document structure group's module functions and predicates.
//
// Predicates over a parsed document take (url, doc); those over the head
// scan take (url, scan). run() in group.cc wires them to their check ids.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audit/base/checks_base.h"

namespace zelto::checks::markup_outline {

// The doctype prefixes of the HTML standard's initial insertion mode.
extern const std::vector<std::string> QUIRKS_PUBLIC;
extern const std::vector<std::string> LIMITED_PUBLIC;
extern const std::vector<std::string> HTML401_LOOSE;
extern const std::set<std::string> OBSOLETE;

// "quirks", "limited-quirks" or "no-quirks" for the text between "<!" and
// ">" of a doctype; "" gives "quirks".
std::string doctype_mode(std::string_view dt);

// The content of every viewport meta element, in document order.
std::vector<std::string> viewports(const Doc& d);
// The settings of the first viewport meta element; nullopt without one.
std::optional<std::map<std::string, std::string>> vp(const Doc& d);
// A setting read as a number: optional sign, then digits (single
// underscores between digits) with an optional fraction and exponent, or
// inf, infinity, nan in any case. nullopt when the text is no number.
std::optional<double> read_number(std::string_view text);

// The page's html element carries amp or ⚡. libxml2 drops the ⚡
// attribute, so the first <html> start tag of the head scan is read when
// there is one; the document alone sees only amp.
bool is_amp(const Doc& d, const Scan* s = nullptr);
// The <html> start tag of the scan carries amp or ⚡ (libxml2 drops ⚡).
bool amp_scan(const Scan& s);
// Labels of title, meta and canonical elements the parser put outside the
// head, sorted and distinct.
std::vector<std::string> outside_seo(const Scan& s);

// Scan predicates.
Answer robots_outside(const std::string& u, const Scan& s);    // HT-002
Answer noscript_content(const std::string& u, const Scan& s);  // HT-003
Answer invalid(const std::string& u, const Scan& s);           // HT-004
Answer head_missing(const std::string& u, const Scan& s);      // HT-005
Answer no_body(const std::string& u, const Scan& s);           // HT-006
Answer outline_broken(const std::string& u, const Scan& s);    // HT-034
Answer before_html(const std::string& u, const Scan& s);       // HT-035
Answer doctype(const std::string& u, const Scan& s);           // HT-036

// A page's viewport as the viewport checks read it, worked out once per
// page: viewports(d), vp(d) and is_amp(d).
struct Viewport {
  std::vector<std::string> contents;
  std::optional<std::map<std::string, std::string>> settings;
  bool amp = false;
};
Viewport view(const Doc& d, const Scan* s = nullptr);

// Viewport predicates.
Answer userscale(const Viewport& v);       // HT-007
Answer maxscale(const Viewport& v);        // HT-008
Answer many_viewports(const Viewport& v);  // HT-009
Answer no_viewport(const Viewport& v);     // HT-010
Answer no_width(const Viewport& v);        // HT-011
Answer fixed_width(const Viewport& v);     // HT-012
Answer no_initial(const Viewport& v);      // HT-013
Answer init(const Viewport& v);            // HT-014
Answer minscale(const Viewport& v);        // HT-015

// Every element of a page in document order, read once per page for the
// checks below, which would each walk the whole tree again otherwise.
struct Elements {
  std::vector<Node> all;
  std::set<std::string> tags;
};
Elements elements(const Doc& d);

// Lists, tables and markup.
Answer stray_li(const Doc& d, const Elements& e);       // HT-018
Answer list_kids(const Doc& d, const Elements& e);      // HT-019
Answer hidden_body(const Doc& d, const Elements& e);    // HT-020
Answer blink(const Doc& d, const Elements& e);          // HT-021
Answer marquee(const Doc& d, const Elements& e);        // HT-024
Answer headers_attr(const Doc& d, const Elements& e);   // HT-025
Answer header_only(const Doc& d, const Elements& e);    // HT-026
Answer big_table(const Doc& d, const Elements& e);      // HT-030
Answer obsolete_tags(const Doc& d, const Elements& e);  // HT-040
Answer empty_src(const Doc& d, const Elements& e);      // HT-042

}  // namespace zelto::checks::markup_outline
