// The page record of one fetched response: head facts, first heading, links
// with anchor text, nofollow mark and position, resources, alternates and
// the rendering need. A response that is not HTML, has no body or cannot be
// parsed gives a record whose fields are all empty.
//
// Every reference is resolved against the page's base address (its first
// <base href>, else the page address) and brought to normal form; one that
// gives no http or https address is dropped. A <base href> that cannot be
// resolved at all (a broken bracketed host) is passed over, so the page
// keeps its own address as base rather than losing every fact.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "html.h"

namespace zelto::crawl {

// Media-type prefixes of HTML responses.
inline const std::array<std::string_view, 2> HTML_TYPES{"text/html", "application/xhtml+xml"};

// True when the media type begins with one of HTML_TYPES.
bool is_html_type(std::string_view ctype);

struct LinkRecord {
  std::string target;  // absolute, normalised
  std::string anchor;  // trimmed, at most 200 characters
  std::string rel;     // "nofollow" or ""
  std::string pos;     // "body", "menu", "footer" or "filters"
};

struct PageRecord {
  std::vector<LinkRecord> links;
  std::vector<std::string> resources;
  std::vector<std::string> alternates;
  std::string title;
  std::string description;
  std::string canonical;
  std::string robots;
  std::string h1;
  std::string render_need;
  std::string render_why;
  // Whether the page names an icon (rel icon or apple-touch-icon): one that
  // names none has the browser ask for /favicon.ico.
  bool names_icon = false;
  // Whether one of its inline <style> elements nests its rules past
  // kMaxNesting (html/css_refs.h), so it was read only to that depth; for a
  // stylesheet the crawl sets it from css_refs.
  bool style_too_deep = false;
};

// The XPath texts that define what extract reads, by what they find
// ("title", "links"…), in the order of PageNodes' fields.
const std::vector<std::pair<std::string_view, std::string_view>>& extract_queries();

// The nodes each of extract_queries() selects, in the same order and
// document order within each, found by one walk over the whole tree.
struct PageNodes {
  std::vector<Node> base, title, description, canonical, robots, h1, links, alternates, resources,
      image_candidates, styles;
  // The field of the query at index i of extract_queries().
  const std::vector<Node>& at(std::size_t i) const;
};
PageNodes page_nodes(const Doc& doc);

// Only the body's first kPageLimit bytes are parsed (html/page_limit.h):
// what a page holds past them is not read, as Googlebot reads no further.
// url: the address the page was fetched from; body: the raw body; ctype: the
// media type, lower case without parameters; content_type: the raw
// Content-Type header value, read for the character set only. stop is asked
// now and then while a large page is read; when it says yes, the page is
// given up with PageStopped and nothing of it is returned.
PageRecord extract(std::string_view url, std::string_view body, std::string_view ctype,
                   std::string_view content_type = {}, const StopRequest& stop = {});
// The same, handing on the parsed document (empty when the body was not
// parsed) to readers that need more of the page, so it is parsed once.
// The document's <br> elements carry a space after them.
PageRecord extract(std::string_view url, std::string_view body, std::string_view ctype,
                   std::string_view content_type, const StopRequest& stop, std::optional<Doc>& doc);

}  // namespace zelto::crawl
