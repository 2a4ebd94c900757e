// The XML sitemap reader as a stream: libxml2's SAX2 events, no document
// tree, so a file of a million entries costs its addresses, not a tree of
// millions of nodes. It reads urlsets, sitemap indexes and RSS, RDF and
// Atom feeds exactly as their trees would be read: entries are children of
// the root (of the first channel in RSS), an address is the text and CDATA
// right inside its element, entity references are never expanded.
#pragma once

#include <string_view>

#include "sitemap_parse.h"

namespace zelto::crawl {

// Reads an XML body (it begins with "<") into s: kind, the first `keep`
// addresses and their lastmods, `count` of all of them, and the error of a
// body that is not well-formed. Recovers past errors as far as it can.
void read_xml_sitemap(std::string_view body, std::string_view url, std::size_t keep, Sitemap& s);

}  // namespace zelto::crawl
