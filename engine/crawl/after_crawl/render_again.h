// Rendering pages again without the resources robots.txt keeps from
// Googlebot, in the browser layer (engine/browser/program through zelto_browser).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

namespace zelto::fetch {

struct RenderAgain {
  std::string url;
  std::vector<std::string> blocked;  // every blocked resource of the page, refused in "refused"
  Json row;  // the row's object: "blocked" and "unreachable" set; filled here
};

// The page measure of a rendered HTML text: the words of its body text and
// the links inside nav or header elements (each once); (0, 0) when the text
// does not parse.
std::pair<std::int64_t, std::int64_t> measure(const std::string& html);

// Renders each page twice ("allowed": trackers aborted; "refused": its
// blocked resources too) and sets the two measures. A failed render sets
// its key to null and "error" to the failure's name. Without a browser
// every row gets only "error": "browser automation is unavailable", or
// "Chrome did not start (<name>)" when the browser does not launch.
void render_again(std::vector<RenderAgain>& pages);

}  // namespace zelto::fetch
