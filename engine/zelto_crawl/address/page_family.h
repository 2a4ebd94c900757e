// The page family of a fetched page, the unit the page sampler counts:
// pages built on one page skeleton get one key. This is the simple form
// (the shape of the top of the element tree); the page templates module
// will give the full one under the same name.
#pragma once

#include <string>
#include <string_view>

struct _xmlDoc;

namespace zelto::crawl {

// A non-empty family key for the page at url with its parsed document.
// Throws zelto::Error for a document without a root element; the crawl
// then counts the page under "unparsed".
std::string sample_family_of_doc(std::string_view url, const _xmlDoc* doc);

}  // namespace zelto::crawl
