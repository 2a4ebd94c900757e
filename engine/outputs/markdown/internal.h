// What the conversion's files share and nothing outside the module needs.
#pragma once

#include <string>
#include <string_view>

#include "markdown.h"

namespace zelto::markdown {

// True when tag is one of the tags chrome drops whole (script, nav, form…).
bool in_drop(std::string_view tag);

// A link or image target as Markdown writes it: as it stands, or in angle
// brackets when it holds a blank, a control character, "<", ">", "(" or ")".
std::string destination(std::string_view target);

// Counts one level of the walk of an MD while it lives; throws DepthError
// past kMaxDepth.
class Deeper {
 public:
  explicit Deeper(MD& md);
  ~Deeper() { --md_.depth_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  MD& md_;
};

}  // namespace zelto::markdown
