// The words of a heading as a reader reads them: its text without its
// permalink and without invisible characters.
//
// A permalink is an <a> inside the heading that a documentation generator
// adds so that readers can copy the heading's address. Whatever it holds
// (VitePress writes a zero-width space, others an icon or nothing), it is
// no word of the heading:
//
//   <h1 id="x">Bc notes <a class="header-anchor" href="#x"
//       aria-label="Permalink to …">&#8203;</a></h1>        -> "Bc notes"
//
// It is an <a> whose href, trimmed, is "#" and the heading's own id, or
// one whose href starts with "#" and that is Sphinx's a.headerlink or holds
// only "¶", "#" or "§". Default-ignorable characters (U+200B ZERO WIDTH
// SPACE, U+200C/D, U+2060, U+FEFF, U+00AD SOFT HYPHEN…) are dropped: they
// are never words. White space runs are one blank.
#pragma once

#include <string>
#include <string_view>

#include "document.h"

namespace zelto::crawl {

std::string heading_words(const Node& h);

// text without its default-ignorable code points (invisible characters).
std::string drop_invisible(std::string_view text);

}  // namespace zelto::crawl
