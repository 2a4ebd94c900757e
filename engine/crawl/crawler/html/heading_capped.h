// The words of a heading (html/heading.h), their first `most` characters
// only: the reading walks no more of the heading than the words it keeps
// need, so a page of unclosed headings, each holding the rest of the page,
// costs each heading its cap, not the page.
#pragma once

#include <cstddef>
#include <string>

#include "heading.h"

namespace zelto::crawl {

std::string heading_words(const Node& h, std::size_t most);

}  // namespace zelto::crawl
