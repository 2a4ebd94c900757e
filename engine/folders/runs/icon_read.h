// The readers of what a site serves for its icon: the icon links of its
// home page and the answers of the icon addresses.
#pragma once

#include <string>
#include <vector>

namespace zelto::runs {

// The addresses of <link rel="... icon ..."> in a page, in page order
// (mask icons and data addresses left out), as the page writes them.
std::vector<std::string> linked_icons(const std::string& html);

// Asks each address once, with a short time limit and a size cap; the
// first raster image answered (status 200, its type taken from its bytes)
// as a data address, or "".
std::string fetch_icon(const std::vector<std::string>& addresses);

}  // namespace zelto::runs
